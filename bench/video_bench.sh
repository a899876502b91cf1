#!/usr/bin/env bash
# Ticks a second of one seeded run without drawing, with drawing only and
# with --video, timed over the whole process (ffmpeg's end of the file included).
# Usage: bench/video_bench.sh [TICKS] [REPEATS]   (default 2000 and 3; needs ffmpeg,
# build/velbor-sim and build/bench/velbor_video_sink, or those named by VELBOR_SIM and VELBOR_SINK)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sim="${VELBOR_SIM:-$root/build/velbor-sim}"
sink="${VELBOR_SINK:-$root/build/bench/velbor_video_sink}"
for tool in "$sim" "$sink"; do
    if [ ! -x "$tool" ]; then
        echo "video_bench: $tool is missing: build the project with its benchmarks first" >&2
        exit 2
    fi
done
ticks="${1:-2000}"
repeats="${2:-3}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Median wall time in seconds of the given command over the repeats.
median() {
    python3 -c 'import statistics, subprocess, sys, time
times = []
for _ in range(int(sys.argv[1])):
    s = time.monotonic()
    if subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("video_bench: failed: " + " ".join(sys.argv[2:]))
    times.append(time.monotonic() - s)
print(statistics.median(times))' "$repeats" "$@"
}

# NAME EVERY ARGS...: ticks a second and, for a video, the time it adds for each
# frame written, beside the time drawing takes for each tick (a frame is one tick's drawing;
# with --video only the ticks that become frames are drawn).
run() {
    local name="$1" every="$2"
    shift 2
    local s
    s=$(median "$sim" --seed 7 --ticks "$ticks" "$@")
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

echo "velbor-sim --seed 7 --ticks $ticks, median of $repeats, $(nproc) cores"
run "no drawing (--no-draw)" 0 --no-draw
nodraw=$last
run "drawing only" 0
draw=$last
# The runner's own share: frames taken and piped to a stand-in ffmpeg that moves them
# to /dev/null without reading them. One that reads them (cat) shows what a reader's own copy
# of 2 MB a frame costs: on two cores it, not the runner, sets the pace.
mkdir "$out/sink" "$out/cat"
printf '#!/bin/sh\nexec "%s"\n' "$sink" >"$out/sink/ffmpeg"
printf '#!/bin/sh\nexec cat >/dev/null\n' >"$out/cat/ffmpeg"
chmod +x "$out/sink/ffmpeg" "$out/cat/ffmpeg"
PATH="$out/sink:$PATH" run "--video, ffmpeg discarding" 2 --video "$out/n.gif"
PATH="$out/sink:$PATH" run "--video-scale 0.5, discarding" 2 --video "$out/n.gif" --video-scale 0.5
PATH="$out/cat:$PATH" run "--video, ffmpeg reading (cat)" 2 --video "$out/n.gif"
run "--video gif" 2 --video "$out/v.gif"
run "--video gif --video-scale 0.5" 2 --video "$out/h.gif" --video-scale 0.5
run "--video mp4" 2 --video "$out/v.mp4"
run "--video mp4 --video-scale 0.5" 2 --video "$out/h.mp4" --video-scale 0.5
