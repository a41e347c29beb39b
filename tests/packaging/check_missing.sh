#!/bin/sh
# The file-list check fails for an install that lacks a file, and names it:
# an install of the tree without one program and without one manual page.
#   check_missing.sh BUILD_DIR PREFIX check-package.sh
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$1" >/dev/null
rm "$root$2/bin/uirdump" "$root$2/share/man/man1/uirview.1.gz"
if sh "$3" "$root" "$2" "$1/packaging/installed-files" 2>"$root.err"; then
    echo "the check passed an install without bin/uirdump and uirview.1.gz" >&2
    exit 1
fi
for lost in "$2/bin/uirdump" "$2/share/man/man1/uirview.1.gz"; do
    grep -qF "missing from $root: $lost" "$root.err" || { echo "not named: $lost" >&2; cat "$root.err" >&2; exit 1; }
done
[ "$(wc -l <"$root.err")" -eq 2 ] || { echo "more than the two files named:" >&2; cat "$root.err" >&2; exit 1; }
rm -f "$root.err"
