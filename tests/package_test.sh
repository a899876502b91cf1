#!/usr/bin/env bash
# Builds the Debian package from a built tree, has lintian check it, unpacks it with
# dpkg-deb and checks its files, its dependencies, its manual pages and shell completion,
# and that the unpacked runner runs.
# Usage: package_test.sh BUILD_DIR [CPACK]
set -euo pipefail
build="$1"
cpack="${2:-cpack}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# cpack's archiver spells names in the locale's encoding, and the C locale has no letter
# beyond ASCII for a folder's name.
if ! LC_ALL=C.UTF-8 "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $work/out"
deb="${debs[0]}"
echo "package: $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"
root="$work/root/usr"

# Debian's checker: no error and no warning. An override, shipped in the package, must
# follow a comment that gives its reason.
overrides="$root/share/lintian/overrides/velbor"
if [ -f "$overrides" ]; then
    awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
         !reason { print "override without a comment: " $0; bad = 1 } END { exit bad }' \
        "$overrides" >&2 || fail "lintian overrides"
fi
# lintian unpacks into its temporary folder and cannot when that path is not ASCII (it encodes
# it twice), so it then gets a folder of its own in /tmp, removed with the rest.
lint="$work/lintian"
if LC_ALL=C grep -q '[^ -~]' <<<"$work"; then
    lint="$(mktemp -d /tmp/velbor-lintian.XXXXXX)"
    trap 'rm -rf "$work" "$lint"' EXIT
fi
mkdir -p "$lint"
cp "$deb" "$lint/"
TMPDIR="$lint" lintian --fail-on error,warning "$lint/$(basename "$deb")" >"$work/lintian.log" 2>&1 ||
    { grep -v "^running with root" "$work/lintian.log" >&2; fail "lintian"; }
grep -v "^running with root" "$work/lintian.log" || true

for field in Section Priority Maintainer Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field field"
done
doc="$root/share/doc/velbor"
head -1 "$doc/copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "copyright is not in the machine-readable format"
grep -q "^Copyright: .*The Velbor developers$" "$doc/copyright" || fail "copyright holder"
zcat "$doc/changelog.gz" >"$work/changelog" || fail "changelog.gz"
changed="$(dpkg-parsechangelog -l "$work/changelog" -S Version)"
[ "$changed" = "$(dpkg-deb -f "$deb" Version)" ] || fail "changelog's newest version is $changed"

# The manual pages: man finds them by name in the unpacked tree and renders them without a
# complaint from groff.
for program in velbor velbor-sim; do
    page="$root/share/man/man1/$program.1.gz"
    [ -f "$page" ] || fail "no manual page $page"
    MANPATH="$root/share/man" MANWIDTH=80 man --warnings "$program" >"$work/man.txt" 2>"$work/man.err" ||
        fail "man $program"
    [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man $program warns"; }
    for heading in "^NAME" "^OPTIONS" "^ *--version"; do
        grep -q "$heading" "$work/man.txt" || fail "man $program lacks $heading"
    done
done

# bash-completion loads the shipped completion by the command's name.
for program in velbor velbor-sim; do
    from="$(XDG_DATA_DIRS="$root/share" bash -c 'source /usr/share/bash-completion/bash_completion &&
        __load_completion "$1" && shopt -s extdebug &&
        declare -F "$(complete -p "$1" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")"' _ "$program")" ||
        fail "no bash completion loaded for $program"
    [[ "$from" == *" $root/share/bash-completion/completions/$program" ]] ||
        fail "completion of $program came from elsewhere: $from"
done

for f in bin/velbor bin/velbor-sim; do
    [ -x "$root/$f" ] || fail "$f is missing or not executable"
done
id=org.velbor.Velbor
for size in 48 128 256; do
    icon="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "icon $icon is not a ${size}px PNG"
done
desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log" >&2; fail "metainfo"; }

# The web page, when the build was given one: the files it built, as they are.
web="$(sed -n 's/^VELBOR_WEB_BUILD:PATH=//p' "$build/CMakeCache.txt")"
if [ -n "$web" ]; then
    for f in index.html style.css app.js icon.png velbor.js velbor.wasm; do
        cmp -s "$web/web/$f" "$root/share/velbor/web/$f" || fail "share/velbor/web/$f is not the page's $f"
    done
    echo "web page: $(ls "$root/share/velbor/web" | tr '\n' ' ')"
fi

# The shared libraries both programs link against, found by dpkg-shlibdeps.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || fail "Depends lacks $p"
done
# apt installs what a package recommends by default: what only some uses need is suggested.
recommends="$(dpkg-deb -f "$deb" Recommends)"
[ -z "$recommends" ] || fail "Recommends: $recommends (apt installs it by default; suggest it)"
suggests="$(dpkg-deb -f "$deb" Suggests)"
echo "Suggests: $suggests"

# The unpacked runner works from there, with and without drawing.
cd "$work"
out="$("$root/bin/velbor-sim" --ticks 10 --seed 1 --no-draw)" || fail "velbor-sim --no-draw"
[[ "$out" == ticks=10\ * ]] || fail "unexpected summary: $out"
"$root/bin/velbor-sim" --ticks 10 --seed 1 --png "$work/field.png" >/dev/null || fail "velbor-sim --png"
file -b "$work/field.png" | grep -q "^PNG image data, 800 x 640," || fail "field picture"
echo "unpacked velbor-sim: $out"

# The Python module, when built, is among the system's Python packages and imports from there.
if compgen -G "$root/lib/python3/dist-packages/velbor/_velbor*.so" >/dev/null; then
    [[ ", $depends," == *", python3-numpy"* ]] || fail "Depends lacks python3-numpy"
    [[ ", $suggests," == *", python3-pandas,"* ]] || fail "Suggests lacks python3-pandas"
    # A sanitizer build's module needs the sanitizers' runtime in the interpreter first.
    module="$(compgen -G "$root/lib/python3/dist-packages/velbor/_velbor*.so")"
    runtime="$(readelf -d "$module" | sed -n 's/.*Shared library: \[\(libclang_rt[^]]*\)\].*/\1/p')"
    preload=""
    [ -z "$runtime" ] || preload="$(clang++ -print-file-name="$runtime")"
    version="$(LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 \
        PYTHONPATH="$root/lib/python3/dist-packages" /usr/bin/python3 -c \
        'import velbor; print(velbor.__version__)')" || fail "import velbor"
    [ "$version" = "$(dpkg-deb -f "$deb" Version)" ] || fail "velbor.__version__ is $version"
    echo "unpacked Python module: velbor $version"
fi
