#!/usr/bin/env bash
# What a run's pictures cost: processor time (perf stat task-clock, the machine being shared) of
# one seeded run of TICKS ticks with --png, and with --plot, against the same run with --no-draw;
# medians of REPS. With several velbor-sim builds, their runs take turns, one round after another,
# so that an A/B comparison sees the same machine.
# Usage: bench/png_bench.sh [VELBOR_SIM...]   (TICKS=20000 REPS=5 CORE=<none> by default)
set -euo pipefail
[ $# -gt 0 ] || set -- "$(dirname "$0")/../build/velbor-sim"
for sim; do
    if [ ! -x "$sim" ]; then
        echo "png_bench: $sim is missing: build the project first" >&2
        exit 2
    fi
done
ticks="${TICKS:-20000}"
reps="${REPS:-5}"
pin=()
[ -z "${CORE:-}" ] || pin=(taskset -c "$CORE")
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cpu_ms() { perf stat -x, -e task-clock "${pin[@]}" "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ {print $1}'; }
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$reps"); do
    for b in $(seq $#); do
        sim="${!b}"
        echo "$b no-draw $(cpu_ms "$sim" --seed 1 --ticks "$ticks" --no-draw)"
        echo "$b png $(cpu_ms "$sim" --seed 1 --ticks "$ticks" --png "$out/f.png")"
        echo "$b plot $(cpu_ms "$sim" --seed 1 --ticks "$ticks" --plot "$out/p.png")"
    done
done >"$out/times"
for b in $(seq $#); do
    none=$(awk -v b="$b" '$1 == b && $2 == "no-draw" {print $3}' "$out/times" | median)
    png=$(awk -v b="$b" '$1 == b && $2 == "png" {print $3}' "$out/times" | median)
    plot=$(awk -v b="$b" '$1 == b && $2 == "plot" {print $3}' "$out/times" | median)
    awk -v sim="${!b}" -v n="$none" -v p="$png" -v c="$plot" -v t="$ticks" 'BEGIN {
        printf "%s, %d ticks: --no-draw %.1f ms, --png %.1f ms (%.2f x), --plot %.1f ms (%.2f x)\n",
               sim, t, n, p, p / n, c, c / n }'
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
