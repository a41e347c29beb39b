#!/bin/sh
# Checks that a package, or a folder installed into, holds what an installed
# Endplate needs: every file of the list a build tree writes
# (packaging/installed-files: the programs, their data, the desktop entry,
# the icons, the AppStream data, the manual pages, the copyright and the
# changelog, each relative to the install prefix); and that a package
# depends on every font package the program loads faces from.
#   check-package.sh endplate_0.3.0_amd64.deb|DESTDIR PREFIX BUILD/packaging/installed-files
set -eu
[ $# -eq 3 ] || { echo "usage: check-package.sh PACKAGE.deb|FOLDER PREFIX FILE-LIST" >&2; exit 2; }
what="$1"
prefix="$2"
list="$3"
if [ -d "$what" ]; then
    listing=$(cd "$what" && find . -type f | sed 's|^\.||')
else
    listing=$(dpkg-deb --fsys-tarfile "$what" | tar -t | sed 's|^\.||')
fi
[ -s "$list" ] || { echo "error: no list of installed files in $list" >&2; exit 2; }
missing=0
while read -r path; do
    [ -n "$path" ] || continue
    if ! printf '%s\n' "$listing" | grep -qxF "$prefix/$path"; then
        echo "missing from $what: $prefix/$path" >&2
        missing=1
    fi
done <"$list"
# The faces the program loads (Terminus, DSEG7, DejaVu) come from these
# packages; a package must depend on each, since fontconfig alone brings none.
if [ ! -d "$what" ]; then
    depends=$(dpkg-deb -f "$what" Depends)
    for font_package in fonts-terminus-otb fonts-dseg fonts-dejavu-core; do
        if ! printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$font_package"; then
            echo "$what does not depend on $font_package: $depends" >&2
            missing=1
        fi
    done
fi
[ "$missing" -eq 0 ] && echo "$what holds every file an installed Endplate needs"
exit "$missing"
