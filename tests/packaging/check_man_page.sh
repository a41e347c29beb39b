#!/bin/sh
# A manual page reads without a warning from man and groff, and its NAME
# section gives whatis a "name - description" line. Given its program too,
# the page and the program's --help agree: every option and environment
# variable --help names is in the page, and every option of the page's
# SYNOPSIS and OPTIONS is one --help names.
#   check_man_page.sh PAGE.1.gz [PROGRAM]
set -eu
page="$1"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    exit 1
fi
name=$(basename "$page" .1.gz)
if ! lexgrog "$page" | grep -q "\"$name - "; then
    echo "$page: no NAME line for whatis: $(lexgrog "$page")" >&2
    exit 1
fi
# The page shows its options.
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" | grep -q -- '--help'
[ $# -ge 2 ] || exit 0

words() { grep -o -E -- "$1" | sort -u; }
options='--[a-z][a-z0-9-]*[a-z0-9]'
variables='ENDPLATE_[A-Z_]*[A-Z]'
help=$("$2" --help)
# The page's source with its escaped hyphens and font changes undone.
source=$(zcat "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g')
sections=$(printf '%s\n' "$source" | awk '/^\.SH/ { keep = ($2 == "SYNOPSIS" || $2 == "OPTIONS") } keep')
status=0
report() {
    if [ -n "$2" ]; then
        echo "$page: $1:" $2 >&2
        status=1
    fi
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' "$help" | words "$options" >"$tmp/help-options"
printf '%s\n' "$help" | words "$variables" >"$tmp/help-variables"
printf '%s\n' "$source" | words "$options" >"$tmp/page-options"
printf '%s\n' "$source" | words "$variables" >"$tmp/page-variables"
printf '%s\n' "$sections" | words "$options" >"$tmp/page-own-options"
report "options of $name --help missing from the page" "$(comm -23 "$tmp/help-options" "$tmp/page-options")"
report "environment variables of $name --help missing from the page" \
    "$(comm -23 "$tmp/help-variables" "$tmp/page-variables")"
report "options of the page that $name --help does not name" "$(comm -13 "$tmp/help-options" "$tmp/page-own-options")"
exit $status
