#!/usr/bin/env bash
# Builds and runs every benchmark and prints each figure.
# Usage: bench/run_all.sh [SECONDS_PER_SPEED]   (window bench, default 30)
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
velbor_install libbenchmark-dev xvfb xauth linux-perf
velbor_build build -DVELBOR_BUILD_BENCH=ON
cd "$VELBOR_ROOT/build"
seconds="${1:-30}"

echo "== tick cost (Google Benchmark, medians of 5)"
QT_QPA_PLATFORM=offscreen ./bench/velbor_bench --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "Benchmark|median"

echo "== tick cost does not grow with the hill (velbor-sim, 5000 ticks, hill size 400)"
for woods in 50 50000; do
    for _ in 1 2 3; do
        ./velbor-sim --set roz_velbor=400 --set num_vet_v_velbor=$woods --ticks 5000 --seed 1
    done | sort -t= -k7 -n | sed -n 2p | sed "s/^/hill woods $woods: /"
done

echo "== large colonies (processor time per tick, medians of 5 seeds)"
"$VELBOR_ROOT/bench/large_colonies.sh" ./velbor-sim 5

echo "== the window at each speed ($seconds s each)"
if [ -n "${DISPLAY:-}" ]; then
    ./bench/velbor_window_bench "$seconds"
else
    xvfb-run -a ./bench/velbor_window_bench "$seconds"
fi
