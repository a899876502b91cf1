#!/usr/bin/env bash
# Cross-builds velbor-sim for ARM64 (Debian's g++-aarch64-linux-gnu, the :arm64 libraries,
# scripts/aarch64-linux-gnu.cmake) into build-arm64/, runs it under qemu-user and holds
# what it writes against the native runner's, byte for byte: the traces of the seeded runs
# the other tests fix (golden hashes, software extended type), a drawn field with its CSV
# and chart, and a small experiment with an early stop, survival, long statistics and an
# SVG chart. Installs what it needs, adding the arm64 architecture to dpkg, so ./test.sh
# runs it only with VELBOR_CROSS_ARM64=1.
# Usage: cross_arm64.sh NATIVE_VELBOR_SIM
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: cross_arm64.sh NATIVE_VELBOR_SIM (an executable velbor-sim built for this machine)" >&2
    exit 2
fi
native="$(readlink -f "$1")"
export QT_QPA_PLATFORM=offscreen

# The cross compiler, the emulator and the arm64 libraries the runner links with.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture to dpkg"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo dpkg --add-architecture arm64
    # velbor_install updates the package lists only when something is missing, as here.
fi
velbor_install g++-aarch64-linux-gnu qemu-user \
    qt6-base-dev:arm64 qt6-svg-dev:arm64 libmpfr-dev:arm64 libgl-dev:arm64

dir="build-arm64"
toolchain="$VELBOR_ROOT/scripts/aarch64-linux-gnu.cmake"
cache="$VELBOR_ROOT/$dir/CMakeCache.txt"
# A toolchain file counts only at the first configure: a folder configured otherwise
# is configured afresh.
if [ -f "$cache" ] && ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$cache"; then
    rm -rf "$cache" "$VELBOR_ROOT/$dir/CMakeFiles"
fi
start=$SECONDS
velbor_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELBOR_BUILD_UI=OFF -DBUILD_TESTING=OFF \
    -DVELBOR_PYTHON=OFF -DVELBOR_BUILD_BENCH=OFF -DVELBOR_WERROR=ON
arm="$VELBOR_ROOT/$dir/velbor-sim"
echo "cross build: $((SECONDS - start)) s"

work="$VELBOR_ROOT/$dir/cross-check"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
# Without a session's runtime folder the runners make one in /tmp; this one goes with the rest.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
start=$SECONDS

# compare NAME WHAT ARGS...: runs both runners with ARGS, in which {} stands for the folder
# of each one's outputs, and compares every file of WHAT (names in that folder). Writes one
# line per output to NAME.result: "equal ..." or "DIFFERENT ...".
compare() {
    local name="$1" what="$2" build
    shift 2
    local out="$work/$name.result"
    for build in native arm; do
        local folder="$work/$name.$build" args=() status=0
        mkdir -p "$folder"
        for arg in "$@"; do args+=("${arg//\{\}/$folder}"); done
        if [ $build = native ]; then
            timeout 120 "$native" "${args[@]}" >"$folder.log" 2>&1 || status=$?
        else
            # Emulated runs are some 15 times slower; one must never hang the script.
            timeout 300 qemu-aarch64 "$arm" "${args[@]}" >"$folder.log" 2>&1 || status=$?
        fi
        if [ "$status" -ne 0 ]; then
            local why="exit status $status"
            [ "$status" -eq 124 ] && why="timed out"
            echo "DIFFERENT $name: the $build run failed ($why): $(tail -n 1 "$folder.log")" >"$out"
            return
        fi
    done
    : >"$out"
    for file in $what; do
        local a="$work/$name.native/$file" b="$work/$name.arm/$file"
        if [ ! -f "$a" ] || [ ! -f "$b" ]; then
            echo "DIFFERENT $name: $file not written by $([ -f "$a" ] && echo arm64 || echo native)" >>"$out"
        elif cmp -s "$a" "$b"; then
            echo "equal $name: $file ($(wc -c <"$a") bytes)" >>"$out"
        else
            local first bytes
            first="$(cmp "$a" "$b" 2>&1 | sed -n 's/.* differ: //p' | head -n 1)" || true
            bytes="$(cmp -l "$a" "$b" 2>/dev/null | wc -l)" || true
            echo "DIFFERENT $name: $file, from $first, $bytes bytes differ" \
                "(sizes $(wc -c <"$a") native, $(wc -c <"$b") arm64)" >>"$out"
        fi
    done
    # Traces are tens of megabytes each.
    rm -rf "$work/$name.native" "$work/$name.arm"
}

# At most one run per core: the emulated ones are what takes the time.
cases=()
add() {
    cases+=("$1")
    compare "$@" &
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
}

# The mixes of settings the software extended type is held to (tests/CMakeLists.txt),
# each seed's trace, and a drawn field of the first seed; among them the golden runs of
# sim_golden.cpp (seeds 1 and 4242, 2000 ticks, defaults and the crowded hill).
crowded="--set num_tolvek=60 --set roz_velbor=150 --set num_eggs=9"
mixes=(
    "golden_defaults|2000|1 4242|"
    "golden_crowded_hill|2000|1 4242|$crowded"
    "defaults|3000|1 4242 7|"
    "crowded_hill|3000|1 4242 7|$crowded"
    "full_field|3000|1 4242 7|--set num_tolvek=99 --set num_eggs=9 --set roz_velbor=99"
    "thousand_workers|600|1 4242|--set num_tolvek=1000 --set num_vetvicek=1000"
    "lonely|5000|1 4242 7|--set num_tolvek=3 --set num_vetvicek=5 --set num_eggs=0"
)
for mix in "${mixes[@]}"; do
    IFS='|' read -r name ticks seeds sets <<<"$mix"
    for seed in $seeds; do
        # shellcheck disable=SC2086 # the settings are words
        add "trace_${name}_seed_$seed" t.txt --seed "$seed" --ticks "$ticks" --no-draw \
            --trace {}/t.txt $sets
    done
    # shellcheck disable=SC2086
    [[ $name == golden_* ]] || add "drawn_${name}_seed_${seeds%% *}" "field.png run.csv" \
        --seed "${seeds%% *}" --ticks 300 --png {}/field.png --csv {}/run.csv $sets
done
# A drawn run with its chart, and an experiment with every kind of table and an SVG chart;
# some runs stop early, the others are censored at the last tick.
add drawn_run_with_chart "field.png run.csv chart.png" --seed 7 --ticks 300 \
    --png {}/field.png --csv {}/run.csv --plot {}/chart.png
add experiment "table.csv summary.csv stats.csv survival.csv times.csv tests.csv chart.svg" \
    --seed 1 --ticks 700 --vary num_eggs=0,9 --repetitions 4 --every 100 --until 'hill_woods>=150' \
    --jobs 2 --quiet --table {}/table.csv --summary {}/summary.csv --stats {}/stats.csv \
    --stats-format long --survival {}/survival.csv --survival-times {}/times.csv \
    --survival-tests {}/tests.csv --plot {}/chart.svg --band ci
wait

equal=0 different=0
for name in "${cases[@]}"; do
    [ -s "$work/$name.result" ] || echo "DIFFERENT $name: no result" >"$work/$name.result"
    cat "$work/$name.result"
    equal=$((equal + $(grep -c '^equal' "$work/$name.result" || true)))
    different=$((different + $(grep -c '^DIFFERENT' "$work/$name.result" || true)))
done
echo "runs: $((SECONDS - start)) s"
echo "cross_arm64: $equal passed, $different failed"
[ "$different" -eq 0 ]
