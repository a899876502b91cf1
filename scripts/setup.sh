#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing) and
# configures and builds the project in build/. Sourced by run.sh and test.sh.
set -euo pipefail

VELBOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# What building and running the programs needs (./run.sh): the compiler and Qt, help2man
# for the manual pages, and fonts for the text drawn into pictures and charts.
VELBOR_PACKAGES=(
    cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libgl-dev
    help2man
    libmpfr-dev
    fontconfig fonts-dejavu-core
    # the Python module
    pybind11-dev python3-dev python3-numpy
)
# What the tests, benchmarks and package checks need besides (./test.sh): the sanitizer
# build, GoogleTest, Google Benchmark, the icon and sprite scripts, the validators of the
# install layout, the Debian package tools, bash completion, ffmpeg for animations and
# GNU parallel.
VELBOR_TEST_PACKAGES=(
    clang libclang-rt-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-pandas python3-pytest
    python3-nbconvert python3-ipykernel python3-matplotlib
    desktop-file-utils appstream
    dpkg-dev file lintian
    bash-completion
    ffmpeg
    parallel
    # locales to make de_DE and tr_TR from, and a second font family, for the tests of
    # the same bytes in every environment
    locales fonts-liberation2
    # the tests start a one-node Slurm cluster (scripts/local_slurm.sh)
    slurm-wlm munge
)

# velbor_install [PACKAGE...]: what building and running needs, and the packages named.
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

# velbor_build DIR [cmake options...]. A folder configured for the first time leaves out
# the tests and benchmarks, whose libraries only ./test.sh installs; the options given
# come after and so can turn them on. A configured folder keeps its choice.
velbor_build() {
    local dir="$1" lean=()
    shift
    [ -f "$VELBOR_ROOT/$dir/CMakeCache.txt" ] || lean=(-DBUILD_TESTING=OFF -DVELBOR_BUILD_BENCH=OFF)
    cmake -S "$VELBOR_ROOT" -B "$VELBOR_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "${lean[@]}" "$@" >/dev/null
    cmake --build "$VELBOR_ROOT/$dir"
}

# velbor_build_with COMPILER DIR [cmake options...]: as velbor_build with the given C++
# compiler; a folder configured with another compiler is configured afresh.
velbor_build_with() {
    local cxx dir="$2"
    cxx="$(command -v "$1")"
    shift 2
    local cache="$VELBOR_ROOT/$dir/CMakeCache.txt"
    if [ -f "$cache" ]; then
        local cached
        cached="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")"
        if [ "$(readlink -f "$cached")" = "$(readlink -f "$cxx")" ]; then
            velbor_build "$dir" "$@"
            return
        fi
        rm -rf "$cache" "$VELBOR_ROOT/$dir/CMakeFiles"
    fi
    velbor_build "$dir" -DCMAKE_CXX_COMPILER="$cxx" "$@"
}
