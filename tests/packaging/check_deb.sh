#!/bin/sh
# Makes the Debian package of a build tree with CPack in a fresh folder and
# checks its file list, so that a missing install rule fails here
# (scripts/package makes the real package, from an optimised tree).
#   check_deb.sh BUILD_DIR PREFIX check-package.sh
set -eu
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
if ! cpack --config "$1/CPackConfig.cmake" -G DEB -B "$folder" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
    >"$folder/cpack.log" 2>&1; then
    cat "$folder/cpack.log" >&2
    exit 1
fi
set -- "$@" "$folder"/endplate_*.deb
[ -f "$4" ] || { echo "cpack made no endplate_*.deb:" >&2; cat "$folder/cpack.log" >&2; exit 1; }
sh "$3" "$4" "$2" "$1/packaging/installed-files"
