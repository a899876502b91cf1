#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing) and
# configures and builds the project in build/. Sourced by run.sh and test.sh.
# With VELBOR_LOG set to a file, each step's output goes there and one line
# shows the step; a failed step shows the whole log.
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
# build and llvm-symbolizer for its reports, GoogleTest, Google Benchmark, the icon and
# sprite scripts, the validators of the install layout, the Debian package tools, bash
# completion, ffmpeg for animations and GNU parallel.
VELBOR_TEST_PACKAGES=(
    clang libclang-rt-dev llvm
    # zlib checks what the PNG encoder's fuzz target writes
    zlib1g-dev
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
    # the web page's tests drive it in headless Chromium
    chromium
)

# velbor_step TITLE COMMAND...: runs the command. With VELBOR_LOG its output goes to
# that file behind one line naming the step (with ninja's [done/total] on a
# terminal); when it fails, the log is shown and the script exits 1.
velbor_step() {
    local title="$1" line status=0
    shift
    if [ -z "${VELBOR_LOG:-}" ]; then
        "$@"
        return
    fi
    echo "== $title: $*" >>"$VELBOR_LOG"
    local shown="$title (details in $VELBOR_LOG)"
    if [ -t 1 ]; then printf '\r\033[K%s' "$shown"; else echo "$shown"; fi
    "$@" 2>&1 </dev/null | while IFS= read -r line; do
        printf '%s\n' "$line" >>"$VELBOR_LOG"
        if [ -t 1 ] && [[ $line =~ ^\[([0-9]+/[0-9]+)\] ]]; then
            printf '\r\033[K%s [%s]' "$shown" "${BASH_REMATCH[1]}"
        fi
    done || status=$?
    [ -t 1 ] && printf '\r\033[K'
    if [ "$status" -ne 0 ]; then
        cat "$VELBOR_LOG" >&2
        echo "$(basename "$0"): $title failed (exit $status); the log above is $VELBOR_LOG" >&2
        exit 1
    fi
}

# velbor_install [PACKAGE...]: what building and running needs, and the packages named.
# A user who is not root installs them through sudo; without it one line says what to
# install and the script exits 1.
velbor_install() {
    local missing=() sudo=() p
    for p in "${VELBOR_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        # sudo needs no password, or asks for it on the terminal.
        if command -v sudo >/dev/null &&
            { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v 2>/dev/null; }; }; then
            sudo=(sudo)
        else
            echo "$(basename "$0"): missing Debian packages: ${missing[*]}; install them as root with: apt-get install ${missing[*]}" >&2
            exit 1
        fi
    fi
    [ -n "${VELBOR_LOG:-}" ] || echo "Installing: ${missing[*]}"
    velbor_step "installing ${#missing[@]} Debian packages" velbor_apt "${sudo[@]}" -- "${missing[@]}"
}

# velbor_apt [sudo] -- PACKAGE...: updates the package lists and installs the packages.
velbor_apt() {
    local run=()
    while [ "$1" != -- ]; do
        run+=("$1")
        shift
    done
    shift
    run+=(env DEBIAN_FRONTEND=noninteractive apt-get)
    "${run[@]}" update -qq
    velbor_quiet_unless_logged "${run[@]}" install -y -qq --no-install-recommends "$@"
}

# Runs the command, its standard output discarded unless VELBOR_LOG keeps it.
velbor_quiet_unless_logged() {
    if [ -n "${VELBOR_LOG:-}" ]; then "$@"; else "$@" >/dev/null; fi
}

# velbor_build DIR [cmake options...]. A folder configured for the first time leaves out
# the tests and benchmarks, whose libraries only ./test.sh installs; the options given
# come after and so can turn them on. A configured folder keeps its choice.
velbor_build() {
    local dir="$1" lean=()
    shift
    [ -f "$VELBOR_ROOT/$dir/CMakeCache.txt" ] || lean=(-DBUILD_TESTING=OFF -DVELBOR_BUILD_BENCH=OFF)
    velbor_step "configuring $dir/" velbor_quiet_unless_logged \
        cmake -S "$VELBOR_ROOT" -B "$VELBOR_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "${lean[@]}" "$@"
    velbor_step "building $dir/" cmake --build "$VELBOR_ROOT/$dir"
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

# Prints what the tests that did not run in build folder $1 said of why (ctest shows the
# output of failed tests only).
velbor_not_run() {
    grep -h -a " not run: " "$VELBOR_ROOT/$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}
