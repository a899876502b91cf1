#!/usr/bin/env bash
# Cost of a tick as the colony grows: microseconds per worker-tick without
# drawing at 30, 100 and 1000 workers, and milliseconds per drawn tick at 1000
# workers and 1000 woods. The machine is shared, so a tick's cost is the
# processor time of velbor-sim (perf stat task-clock) between a short and a
# long run of the same seed, which leaves out start-up and waiting for a core;
# each figure is the median of REPS seeds. The load average is printed too.
# Usage: bench/large_colonies.sh [VELBOR_SIM] [REPS]
set -euo pipefail
sim="${1:-$(dirname "$0")/../build/velbor-sim}"
reps="${2:-5}"
# Milliseconds of processor time for one run.
cpu_ms() { perf stat -x, -e task-clock "$sim" "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ {print $1}'; }
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# Median over seeds of the processor time per tick between SHORT and LONG ticks.
per_tick_ms() {
    local short=$1 long=$2
    shift 2
    for seed in $(seq "$reps"); do
        a=$(cpu_ms --seed "$seed" --ticks "$short" "$@")
        b=$(cpu_ms --seed "$seed" --ticks "$long" "$@")
        awk -v a="$a" -v b="$b" -v n=$((long - short)) 'BEGIN {print (b - a) / n}'
    done | median
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for case in "30 70" "100 70" "30 1000" "100 1000" "1000 1000"; do
    set -- $case
    ms=$(per_tick_ms 20 300 --no-draw --set num_tolvek="$1" --set num_vetvicek="$2")
    awk -v ms="$ms" -v n="$1" -v w="$2" 'BEGIN {
        printf "no drawing, %4d workers, %4d woods: %8.1f us per tick, %.3f us per worker-tick\n",
               n, w, ms * 1e3, ms * 1e3 / n }'
done
ms=$(per_tick_ms 20 100 --set num_tolvek=1000 --set num_vetvicek=1000)
awk -v ms="$ms" 'BEGIN { printf "drawn, 1000 workers, 1000 woods: %.2f ms per tick\n", ms }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
