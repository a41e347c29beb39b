# Shared by the scripts in this folder: installs the Debian packages that are
# missing, then configures and builds a build folder. Source it; it defines
# LAUNCHER, install_packages, configure_tree, build_quietly and build_tree.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# The optimised tree in build-release/, shared by scripts/run and
# scripts/bench: both configure it alike, so neither makes the other
# reconfigure; scripts/run builds only the programs, their data and what
# installing them needs (icons, manual pages), so that `cmake --install
# build-release` works after it.
RELEASE_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DENDPLATE_BENCH=ON -DENDPLATE_TESTS=OFF)
PROGRAM_TARGETS=(endplate endplate-run uirc uirdump uirview resources packaging)

# install_packages [PACKAGE...]: those named, or else every package of
# scripts/packages.txt, that is not installed.
install_packages() {
    local wanted missing=()
    if [ $# -gt 0 ]; then
        wanted="$*"
    else
        wanted=$(grep -v '^[[:space:]]*#' "$ROOT/scripts/packages.txt" | grep -v '^[[:space:]]*$')
    fi
    for p in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local run=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            run=(sudo)
        else
            echo "error: these Debian packages are missing and neither root nor sudo is available to install them:" >&2
            echo "  ${missing[*]}" >&2
            echo "Install them (apt-get install ${missing[*]}) and run this command again." >&2
            exit 1
        fi
    fi
    "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The cmake options that compile through ccache when it is there. Paths
# under the checkout are hashed relative to it, so that two checkouts share
# the cache: set when this file is sourced, so that the builds the script
# runs see it.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
    LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The tail of a log and where the whole of it is, after a failed step.
show_failure() {
    local what="$1" log="$2"
    tail -n 40 "$log" >&2
    echo "error: $what failed; the whole log is $log" >&2
    exit 1
}

# configure_tree DIR [cmake options...]
configure_tree() {
    local dir="$1"
    shift
    mkdir -p "$dir"
    cmake -S "$ROOT" -B "$dir" -G Ninja "${LAUNCHER[@]}" "$@" >"$dir/configure.log" 2>&1 ||
        show_failure "configuring $dir" "$dir/configure.log"
}

# build_quietly DIR [TARGET...]: the build's log goes to DIR/build.log and is
# shown only when the build fails.
build_quietly() {
    local dir="$1"
    shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$dir" -j "$JOBS" "${targets[@]}" >"$dir/build.log" 2>&1 ||
        show_failure "the build" "$dir/build.log"
}

# build_tree DIR [cmake options...]: configures and builds everything, with
# the build's log on the terminal.
build_tree() {
    local dir="$1"
    shift
    configure_tree "$dir" "$@"
    cmake --build "$dir" -j "$JOBS"
}
