#!/usr/bin/env bash
# Peak resident memory of a long headless run with and without the chart.
# Usage: bench/plot_memory.sh [TICKS]   (default 10000000; needs build/velbor-sim)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sim="$root/build/velbor-sim"
ticks="${1:-10000000}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Peak RSS of the child in kB (getrusage of the finished child).
peak() {
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}

without=$(peak "$sim" --seed 1 --ticks "$ticks" --no-draw)
with=$(peak "$sim" --seed 1 --ticks "$ticks" --no-draw --plot "$out/plot.png")
echo "ticks=$ticks peak_rss_kb_without_plot=$without peak_rss_kb_with_plot=$with difference_kb=$((with - without))"
