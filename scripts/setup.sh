# shellcheck shell=bash
# Shared by the scripts in this folder: installs the Debian packages that are
# missing, then configures and builds the build trees of CMakePresets.json.
# Source it; it defines step, install_packages, tree_of, configure_preset,
# build_preset, show_failure and at_exit.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"
SCRIPT="scripts/$(basename "$0")"

# The step under way, named when the script fails (whatever command failed
# in it), and the commands to run when the script ends (at_exit COMMAND).
STEP="reading the arguments"
EXIT_COMMANDS=()
step() {
    STEP="$1"
    printf '== %s (at %d:%02d)\n' "$STEP" $((SECONDS / 60)) $((SECONDS % 60))
}
at_exit() { EXIT_COMMANDS+=("$1"); }
finish() {
    local status=$?
    local command
    for command in "${EXIT_COMMANDS[@]}"; do eval "$command" || true; done
    if [ "$status" -ne 0 ]; then
        echo "error: $SCRIPT failed in the step \"$STEP\" (exit status $status)" >&2
    fi
    exit "$status"
}
trap finish EXIT

# Compiles through ccache when it is there: CMake takes the launcher from
# these variables when it first configures a tree. Paths under the checkout
# are hashed relative to it, so that two checkouts share the cache.
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
    export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
    export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
fi

# packages_of GROUP...: the packages scripts/packages.txt lists in those
# groups, one a line, each once.
packages_of() {
    awk -v groups=" $* " '
        { sub(/#.*/, ""); gsub(/[[:space:]]+/, "") }
        /^\[.*\]$/ { group = substr($0, 2, length($0) - 2); known[group] = 1; next }
        $0 != "" && index(groups, " " group " ") && !seen[$0]++ { print }
        END {
            n = split(groups, wanted, " ")
            for (i = 1; i <= n; i++)
                if (!(wanted[i] in known)) { print "unknown package group: " wanted[i] > "/dev/stderr"; exit 2 }
        }' "$ROOT/scripts/packages.txt"
}

# How long apt-get waits for a lock that another apt or dpkg holds (an
# unattended upgrade, a second terminal), in seconds.
APT_LOCK_TIMEOUT="${ENDPLATE_APT_LOCK_TIMEOUT:-600}"

# apt_get ARGUMENT...: apt-get as root, waiting up to APT_LOCK_TIMEOUT for
# its locks. apt-get waits for the dpkg lock itself (DPkg::Lock::Timeout) but
# gives up at once on the lock of the package lists and of the download
# folder, so it is tried again while one of those is held.
apt_get() {
    local deadline=$((SECONDS + APT_LOCK_TIMEOUT)) out said=""
    out=$(mktemp)
    while :; do
        if "${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout="$APT_LOCK_TIMEOUT" "$@" >"$out" 2>&1; then
            cat "$out"
            rm -f "$out"
            return 0
        fi
        if ! grep -q 'Could not get lock' "$out"; then
            cat "$out" >&2
            rm -f "$out"
            return 1
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            cat "$out" >&2
            echo "error: the package lock was still held after $APT_LOCK_TIMEOUT seconds;" \
                 "run this command again when the other package manager has finished" \
                 "(ENDPLATE_APT_LOCK_TIMEOUT sets the wait)" >&2
            rm -f "$out"
            return 1
        fi
        if [ -z "$said" ]; then
            echo "Another package manager holds a lock ($(grep -m 1 -o 'held by process.*' "$out" || echo 'apt or dpkg'));" \
                 "waiting up to $APT_LOCK_TIMEOUT seconds for it" >&2
            said=yes
        fi
        sleep 5
    done
}

# install_packages GROUP...: the packages of those groups of
# scripts/packages.txt that are not installed, after saying how many there
# are and how much they take (apt's sizes of what it would install).
install_packages() {
    local wanted missing=() p
    wanted=$(packages_of "$@") || exit 2
    for p in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    AS_ROOT=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            AS_ROOT=(sudo)
        else
            echo "error: these Debian packages are missing and neither root nor sudo is available to install them:" >&2
            echo "  ${missing[*]}" >&2
            echo "Install them (apt-get install ${missing[*]}) and run this command again." >&2
            exit 1
        fi
    fi
    echo "Missing Debian packages: ${missing[*]}"
    apt_get update -qq >/dev/null
    local plan
    plan=$(apt_get install -s --no-install-recommends "${missing[@]}") || exit 1
    install_size "$plan"
    apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# install_size PLAN: what a simulated install (apt-get -s) would add, from
# the sizes apt lists for each package it would unpack.
install_size() {
    local -a versions
    mapfile -t versions < <(printf '%s\n' "$1" | sed -n 's/^Inst \([^ ]*\) \(\[[^]]*\] \)\{0,1\}(\([^ ]*\) .*/\1=\3/p')
    if [ ${#versions[@]} -eq 0 ]; then
        echo "Installing them adds no package"
        return
    fi
    apt-cache show --no-all-versions "${versions[@]}" 2>/dev/null | awk -v n=${#versions[@]} '
        /^Size:/ { download += $2 }
        /^Installed-Size:/ { disk += $2 * 1024 }
        END {
            printf "Installing them adds %d package%s: %.1f MB to download, %.1f MB on disk\n",
                n, n == 1 ? "" : "s", download / 1e6, disk / 1e6
        }'
}

# tree_of PRESET: the build tree of a configure preset (CMakePresets.json:
# build/ for the sanitizers, build-PRESET/ for the others).
tree_of() {
    if [ "$1" = sanitize ]; then echo "$ROOT/build"; else echo "$ROOT/build-$1"; fi
}

# The tail of a log and where the whole of it is, after a failed command.
show_failure() {
    local what="$1" log="$2"
    tail -n 40 "$log" >&2
    echo "error: $what failed; the whole log is $log" >&2
    exit 1
}

# configure_preset PRESET [cmake option...]: configures the preset's tree,
# with the log in the tree's configure.log.
configure_preset() {
    local preset="$1" dir
    shift
    dir=$(tree_of "$preset")
    mkdir -p "$dir"
    (cd "$ROOT" && cmake --preset "$preset" "$@") >"$dir/configure.log" 2>&1 ||
        show_failure "configuring $dir" "$dir/configure.log"
}

# build_preset PRESET [TARGET...]: builds the preset's tree (those targets,
# or all), with the log in the tree's build.log, shown only when the build
# fails.
build_preset() {
    local preset="$1" dir
    shift
    dir=$(tree_of "$preset")
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    (cd "$ROOT" && cmake --build --preset "$preset" -j "$JOBS" "${targets[@]}") >"$dir/build.log" 2>&1 ||
        show_failure "building $dir" "$dir/build.log"
}
