#!/bin/sh
# Checks that a package, or a folder installed into, holds what an installed
# Endplate needs: the programs, their data, the desktop entry, the icons, the
# AppStream data, the manual pages, the copyright and the changelog; and that
# a package depends on every font package the program loads faces from.
#   check-package.sh endplate_0.2.0_amd64.deb|DESTDIR PREFIX
set -eu
[ $# -eq 2 ] || { echo "usage: check-package.sh PACKAGE.deb|FOLDER PREFIX" >&2; exit 2; }
what="$1"
prefix="$2"
if [ -d "$what" ]; then
    listing=$(cd "$what" && find . -type f | sed 's|^\.||')
else
    listing=$(dpkg-deb --fsys-tarfile "$what" | tar -t | sed 's|^\.||')
fi
missing=0
for path in \
    bin/endplate bin/endplate-run bin/uirc bin/uirdump bin/uirview \
    share/endplate/zel.uir share/endplate/hardcopy.pro \
    share/applications/org.endplate.Endplate.desktop \
    share/metainfo/org.endplate.Endplate.metainfo.xml \
    share/icons/hicolor/48x48/apps/endplate.png \
    share/icons/hicolor/128x128/apps/endplate.png \
    share/icons/hicolor/256x256/apps/endplate.png \
    share/icons/hicolor/scalable/apps/endplate.svg \
    share/man/man1/endplate.1.gz share/man/man1/endplate-run.1.gz share/man/man1/uirc.1.gz \
    share/man/man1/uirdump.1.gz share/man/man1/uirview.1.gz \
    share/doc/endplate/copyright share/doc/endplate/changelog.gz
do
    if ! printf '%s\n' "$listing" | grep -qx "$prefix/$path"; then
        echo "missing from $what: $prefix/$path" >&2
        missing=1
    fi
done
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
