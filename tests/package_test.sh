#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it with dpkg-deb and
# checks its files, its dependencies and that the unpacked runner runs.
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

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $work/out"
deb="${debs[0]}"
echo "package: $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"
root="$work/root/usr"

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

# The shared libraries both programs link against, found by dpkg-shlibdeps.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || fail "Depends lacks $p"
done

# The unpacked runner works from there, with and without drawing.
cd "$work"
out="$("$root/bin/velbor-sim" --ticks 10 --seed 1 --no-draw)" || fail "velbor-sim --no-draw"
[[ "$out" == ticks=10\ * ]] || fail "unexpected summary: $out"
"$root/bin/velbor-sim" --ticks 10 --seed 1 --png "$work/field.png" >/dev/null || fail "velbor-sim --png"
file -b "$work/field.png" | grep -q "^PNG image data, 800 x 640," || fail "field picture"
echo "unpacked velbor-sim: $out"
