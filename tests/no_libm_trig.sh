#!/usr/bin/env bash
# Fails when the runner or the core library contains an x87 transcendental
# instruction or calls the C library's sine, cosine, tangent or arctangent:
# their last bits differ between machines, so runs would too.
set -euo pipefail
found=0
for f in "$@"; do
    code="$(objdump -d --no-show-raw-insn "$f")" || { echo "$f: cannot be read"; exit 1; }
    symbols="$(nm "$f" 2>/dev/null)" || { echo "$f: no symbols to read"; exit 1; }
    if grep -E '[[:space:]](fsin|fcos|fsincos|fptan|fpatan|f2xm1|fyl2x|fyl2xp1)([[:space:]]|$)' <<<"$code"; then
        echo "$f: x87 transcendental instruction"
        found=1
    fi
    if grep -E ' U (__)?(sin|cos|tan|sincos|atan|atan2|asin|acos)(f|l|f32|f64|f64x|f128)?(_finite)?(@.*)?$' <<<"$symbols"; then
        echo "$f: calls the C library's trigonometry"
        found=1
    fi
done
[ "$found" -eq 0 ] && echo "no x87 transcendental instruction, no C library trigonometry in: $*"
exit "$found"
