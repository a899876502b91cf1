#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
velbor_install "${VELBOR_TEST_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the commands handled inside a tick among them, built by clang++ so that a
# second compiler's warnings are heard too. Both builds treat warnings as errors.
velbor_build_with clang++ build-asan -DVELBOR_SANITIZE=ON -DBUILD_TESTING=ON -DVELBOR_BUILD_BENCH=OFF \
    -DVELBOR_WERROR=ON -DVELBOR_FUZZ=ON
(cd "$VELBOR_ROOT/build-asan" &&
    LSAN_OPTIONS="suppressions='$VELBOR_ROOT/tests/lsan.supp':print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --output-on-failure -j2 --timeout 900 && velbor_not_run build-asan)

# The runner once more on the software extended type, which systems without
# x87 arithmetic use; the g++ build's tests hold its runs against the hardware's,
# its own test its trigonometry against MPFR.
velbor_build_with g++ build-soft -DVELBOR_SOFTWARE_EXTENDED=ON -DVELBOR_BUILD_UI=OFF -DBUILD_TESTING=ON -DVELBOR_MANPAGES=OFF -DVELBOR_PYTHON=OFF \
    -DVELBOR_BUILD_BENCH=OFF -DVELBOR_WERROR=ON

# The core and the runner once more for processors with fused multiply-add, as a distribution
# or a cluster may build them; the g++ build's tests hold its pictures and golden runs
# against its own. Only where this processor can run such a build.
fma_build=()
if [ "$(uname -m)" = x86_64 ] && grep -qw fma /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo; then
    velbor_build_with g++ build-fma -DCMAKE_CXX_FLAGS="-march=x86-64-v3 -ffp-contract=fast" -DVELBOR_BUILD_UI=OFF \
        -DBUILD_TESTING=ON -DVELBOR_MANPAGES=OFF -DVELBOR_PYTHON=OFF -DVELBOR_BUILD_BENCH=OFF -DVELBOR_WERROR=ON
    fma_build=(-DVELBOR_FMA_BUILD="$VELBOR_ROOT/build-fma")
else
    echo "This processor has no fused multiply-add: the x86-64-v3 build is not made"
fi

# The web page: the core built with emscripten and the browser tests' Node modules; the g++
# build's tests hold its runs against velbor-sim's and drive it in headless Chromium.
"$VELBOR_ROOT/scripts/build_web.sh" build-web
velbor_step "installing the browser tests' Node modules" "$VELBOR_ROOT/scripts/web_test_modules.sh" \
    "$VELBOR_ROOT/build-web"

velbor_build_with g++ build -DBUILD_TESTING=ON -DVELBOR_BUILD_BENCH=ON -DVELBOR_WERROR=ON -DVELBOR_SOFT_SIM="$VELBOR_ROOT/build-soft/velbor-sim" \
    -DVELBOR_WEB_BUILD="$VELBOR_ROOT/build-web" "${fma_build[@]}"
# The runner cross-built for ARM64 and run under qemu-user writes what this build writes,
# byte for byte. Opt-in: it adds the arm64 architecture to dpkg to install its libraries.
if [ "${VELBOR_CROSS_ARM64:-0}" = 1 ]; then
    "$VELBOR_ROOT/tests/cross_arm64.sh" "$VELBOR_ROOT/build/velbor-sim"
fi
(cd "$VELBOR_ROOT/build-soft" && ctest --output-on-failure -j2 --timeout 900 && velbor_not_run build-soft)
cd "$VELBOR_ROOT/build"
ctest --output-on-failure -j2 --timeout 900
velbor_not_run build
