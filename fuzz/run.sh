#!/bin/sh
# Runs one fuzz target of a build tree for SECONDS from its seeds:
#   run.sh TREE TARGET SECONDS [LIBFUZZER-OPTION...]
#   run.sh --known TARGET      exits 0 for a target it can run, else 2
# New inputs collect in TREE/CORPUS (corpus, pcx-corpus, ...), crashes are
# written to TREE/; the seeds are the folder of the same name beside this
# script. scripts/fuzz and the fuzz tests of the fuzz tree both run it.
set -eu
if [ "${1:-}" = --known ] && [ $# -eq 2 ]; then
    set -- "" "$2" 0
    known_only=yes
fi
[ $# -ge 3 ] || { echo "usage: run.sh TREE TARGET SECONDS [LIBFUZZER-OPTION...]" >&2; exit 2; }
tree="$1"
target="$2"
seconds="$3"
shift 3
source_dir="$(cd "$(dirname "$0")" && pwd)"
case "$target" in
    uir_fuzz) corpus=corpus; set -- -rss_limit_mb=4096 -max_len=16384 -dict="$source_dir/uir.dict" "$@" ;;
    pcx_fuzz) corpus=pcx-corpus; set -- -max_len=16384 "$@" ;;
    script_fuzz) corpus=script-corpus ;;
    profile_fuzz) corpus=profile-corpus; set -- -max_len=4096 -dict="$source_dir/profile.dict" "$@" ;;
    glyph_fuzz) corpus=glyph-corpus; set -- -max_len=16384 "$@" ;;
    protocol_fuzz) corpus=protocol-corpus; set -- -max_len=4096 "$@" ;;
    *) echo "error: unknown fuzz target '$target' (uir_fuzz, pcx_fuzz, script_fuzz, profile_fuzz, glyph_fuzz or protocol_fuzz)" >&2
       exit 2 ;;
esac
[ -z "${known_only:-}" ] || exit 0
mkdir -p "$tree/$corpus"
exec "$tree/bin/$target" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$tree/" -print_final_stats=1 \
    "$@" "$tree/$corpus" "$source_dir/$corpus"
