#!/bin/sh
# Double-clicking an exercise: installs a build tree into a fresh folder,
# takes its MIME type into a MIME database of that folder, checks that an
# exercise is recognised by its name and, renamed, by its first line, and
# runs the installed desktop entry's Exec line on it (headless), which must
# open the exercise with its instructions.
#   check_open_exercise.sh BUILD_DIR PREFIX
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$1" >/dev/null
share="$root$2/share"
fail() { echo "$*" >&2; exit 1; }

update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database refused the MIME type"
exercise="$share/endplate/exercises/first-lesson.endplate"
cp "$exercise" "$root/lesson"
for file in "$exercise" "$root/lesson"; do
    type=$(XDG_DATA_HOME="$share" XDG_DATA_DIRS="$share" gio info -a standard::content-type "$file" |
           sed -n 's/.*standard::content-type: //p')
    [ "$type" = application/x-endplate-exercise ] || fail "$file: content type \"$type\""
done
grep -qx 'MimeType=application/x-endplate-exercise;' "$share/applications/org.endplate.Endplate.desktop" ||
    fail "the desktop entry does not take the exercises' MIME type"

# The Exec line with the file as a file manager fills it in.
exec_line=$(sed -n 's/^Exec=//p' "$share/applications/org.endplate.Endplate.desktop")
case "$exec_line" in
    *%f*) ;;
    *) fail "the Exec line \"$exec_line\" takes no file" ;;
esac
quoted="'$root/lesson'"
command=$(printf '%s\n' "$exec_line" | sed "s|%f|$quoted|")
printf 'text Ada\nkey Enter\npasses 2\ndump open.json\nkey Esc\npasses 2\nkey Alt+X\npasses 1\nkey Enter\n' \
    > "$root/open.script"
mkdir "$root/home"
# The installed data folder of the fresh install is the current directory.
(cd "$share/endplate" && env -u XDG_CONFIG_HOME HOME="$root/home" PATH="$root$2/bin:$PATH" \
    ENDPLATE_DISPLAY=headless ENDPLATE_SCRIPT="$root/open.script" ENDPLATE_CACHE_DIR="$root/cache" \
    sh -c "$command") || fail "the Exec line failed: $command"
grep -q '"title": *"The first lesson: the endplate potential"' "$share/endplate/open.json" ||
    grep -q '"title":"The first lesson: the endplate potential"' "$share/endplate/open.json" ||
    fail "the Exec line did not open the exercise"
echo "an exercise opens from its MIME type and the desktop entry's Exec line"
