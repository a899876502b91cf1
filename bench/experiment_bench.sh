#!/usr/bin/env bash
# Figures of velbor-sim's experiments: parallel efficiency, per-run overhead and
# peak memory against the number of runs. Each timing is the median of five: on a shared
# machine one run in three or so meets other work, which a median of three does not hide.
# Usage: bench/experiment_bench.sh [BUILD_DIR]   (default build; built first when it is build)
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
build="${1:-build}"
if [ "$build" = build ]; then
    velbor_install time bc
    velbor_build build
fi
sim="$VELBOR_ROOT/$build/velbor-sim"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Median wall seconds of five runs of the command.
median() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f "%e" "$@" 2>&1 >/dev/null | tail -1
        rm -f out.csv
    done | sort -n | sed -n 3p
}

# Peak resident memory in KB of the whole experiment (the largest of its processes).
peak() {
    /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1
    rm -f out.csv
}

cores="$(nproc)"
echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $cores cores (other work skews the speed-up)"
echo "== parallel efficiency: 40 runs x 5000 ticks"
one="$(median "$sim" --seed 1 --ticks 5000 --runs 40 --jobs 1 --summary out.csv)"
all="$(median "$sim" --seed 1 --ticks 5000 --runs 40 --jobs "$cores" --summary out.csv)"
echo "--jobs 1: $one s, --jobs $cores: $all s, speed-up $(echo "scale=2; $one / $all" | bc) x" \
     "(goal >= $(echo "scale=1; 0.9 * $cores" | bc) x)"
# Processor time of all processes: what the workers cost beyond one process, whatever the load.
cpu() { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'; rm -f out.csv; }
cpu_one="$(cpu "$sim" --seed 1 --ticks 5000 --runs 40 --jobs 1 --summary out.csv)"
cpu_all="$(cpu "$sim" --seed 1 --ticks 5000 --runs 40 --jobs "$cores" --summary out.csv)"
echo "processor time: --jobs 1: $cpu_one s, --jobs $cores: $cpu_all s; on idle cores that bounds" \
     "the speed-up at $(echo "scale=2; $cores * $cpu_one / $cpu_all" | bc) x"

echo "== per-run overhead: 1000 runs x 10 ticks, --jobs 1"
runs="$(median "$sim" --seed 1 --ticks 10 --runs 1000 --jobs 1 --summary out.csv)"
# The ticks themselves: one run of 10 000 ticks, as its own figure says.
ticks="$("$sim" --seed 1 --ticks 10000 --no-draw | sed 's/.*seconds=\([0-9.]*\).*/\1/')"
echo "1000 runs: $runs s; 10 000 ticks alone: $ticks s;" \
     "overhead $(echo "scale=3; ($runs - $ticks) * 1000 / 1000" | bc) ms a run (goal < 2 ms)"

echo "== peak memory with --stats (largest process: the coordinator or a worker)"
small="$(peak "$sim" --seed 1 --ticks 1 --runs 100 --stats out.csv)"
large="$(peak "$sim" --seed 1 --ticks 1 --runs 100000 --stats out.csv)"
echo "100 runs: $small KB, 100 000 runs: $large KB, ratio $(echo "scale=2; $large / $small" | bc)" \
     "(goal <= 2)"
short="$(peak "$sim" --seed 1 --ticks 100 --runs 4 --stats out.csv)"
long="$(peak "$sim" --seed 1 --ticks 200000 --runs 4 --stats out.csv)"
echo "4 runs x 100 ticks: $short KB, 4 runs x 200 000 ticks: $long KB," \
     "ratio $(echo "scale=2; $long / $short" | bc)"
