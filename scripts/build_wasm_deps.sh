#!/usr/bin/env bash
# Builds GMP and MPFR for WebAssembly from Debian's source packages, for the web page's core.
#
# usage: scripts/build_wasm_deps.sh BUILD_DIR
#
# The sources come from `apt-get source gmp mpfr4` (a deb-src entry for the configured Debian
# mirror is written to /etc/apt/sources.list.d/velbor-deb-src.sources when none is there), are
# configured with emconfigure and --disable-assembly (WebAssembly has no assembly of theirs) and
# installed as static libraries into BUILD_DIR/wasm-deps. A second call with the same source
# versions does nothing. docs/web.md says why MPFR is built rather than replaced.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $(basename "$0") BUILD_DIR" >&2
    exit 2
fi
mkdir -p "$1"
BUILD_DIR="$(cd "$1" && pwd)"
PREFIX="$BUILD_DIR/wasm-deps"
SOURCES="$BUILD_DIR/wasm-deps-src"
# Debian's emscripten runs Debian's node with the JavaScript modules it ships (acorn and
# others) under /usr/share/nodejs; another node first on PATH does not look there.
export NODE_PATH=/usr/share/nodejs
export EM_NODE_JS=/usr/bin/node

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        as_root=(sudo -n)
    fi
fi

have_sources() {
    apt-cache showsrc --only-source gmp 2>/dev/null | grep -q '^Package: gmp$' &&
        apt-cache showsrc --only-source mpfr4 2>/dev/null | grep -q '^Package: mpfr4$'
}

# The configured mirror's main archive: the first entry for this release's own suite, in the
# one-line form of sources.list or the deb822 form of sources.list.d/*.sources.
debian_mirror() {
    local codename="$1" f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v suite="$codename" '
            $1 == "deb" { i = 2; if ($2 ~ /^\[/) while (i <= NF && $i !~ /\]$/) i++; if ($2 ~ /^\[/) i++
                          if ($(i + 1) == suite) { print $i; exit } }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v suite="$codename" '
            function flush() { if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uris != "" && enabled != "no") { split(uris, u, " "); print u[1] "\t" signed; found = 1 }
                               types = suites = uris = signed = ""; enabled = "" }
            /^[ \t]*$/ { flush(); if (found) exit; next }
            /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
            /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
            /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
            /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); signed = $0 }
            /^Enabled:/ { sub(/^Enabled:[ \t]*/, ""); enabled = tolower($0) }
            END { if (!found) flush() }' "$f"
    done
}

