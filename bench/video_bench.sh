#!/usr/bin/env bash
# Ticks a second of one seeded run without drawing, with drawing only and
# with --video, timed over the whole process (ffmpeg's end of the file included).
# Usage: bench/video_bench.sh [TICKS] [REPEATS]   (default 2000 and 3; needs build/velbor-sim, ffmpeg)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sim="$root/build/velbor-sim"
ticks="${1:-2000}"
repeats="${2:-3}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Best wall time in seconds of the given command over the repeats.
best() {
    local t best_t=""
    for _ in $(seq "$repeats"); do
        t=$(python3 -c 'import sys, time; s=time.monotonic(); import subprocess
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(time.monotonic() - s)' "$@")
        if [ -z "$best_t" ] || python3 -c "import sys; sys.exit(0 if $t < $best_t else 1)"; then best_t=$t; fi
    done
    echo "$best_t"
}

# NAME EVERY ARGS...: ticks a second and, for a video, the time it adds for each
# frame written, beside the time drawing takes for each tick (a frame is one tick's drawing;
# with --video only the ticks that become frames are drawn).
run() {
    local name="$1" every="$2"
    shift 2
    local s
    s=$(best "$sim" --seed 7 --ticks "$ticks" "$@")
    python3 -c "
import sys
name, every, ticks, s = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
line = f'{name:<32} {ticks / s:8.1f} ticks/s ({s:.3f} s)'
nodraw, draw = float(sys.argv[5]), float(sys.argv[6])
if nodraw > 0:
    if every == 0:
        line += f'   drawing: {(s - nodraw) / ticks * 1e3:.2f} ms a tick'
    else:
        # Only the frames are drawn with --video: beyond --no-draw, a frame costs its drawing
        # plus the runner's share (copy, scale, pipe) plus waiting for the encoder.
        frames = ticks // every
        drawing = (draw - nodraw) / ticks
        line += f'   adds {(s - draw) / frames * 1e3:.2f} ms a frame to drawing every tick;'
        line += f' beyond drawing the frame {((s - nodraw) / frames - drawing) * 1e3:.2f} ms'
print(line)" "$name" "$every" "$ticks" "$s" "${nodraw:-0}" "${draw:-0}"
    last=$s
}

echo "velbor-sim --seed 7 --ticks $ticks, best of $repeats, $(nproc) cores"
run "no drawing (--no-draw)" 0 --no-draw
nodraw=$last
run "drawing only" 0
draw=$last
# The runner's own share: frames taken and piped to a stand-in ffmpeg that discards them.
mkdir "$out/bin"
printf '#!/bin/sh\ncat >/dev/null\n' >"$out/bin/ffmpeg"
chmod +x "$out/bin/ffmpeg"
PATH="$out/bin:$PATH" run "--video, ffmpeg discarding" 2 --video "$out/n.gif"
PATH="$out/bin:$PATH" run "--video-scale 0.5, discarding" 2 --video "$out/n.gif" --video-scale 0.5
run "--video gif" 2 --video "$out/v.gif"
run "--video gif --video-scale 0.5" 2 --video "$out/h.gif" --video-scale 0.5
run "--video mp4" 2 --video "$out/v.mp4"
run "--video mp4 --video-scale 0.5" 2 --video "$out/h.mp4" --video-scale 0.5
