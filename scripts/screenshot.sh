#!/usr/bin/env bash
# Runs Velbor in a virtual X display, starts a seeded run, and saves a screenshot.
# Usage: scripts/screenshot.sh [OUTPUT.png] [SECONDS] [SCALE]
# SCALE is the screen's scale factor (QT_SCALE_FACTOR), e.g. 2 for a high-resolution screen.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
velbor_install xvfb xdotool imagemagick xauth
velbor_build build
out="${1:-$VELBOR_ROOT/docs/screenshot.png}"
seconds="${2:-6}"
scale="${3:-1}"

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 "$((1024 * scale))x$((768 * scale))x24" >/dev/null 2>&1 &
xvfb_pid=$!
settings="$(mktemp -d)"
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$settings"' EXIT
export DISPLAY="$display"
sleep 1

# Its own settings file, so the user's stays as it is.
QT_SCALE_FACTOR="$scale" "$VELBOR_ROOT/build/velbor" --ini "$settings/option.ini" --seed 7 --start \
    >/dev/null 2>&1 &
app_pid=$!
for _ in $(seq 50); do
    win=$(xdotool search --name "Velbor 2.0" 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.2
done
[ -n "$win" ] || { echo "the window did not appear"; exit 1; }
sleep "$seconds"
# Take control of a worker near the hill, so its water, life and role show (screen pixels).
xdotool mousemove --window "$win" "$((400 * scale))" "$(((320 + 18) * scale))" click 1
sleep 0.5
import -window "$win" "$out"
echo "saved $out"
# Ends as Exit does.
kill -TERM "$app_pid"
wait "$app_pid" || true
