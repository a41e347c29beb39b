#!/usr/bin/env bash
# Runs the runner's command lines of the README as they stand, from a folder
# where build-release/bin is the bin folder of the tree under test: each
# line of a code block that starts with "build-release/bin/endplate-run"
# must exit 0, and each that starts with "$ build-release/bin/endplate-run"
# must print exactly the lines the block shows under it. Every line of a
# code block that names the runner must be one of these.
#   readme_commands.sh README.md BIN_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: readme_commands.sh README.md BIN_DIR" >&2; exit 2; }
readme="$1"
bin="$(cd "$2" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runner='build-release/bin/endplate-run'

# The cases: work/N.command, and work/N.expected for the "$ " lines.
awk -v dir="$work" -v runner="$runner" '
    function finish() { if (n && expecting) close(dir "/" n ".expected"); expecting = 0 }
    /^```/ { finish(); inside = !inside; next }
    !inside { next }
    index($0, runner) == 1 || index($0, "$ " runner) == 1 {
        finish()
        n++
        shown = substr($0, 1, 2) == "$ "
        printf "%s\n", shown ? substr($0, 3) : $0 > (dir "/" n ".command")
        close(dir "/" n ".command")
        if (shown) { expecting = 1; printf "" > (dir "/" n ".expected") }
        next
    }
    /bin\/endplate-run/ { print "README line " NR " names the runner outside the tree scripts/run builds: " $0 > "/dev/stderr"; bad = 1 }
    /^\$ / { finish(); next }
    expecting { print > (dir "/" n ".expected") }
    END { finish(); exit bad }
' "$readme"

mkdir -p "$work/run/build-release"
ln -s "$bin" "$work/run/build-release/bin"
status=0
count=0
for command_file in "$work"/*.command; do
    [ -e "$command_file" ] || break
    count=$((count + 1))
    command=$(cat "$command_file")
    case_name="${command_file%.command}"
    if ! (cd "$work/run" && bash -c "$command") >"$case_name.out" 2>"$case_name.err"; then
        echo "failed: $command" >&2
        cat "$case_name.err" >&2
        status=1
        continue
    fi
    if [ -e "$case_name.expected" ] && ! diff -u "$case_name.expected" "$case_name.out" >"$case_name.diff"; then
        echo "the README shows other output for: $command" >&2
        cat "$case_name.diff" >&2
        status=1
    fi
done
if [ "$count" -eq 0 ]; then
    echo "no command line of the README starts with $runner" >&2
    exit 1
fi
[ "$status" -eq 0 ] && echo "$count command lines of the README run as shown"
exit "$status"
