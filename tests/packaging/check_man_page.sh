#!/bin/sh
# A manual page reads without a warning from man and groff, and its NAME
# section gives whatis a "name - description" line.
#   check_man_page.sh PAGE.1.gz
set -eu
page="$1"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    exit 1
fi
name=$(basename "$page" .1.gz)
if ! lexgrog "$page" | grep -q "\"$name - "; then
    echo "$page: no NAME line for whatis: $(lexgrog "$page")" >&2
    exit 1
fi
# The page shows its options.
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" | grep -q -- '--help'
