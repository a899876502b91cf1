#!/usr/bin/env bash
# Builds the web page into BUILD_DIR/web (default build-web/web): GMP and MPFR for WebAssembly
# (scripts/build_wasm_deps.sh), then the core and the page's module with Debian's emscripten.
#
# usage: scripts/build_web.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/setup.sh"
# What building the page needs besides what building the programs needs: emscripten and Debian's
# node for it, apt-get source and the autotools for GMP's and MPFR's sources.
VELBOR_WEB_PACKAGES=(emscripten nodejs dpkg-dev autoconf automake libtool m4 make xz-utils)
dir="${1:-build-web}"
case "$dir" in /*) ;; *) dir="$VELBOR_ROOT/$dir" ;; esac

velbor_install "${VELBOR_WEB_PACKAGES[@]}"
# Debian's emscripten runs Debian's node with the modules it ships under /usr/share/nodejs.
export NODE_PATH=/usr/share/nodejs EM_NODE_JS=/usr/bin/node
velbor_step "building GMP and MPFR for WebAssembly" "$VELBOR_ROOT/scripts/build_wasm_deps.sh" "$dir"
# Only the libraries built for WebAssembly, never the system's.
export PKG_CONFIG_LIBDIR="$dir/wasm-deps/lib/pkgconfig" PKG_CONFIG_PATH=
velbor_step "configuring ${dir#"$VELBOR_ROOT"/}/" velbor_quiet_unless_logged \
    emcmake cmake -S "$VELBOR_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELBOR_CORE_ONLY=ON -DBUILD_TESTING=OFF -DVELBOR_WERROR=ON -DCMAKE_FIND_ROOT_PATH="$dir/wasm-deps"
velbor_step "building ${dir#"$VELBOR_ROOT"/}/" cmake --build "$dir"
grep -q '^VELBOR_SOFTWARE_EXTENDED:BOOL=ON$' "$dir/CMakeCache.txt" || {
    echo "$(basename "$0"): the WebAssembly build does not use the software extended type" >&2
    exit 1
}
