#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velbor. What the installing and building
# print goes to build/run.log behind one line for each step.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
mkdir -p "$VELBOR_ROOT/build"
export VELBOR_LOG="$VELBOR_ROOT/build/run.log"
: >"$VELBOR_LOG"
velbor_install
velbor_build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    out="$VELBOR_ROOT/build/headless"
    mkdir -p "$out"
    velbor_step "running 1000 ticks" \
        "$VELBOR_ROOT/build/velbor-sim" --ticks 1000 --png "$out/field.png" --plot "$out/chart.png" "$@"
    echo "No display: ran the headless simulation; the field is in $out/field.png and the chart of the run in $out/chart.png"
    exit 0
fi
exec "$VELBOR_ROOT/build/velbor" "$@"
