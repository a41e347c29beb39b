#!/usr/bin/env bash
# scripts/setup.sh's package installing against a fake apt-get: the groups
# of scripts/packages.txt, the size said before installing, the wait for a
# held lock and its time limit, and the failed step named on the way out.
#   setup_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fake"

# The fakes: every package is installed but those in FAKE_MISSING; apt-get
# logs its calls, fails FAKE_LOCKED times on a held lock first, and fails for
# good on the command FAKE_BROKEN names.
cat >"$work/fake/dpkg-query" <<'FAKE'
#!/bin/sh
for p in $FAKE_MISSING; do [ "$p" = "$3" ] && exit 1; done
printf 'install ok installed'
FAKE
cat >"$work/fake/apt-get" <<'FAKE'
#!/bin/bash
echo "apt-get $*" >>"$FAKE_LOG"
count=$(grep -c . "$FAKE_LOG")
if [ "$count" -le "${FAKE_LOCKED:-0}" ]; then
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
for word in "$@"; do
    if [ "$word" = "${FAKE_BROKEN:-}" ]; then echo "E: Unable to locate package nothing-like-it" >&2; exit 100; fi
done
if [[ " $* " == *" -s "* ]]; then
    for p in $FAKE_MISSING; do echo "Inst $p (1.0-1 Debian:12/stable [amd64])"; done
fi
FAKE
cat >"$work/fake/apt-cache" <<'FAKE'
#!/bin/sh
shift 2
for p in "$@"; do printf 'Package: %s\nSize: 1500000\nInstalled-Size: 4000\n\n' "${p%%=*}"; done
FAKE
printf '#!/bin/sh\necho 0\n' >"$work/fake/id"
printf '#!/bin/sh\n:\n' >"$work/fake/sleep"
chmod +x "$work/fake"/*

# A script of the scripts folder's kind that installs GROUPS in a step.
mkdir "$work/scripts"
cat >"$work/scripts/driver" <<DRIVER
#!/usr/bin/env bash
set -euo pipefail
source "$source_dir/scripts/setup.sh"
step "Installing the packages for the driver"
install_packages \$DRIVER_GROUPS
echo "driver done"
DRIVER
chmod +x "$work/scripts/driver"

status=0
fail() { echo "FAILED ($1): $2" >&2; status=1; }

# case | groups | missing | locked | broken | timeout | exit | output must hold | apt-get calls
cases=(
"nothing missing|run||0||600|0|driver done|0"
"a fresh install says its size|run|cmake ninja-build|0||600|0|Installing them adds 2 packages: 3.0 MB to download, 8.2 MB on disk|3"
"a held lock is waited for|run|cmake|2||600|0|held by process 4242 (apt-get)); waiting up to 600 seconds|5"
"a lock held past the limit fails the step|run|cmake|99||0|1|failed in the step \"Installing the packages for the driver\"|1"
"another failure ends at once|run|cmake|0|install|600|1|Unable to locate package|2"
"an unknown group|run nothing-like-it||0||600|2|unknown package group: nothing-like-it|0"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name groups missing locked broken timeout want_exit want_text want_calls <<<"$entry"
    : >"$work/apt.log"
    output=$(PATH="$work/fake:$PATH" DRIVER_GROUPS="$groups" FAKE_MISSING="$missing" FAKE_LOCKED="$locked" \
        FAKE_BROKEN="$broken" FAKE_LOG="$work/apt.log" ENDPLATE_APT_LOCK_TIMEOUT="$timeout" \
        "$work/scripts/driver" 2>&1)
    got_exit=$?
    [ "$got_exit" -eq "$want_exit" ] || fail "$name" "exit status $got_exit, not $want_exit: $output"
    [[ "$output" == *"$want_text"* ]] || fail "$name" "no \"$want_text\" in: $output"
    calls=$(grep -c . "$work/apt.log")
    [ "$calls" -eq "$want_calls" ] || fail "$name" "$calls calls of apt-get, not $want_calls: $(cat "$work/apt.log")"
done

# The real groups: what the programs need holds none of the test tools and
# none of the web build's hundreds of megabytes.
run_group=$(source "$source_dir/scripts/setup.sh"; trap - EXIT; packages_of run)
for heavy in emscripten chromium nodejs googletest clang lintian; do
    if printf '%s\n' "$run_group" | grep -qx "$heavy"; then fail "groups" "the run group holds $heavy"; fi
done
printf '%s\n' "$run_group" | grep -qx cmake || fail "groups" "the run group lacks cmake"
exit "$status"
