#!/usr/bin/env bash
# endplate-run built for the web and run under Node against the native one:
# for every case both runs, each in a folder of its own, must give the same
# bytes on stdout and stderr, the same exit status and the same files.
# Usage: run_compare.sh NATIVE_ENDPLATE_RUN ENDPLATE_RUN_JS
set -euo pipefail
native="$(realpath "$1")"
web="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One case a line: its arguments, separated by "|". Each folder holds a
# saved session, session.txt, for --replay.
cases=(
    "nerve"
    "--summary|nerve*20; ca=0.5 mg=2; nerve*20"
    "--summary=tsv|seed=7 ca=0.5 mg=2 nerve*30"
    "--csv|tub=2e-6; nerve; neo=1e-7; nerve; reset-drugs; dap=1e-4 nerve"
    "ttx=1e-8; nerve; ctx=1e-6; direct; amp=40 dur=0.2; direct; linc=2e-5; nerve"
    "k=20; direct*3; na=40; nerve; reset-bath; amp=-5; direct; ca=0.01 mg=20; nerve*5"
    "--csv|nerve@200 k=10 resume@400 na=50 resume; amp=7 direct@100 tub=1e-6 resume"
    "k=1.0 nerve; reset-bath; nerve; k=1.5 amp=-5 direct"
    "--seed|18446744073709551615|--summary|ca=0.5 mg=2 nerve*10"
    "--replay|session.txt"
    "--summary|--replay|session.txt"
    "--quantal|--svg|histogram.svg|ca=0.4 mg=3 nerve*100"
    "--quantal-curve|0.3,0.6|--seed|12|--svg|curve.svg|mg=3 nerve*50"
    "--quantal|--svg|no/such/folder.svg|nerve"
    "--demo"
    "--help"
    "nerve; na=5x"
    "--replay|missing.txt"
    "--no-such-option"
)
session='# endplate session
ca=0.5 mg=2   # low release
nerve*3
nerve@200
k=10
resume
reset-bath
direct
'

failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r -a args <<< "$c"
    # Fresh folders, so that a file a case leaves (a temporary among them)
    # is that case's fault alone.
    rm -rf "$work/native" "$work/web"
    mkdir -p "$work/native" "$work/web"
    printf '%s' "$session" > "$work/native/session.txt"
    printf '%s' "$session" > "$work/web/session.txt"
    status_native=0
    status_web=0
    (cd "$work/native" && "$native" "${args[@]}" > ../native.out 2> ../native.err) || status_native=$?
    (cd "$work/web" && node "$web" "${args[@]}" > ../web.out 2> ../web.err) || status_web=$?
    problem=""
    [ "$status_native" -eq "$status_web" ] || problem="exit status $status_native against $status_web"
    cmp -s "$work/native.out" "$work/web.out" || problem="$problem; stdout differs: $(cmp "$work/native.out" "$work/web.out" 2>&1 || true)"
    cmp -s "$work/native.err" "$work/web.err" || problem="$problem; stderr differs"
    diff -r "$work/native" "$work/web" >/dev/null || problem="$problem; the files written differ"
    if [ -n "$problem" ]; then
        echo "FAIL endplate-run ${args[*]}: ${problem#; }"
        failed=1
    else
        echo "ok   endplate-run ${args[*]} ($(wc -c < "$work/native.out") bytes, status $status_native)"
    fi
done
exit "$failed"
