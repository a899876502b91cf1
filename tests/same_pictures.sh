#!/usr/bin/env bash
# Two builds of velbor-sim draw the same pictures and charts and write the same traces, byte
# for byte: a drawn run's field, its chart as PNG and SVG, and an experiment's chart as PNG
# and SVG, of a grid and of a design.
# Usage: same_pictures.sh VELBOR_SIM OTHER_VELBOR_SIM
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
outputs() {
    local sim="$1" dir="$2" seed
    mkdir "$dir"
    for seed in 1 7 42; do
        "$sim" --seed "$seed" --ticks 300 --png "$dir/field_$seed.png" --trace "$dir/trace_$seed.txt" \
            --plot "$dir/run_$seed.png" >/dev/null
        "$sim" --seed "$seed" --ticks 300 --set num_tolvek=99 --set num_eggs=9 \
            --png "$dir/crowded_$seed.png" --plot "$dir/run_$seed.svg" >/dev/null
    done
    "$sim" --seed 2 --ticks 300 --vary num_tolvek=5,30 --repetitions 3 --every 50 \
        --plot "$dir/experiment.svg" --quiet >/dev/null
    "$sim" --seed 2 --ticks 300 --vary num_tolvek=5,30 --repetitions 3 --every 50 --band ci \
        --plot "$dir/experiment.png" --quiet >/dev/null
    "$sim" --seed 2 --ticks 100 --vary roz_velbor=20,30,40 --vary num_vetvicek=20,40,60 --every 50 \
        --plot "$dir/grid.svg" --plot-size 800x600 --quiet >/dev/null
    "$sim" --seed 2 --ticks 100 --vary roz_velbor=20..40 --vary num_tolvek=10..40 --sample lhs:12 \
        --plot "$dir/design.png" --quiet >/dev/null
    rm -f "$dir"/*.meta.json
}
outputs "$1" "$work/a"
outputs "$2" "$work/b"
status=0
for file in "$work"/a/*; do
    name="$(basename "$file")"
    if ! cmp -s "$file" "$work/b/$name"; then
        echo "$name differs"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "$(find "$work/a" -type f | wc -l) outputs equal"
exit "$status"
