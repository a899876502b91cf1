#!/usr/bin/env bash
# The runner built with the software extended type makes the same runs as the
# hardware build: traces equal byte for byte, and a drawn field to the pixel.
# Usage: soft_traces.sh HARDWARE_SIM SOFTWARE_SIM TICKS SEEDS [--set KEY=VALUE...]
set -euo pipefail
hard="$1" soft="$2" ticks="$3" seeds="$4"
shift 4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for seed in $seeds; do
    for build in hard soft; do
        "${!build}" --seed "$seed" --ticks "$ticks" --no-draw --trace "$work/$build.txt" "$@" >/dev/null
    done
    if cmp "$work/hard.txt" "$work/soft.txt"; then
        echo "seed $seed $*: $(wc -l <"$work/hard.txt") trace lines equal"
    else
        diff "$work/hard.txt" "$work/soft.txt" | head -5 || true
        status=1
    fi
done
# One drawn run: the turned sprites come from the same sines and cosines.
seed="${seeds%% *}"
for build in hard soft; do
    "${!build}" --seed "$seed" --ticks 300 --png "$work/$build.png" "$@" >/dev/null
done
if cmp "$work/hard.png" "$work/soft.png"; then
    echo "seed $seed $*: drawn fields equal"
else
    status=1
fi
exit "$status"
