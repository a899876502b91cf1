#!/usr/bin/env bash
# Cost of a tick as the colony grows, from velbor-sim's own ticks_per_second:
# microseconds per worker-tick without drawing at 30, 100 and 1000 workers,
# and milliseconds per drawn tick at 1000 workers and 1000 woods.
# Medians of REPS runs (default 5); prints the load average, as the machine is shared.
# Usage: bench/large_colonies.sh [VELBOR_SIM] [REPS]
set -euo pipefail
sim="${1:-$(dirname "$0")/../build/velbor-sim}"
reps="${2:-5}"
tps() { "$sim" "$@" | sed -n 's/.*ticks_per_second=\([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for case in "30 70" "100 70" "30 1000" "100 1000" "1000 1000"; do
    set -- $case
    med=$(for r in $(seq "$reps"); do
        tps --seed "$r" --ticks 1000 --no-draw --set num_tolvek="$1" --set num_vetvicek="$2"
    done | median)
    awk -v t="$med" -v n="$1" -v w="$2" 'BEGIN {
        printf "no drawing, %4d workers, %4d woods: %8.1f ticks/s, %.3f us per worker-tick\n",
               n, w, t, 1e6 / t / n }'
done
med=$(for r in $(seq "$reps"); do
    tps --seed "$r" --ticks 100 --set num_tolvek=1000 --set num_vetvicek=1000
done | median)
awk -v t="$med" 'BEGIN { printf "drawn, 1000 workers, 1000 woods: %.1f ticks/s, %.2f ms per tick\n", t, 1e3 / t }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
