#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing) and
# configures and builds the project in build/. Sourced by run.sh and test.sh.
set -euo pipefail

VELBOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELBOR_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
                 libbenchmark-dev fontconfig fonts-dejavu-core parallel ffmpeg)

velbor_install() {
    local missing=()
    for p in "${VELBOR_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# velbor_build DIR [cmake options...]
velbor_build() {
    local dir="$1"
    shift
    cmake -S "$VELBOR_ROOT" -B "$VELBOR_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$VELBOR_ROOT/$dir"
}
