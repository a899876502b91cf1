#!/usr/bin/env bash
# Runs Velbor in a virtual X display, starts a run, and saves a screenshot.
# Usage: scripts/screenshot.sh [OUTPUT.png] [SECONDS]
set -euo pipefail
source "$(dirname "$0")/setup.sh"
velbor_install xvfb xdotool imagemagick xauth
velbor_build build
out="${1:-$VELBOR_ROOT/docs/screenshot.png}"
seconds="${2:-6}"

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 1

"$VELBOR_ROOT/build/velbor" >/dev/null 2>&1 &
app_pid=$!
for _ in $(seq 50); do
    win=$(xdotool search --name "Velbor 2.0" 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.2
done
[ -n "$win" ] || { echo "the window did not appear"; exit 1; }
sleep 0.5
# Simulation > Start (menu positions relative to the window's top-left).
xdotool mousemove --window "$win" 39 8 click 1
sleep 0.4
xdotool mousemove --window "$win" 45 30 click 1
sleep "$seconds"
# Take control of a worker near the hill, so its water, life and role show.
xdotool mousemove --window "$win" 400 "$((320 + 18))" click 1
sleep 0.5
import -window "$win" "$out"
echo "saved $out"
# Simulation > Exit
xdotool mousemove --window "$win" 39 8 click 1
sleep 0.4
xdotool mousemove --window "$win" 45 56 click 1
wait "$app_pid" || true