add_sources() {
    local codename mirror signed entry list=/etc/apt/sources.list.d/velbor-deb-src.sources
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    [ -n "$codename" ] || fail "no VERSION_CODENAME in /etc/os-release: cannot tell which Debian release to fetch sources of"
    entry="$(debian_mirror "$codename" | head -n 1)"
    [ -n "$entry" ] || fail "no Debian mirror for $codename in /etc/apt/sources.list*: add a deb-src entry for gmp and mpfr4"
    mirror="${entry%%$'\t'*}"
    signed=""
    [[ $entry == *$'\t'* ]] && signed="${entry#*$'\t'}"
    if [ "$(id -u)" -ne 0 ] && [ ${#as_root[@]} -eq 0 ]; then
        fail "no deb-src entry for gmp and mpfr4; as root, write $list with 'Types: deb-src', 'URIs: $mirror', 'Suites: $codename', 'Components: main' and run apt-get update"
    fi
    {
        echo "# Written by Velbor's scripts/build_wasm_deps.sh: the sources of GMP and MPFR"
        echo "Types: deb-src"
        echo "URIs: $mirror"
        echo "Suites: $codename"
        echo "Components: main"
        [ -z "$signed" ] || echo "Signed-By: $signed"
    } | "${as_root[@]}" tee "$list.tmp" >/dev/null || fail "cannot write $list.tmp"
    "${as_root[@]}" mv "$list.tmp" "$list" || fail "cannot rename $list.tmp to $list"
    "${as_root[@]}" apt-get update -qq || fail "apt-get update failed after writing $list"
}

have_sources || add_sources
have_sources || fail "apt-get finds no source package gmp or mpfr4, even with a deb-src entry"

# The versions apt-get source fetches; the build is kept while they stay the same.
version_of() {
    apt-cache showsrc --only-source "$1" | awk '/^Version:/ { print $2; exit }'
}
versions="gmp $(version_of gmp), mpfr4 $(version_of mpfr4)"
stamp="$PREFIX/versions"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$versions" ] && [ -f "$PREFIX/lib/libmpfr.a" ] &&
    [ -f "$PREFIX/lib/libgmp.a" ]; then
    echo "GMP and MPFR for WebAssembly are built ($versions) in $PREFIX"
    exit 0
fi

rm -rf "$SOURCES" "$PREFIX"
mkdir -p "$SOURCES"
cd "$SOURCES"
apt-get source -qq gmp mpfr4 >fetch.log 2>&1 || {
    cat fetch.log >&2
    fail "apt-get source gmp mpfr4 failed"
}
jobs="$(nproc)"
# Built for any host (none): plain C, no assembly; only static libraries, as the page links them.
configure_flags=(--host=none --build="$(gcc -dumpmachine)" --disable-shared --enable-static
    --prefix="$PREFIX" CFLAGS=-O2)

build() {
    local name="$1" dir log
    shift
    dir="$(find "$SOURCES" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1)"
    [ -n "$dir" ] || fail "apt-get source left no folder $name-*"
    log="$SOURCES/$name.log"
    echo "Building $name for WebAssembly (log: $log)"
    (
        cd "$dir"
        # Debian's patches change configure.ac (its dfsg sources lack the manual); autoreconf
        # makes configure from it, as the package's own build does.
        autoreconf -fi &&
            emconfigure ./configure "${configure_flags[@]}" "$@" &&
            "${BUILD_STEPS[@]}"
    ) >"$log" 2>&1 || {
        tail -n 30 "$log" >&2
        fail "building $name failed; the whole log is $log"
    }
}

BUILD_STEPS=(bash -c "emmake make -j$jobs && emmake make install")
build gmp --disable-assembly --disable-cxx
# MPFR has no assembly of its own (GMP holds it). Its manual needs makeinfo: only the library
# (src/) and its pkg-config file are made.
BUILD_STEPS=(bash -c "emmake make -C src -j$jobs && emmake make -C src install && emmake make install-pkgconfigDATA")
build mpfr4 --with-gmp="$PREFIX"

[ -f "$PREFIX/lib/libgmp.a" ] && [ -f "$PREFIX/lib/libmpfr.a" ] && [ -f "$PREFIX/include/mpfr.h" ] ||
    fail "the build left no libgmp.a, libmpfr.a or mpfr.h in $PREFIX"

# MPFR's own tests of what the core calls (sine, cosine, both at once, arctangent, pi), built for
# WebAssembly and run under Node: the exact path is correctly rounded there too.
mpfr_tests="$(find "$SOURCES" -mindepth 2 -maxdepth 2 -type d -path '*/mpfr4-*/tests')"
(
    cd "$mpfr_tests"
    emmake make libfrtests.la && emmake make -j"$jobs" tsin tcos tsin_cos tatan tconst_pi
) >"$SOURCES/mpfr4-tests.log" 2>&1 || {
    tail -n 30 "$SOURCES/mpfr4-tests.log" >&2
    fail "building MPFR's tests failed; the whole log is $SOURCES/mpfr4-tests.log"
}
for t in tsin tcos tsin_cos tatan tconst_pi; do
    (cd "$mpfr_tests" && /usr/bin/node --no-experimental-fetch "$t") >>"$SOURCES/mpfr4-tests.log" 2>&1 ||
        fail "MPFR's test $t fails in WebAssembly; the log is $SOURCES/mpfr4-tests.log"
done
echo "MPFR's tests of sin, cos, sin_cos, atan and const_pi pass in WebAssembly under Node"
echo "$versions" >"$stamp.tmp" && mv "$stamp.tmp" "$stamp" || fail "cannot write $stamp"
echo "GMP and MPFR for WebAssembly ($versions) are in $PREFIX"
