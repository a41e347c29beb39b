#!/bin/sh
# Installs a build tree into a fresh folder and checks the file list.
#   check_install.sh BUILD_DIR PREFIX check-package.sh
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$1" >/dev/null
sh "$3" "$root" "$2" "$1/packaging/installed-files"
