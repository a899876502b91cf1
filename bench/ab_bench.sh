#!/usr/bin/env bash
# A/B of tick costs: each velbor_bench given runs each benchmark once per round, the builds taking
# turns round after round on one core, so that all see the same machine; medians of REPS rounds.
# Processor time per tick (cpu_time: the machine may be shared).
# Usage: CORE=N bench/ab_bench.sh VELBOR_BENCH...   (REPS=5, FILTER=no_draw_default|... by default)
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: CORE=N $0 VELBOR_BENCH..." >&2; exit 2; }
for b; do [ -x "$b" ] || { echo "ab_bench: $b is missing" >&2; exit 2; }; done
reps="${REPS:-5}"
filter="${FILTER:-no_draw_default|draw_default|no_draw_1000_workers}"
pin=()
[ -z "${CORE:-}" ] || pin=(taskset -c "$CORE")
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$reps"); do
    for i in $(seq $#); do
        QT_QPA_PLATFORM=offscreen "${pin[@]}" "${!i}" --benchmark_filter="$filter" \
            --benchmark_format=csv 2>/dev/null |
            awk -F, -v i="$i" 'NR > 1 && $1 ~ /^"/ {gsub(/"/, "", $1); print i, $1, $4}'
    done
done >"$out"
for i in $(seq $#); do
    for name in $(awk -v i="$i" '$1 == i {print $2}' "$out" | sort -u); do
        awk -v i="$i" -v n="$name" '$1 == i && $2 == n {print $3}' "$out" | sort -g |
            awk -v b="${!i}" -v n="$name" '{v[NR] = $1} END {
                printf "%s %s: %.3f us (median of %d)\n", b, n, v[int((NR + 1) / 2)], NR }'
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
