#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velbor; with --web, the web page instead, served on
# 127.0.0.1. What the installing and building print goes to build/run.log behind one line for
# each step.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
mkdir -p "$VELBOR_ROOT/build"
export VELBOR_LOG="$VELBOR_ROOT/build/run.log"
: >"$VELBOR_LOG"
# ./run.sh --web [PORT]: builds the web page and serves it on this machine only.
if [ "${1:-}" = --web ]; then
    port="${2:-8000}"
    if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ] || [ $# -gt 2 ]; then
        echo "usage: ./run.sh --web [PORT] (PORT from 1 to 65535, 8000 unless given)" >&2
        exit 2
    fi
    "$VELBOR_ROOT/scripts/build_web.sh" build-web
    echo "Velbor's page: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
    # Debian's Python, which knows .wasm's type; the page needs nothing else from a server.
    exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$VELBOR_ROOT/build-web/web"
fi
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
