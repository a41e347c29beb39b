#!/bin/sh
# A protocol with an error prints nothing on stdout, names the bad word on
# stderr and exits with status 2.
out=$("$1" "nerve; na=5x" 2>"${TMPDIR:-/tmp}/endplate-run-stderr.$$")
status=$?
err=$(cat "${TMPDIR:-/tmp}/endplate-run-stderr.$$")
rm -f "${TMPDIR:-/tmp}/endplate-run-stderr.$$"
[ "$status" -eq 2 ] || { echo "exit status $status"; exit 1; }
[ -z "$out" ] || { echo "unexpected output: $out"; exit 1; }
case "$err" in
*'"na=5x"'*) exit 0 ;;
*) echo "message does not name the word: $err"; exit 1 ;;
esac
