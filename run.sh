#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velbor.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
velbor_install
velbor_build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    out="$VELBOR_ROOT/build/headless"
    mkdir -p "$out"
    "$VELBOR_ROOT/build/velbor-sim" --ticks 1000 --png "$out/field.png" --plot "$out/chart.png" "$@"
    echo "No display: ran the headless simulation; the field is in $out/field.png and the chart of the run in $out/chart.png"
    exit 0
fi
exec "$VELBOR_ROOT/build/velbor" "$@"
