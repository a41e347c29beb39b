# Shared by scripts/run, scripts/test and scripts/bench: installs the Debian
# packages that are missing, then configures and builds a build folder.
# Source it; it defines install_packages and build_tree.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^[[:space:]]*#' "$ROOT/scripts/packages.txt" | grep -v '^[[:space:]]*$')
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

# build_tree DIR [cmake options...]
build_tree() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}
