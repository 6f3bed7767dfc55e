# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="${LUMAFLOW_BUILD_DIR:-$repo_root/build}"

# Installs the packages of scripts/packages.txt, and those named as arguments,
# that are not installed yet.
install_missing_packages() {
    local missing=()
    local pkg
    while read -r pkg; do
        [ -z "$pkg" ] && continue
        case "$pkg" in \#*) continue ;; esac
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < <(cat "$repo_root/scripts/packages.txt"; printf '%s\n' "$@")
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing missing packages: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update
        # env, so the setting survives sudo's environment reset
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
    fi
}

configure_and_build() {
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    # A configured tree is configured again only when asked (LUMAFLOW_RECONFIGURE=1).
    # Release by default: debug info in every statically linked test would take
    # several gigabytes; LUMAFLOW_BUILD_TYPE=RelWithDebInfo brings it back.
    if [ ! -f "$build_dir/build.ninja" ] || [ "${LUMAFLOW_RECONFIGURE:-0}" = 1 ]; then
        cmake -S "$repo_root" -B "$build_dir" -G Ninja \
            -DCMAKE_BUILD_TYPE="${LUMAFLOW_BUILD_TYPE:-Release}" "${launcher[@]}"
    fi
    cmake --build "$build_dir" --parallel "$(nproc)"
}
