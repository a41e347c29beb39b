#!/bin/sh
# Writes CHANGELOG.md as a Debian changelog, for the package's changelog.gz:
# one entry per "## VERSION (YYYY-MM-DD)" or "## VERSION (YYYY-MM-DD HH:MM UTC)"
# section (two releases on one day need their times, since every entry must
# be later than the one before); a "### Heading" becomes an
# item with the bullets below it as its sub-items, and bullets or paragraphs
# outside a heading become items of their own; all wrapped to 80 columns.
#   debian-changelog.sh CHANGELOG.md "Name <address>" [OUT]
set -eu
[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: debian-changelog.sh CHANGELOG.md 'Name <address>' [OUT]" >&2; exit 2; }
[ $# -eq 3 ] && exec > "$3"
awk -v maintainer="$2" '
function wrap(text, first, rest,    words, n, i, line, out) {
    n = split(text, words, /[ \t]+/)
    line = first
    out = ""
    for (i = 1; i <= n; i++) {
        if (words[i] == "") continue
        if (line != first && line != rest && length(line) + 1 + length(words[i]) > 79) {
            out = out line "\n"
            line = rest
        }
        line = line ((line == first || line == rest) ? "" : " ") words[i]
    }
    return out line "\n"
}
function flush() {
    if (item == "") return
    if (heading) printf "%s", wrap(item, "    - ", "      ")
    else printf "%s", wrap(item, "  * ", "    ")
    item = ""
}
function close_entry(    cmd, stamp) {
    if (version == "") return
    flush()
    cmd = "date -u -R -d \"" date "\""
    cmd | getline stamp
    close(cmd)
    printf "\n -- %s  %s\n", maintainer, stamp
}
/^## / {
    close_entry()
    if (version != "") printf "\n"
    version = $2
    date = substr($0, index($0, "(") + 1)
    sub(/\).*/, "", date)
    if (date !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]( [0-9][0-9]:[0-9][0-9] UTC)?$/) {
        print "debian-changelog.sh: no date (YYYY-MM-DD or YYYY-MM-DD HH:MM UTC) in: " $0 > "/dev/stderr"
        exit 1
    }
    printf "endplate (%s) unstable; urgency=medium\n\n", version
    heading = 0
    next
}
version == "" { next }
/^### / {
    flush()
    text = substr($0, 5)
    printf "%s", wrap(text ":", "  * ", "    ")
    heading = 1
    next
}
/^- / { flush(); item = substr($0, 3); next }
/^[ \t]*$/ { flush(); next }
/^[ \t]/ { item = item " " $0; next }
{
    # A paragraph outside the bullets ends any heading.
    if (item == "") heading = 0
    item = item (item == "" ? "" : " ") $0
}
END { close_entry() }
' "$1"
