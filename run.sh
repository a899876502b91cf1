#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velbor.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
velbor_install
velbor_build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display available: running the headless simulation for 1000 ticks instead."
    exec "$VELBOR_ROOT/build/velbor-sim" --ticks 1000 "$@"
fi
exec "$VELBOR_ROOT/build/velbor" "$@"
