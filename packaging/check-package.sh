#!/bin/sh
# Checks that a package, or a folder installed into, holds what an installed
# Endplate needs: the programs, their data, the desktop entry, the icons, the
# AppStream data, the manual pages, the copyright and the changelog.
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
    share/mime/packages/org.endplate.Endplate.xml \
    share/endplate/exercises/first-lesson.endplate share/endplate/exercises/low-calcium-quanta.endplate \
    share/endplate/exercises/curare-neostigmine.endplate share/endplate/exercises/nerve-and-muscle.endplate \
    share/endplate/exercises/unknown-drug.endplate \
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
[ "$missing" -eq 0 ] && echo "$what holds every file an installed Endplate needs"
exit "$missing"
