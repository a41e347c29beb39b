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

# One case a line: its arguments, separated by "|".
cases=(
    "nerve"
    "--summary|nerve*20; ca=0.5 mg=2; nerve*20"
    "--csv|tub=2e-6; nerve; neo=1e-7; nerve; reset-drugs; dap=1e-4 nerve"
    "ttx=1e-8; nerve; ctx=1e-6; direct; amp=40 dur=0.2; direct; linc=2e-5; nerve"
    "k=20; direct*3; na=40; nerve; reset-bath; amp=-10; direct; ca=0 mg=20; nerve*5"
    "--demo"
    "nerve; na=5x"
    "--no-such-option"
)

failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r -a args <<< "$c"
    mkdir -p "$work/native" "$work/web"
    rm -rf "$work/native"/* "$work/web"/*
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
