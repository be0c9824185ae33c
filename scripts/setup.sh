#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: install missing Debian packages, then configure and
# build incrementally. Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:?build directory}
shift

install_packages() {
    local missing=()
    local pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done <"$here/scripts/packages.txt"
    # npm comes with some builds of Node.js, and as a package of its own with Debian's.
    if ! command -v npm >/dev/null &&
        ! dpkg-query -W -f='${Status}' npm 2>/dev/null | grep -q 'install ok installed'; then
        missing+=(npm)
    fi
    [[ ${#missing[@]} -eq 0 ]] && return 0

    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
        sudo=(sudo)
    fi
    echo "Installing Debian packages: ${missing[*]}"
    # Wait for another apt or dpkg run instead of failing on its lock.
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -q)
    if ! "${apt[@]}" install --no-install-recommends "${missing[@]}"; then
        "${apt[@]}" update
        "${apt[@]}" install --no-install-recommends "${missing[@]}"
    fi
}

install_packages

generator=()
[[ -f "$build_dir/CMakeCache.txt" ]] || generator=(-G Ninja)
cmake -S "$here" -B "$build_dir" "${generator[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
