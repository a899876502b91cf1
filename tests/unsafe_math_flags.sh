#!/usr/bin/env bash
# The core does not build with an option that lets the compiler change its arithmetic, and
# says which in one line; it builds with every option that keeps it.
# Usage: unsafe_math_flags.sh CXX SOURCE_ROOT
set -euo pipefail
cxx="$1" root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
# flags|what the one error line must name ("" when the build must succeed)
cases=(
    "-O2|"
    "-O0|"
    "-O2 -fno-math-errno|"
    "-O2 -ffast-math|-ffast-math"
    "-Ofast|-ffast-math"
    "-O2 -funsafe-math-optimizations|-funsafe-math-optimizations"
    "-O2 -fassociative-math -fno-signed-zeros -fno-trapping-math|-fassociative-math"
    "-O2 -ffinite-math-only|-ffinite-math-only"
    "-O2 -fno-signed-zeros|-fno-signed-zeros"
    "-O2 -freciprocal-math|-freciprocal-math"
)
[ "$(uname -m)" = x86_64 ] && cases+=("-O3 -march=x86-64-v3|")
for entry in "${cases[@]}"; do
    flags="${entry%%|*}" names="${entry#*|}"
    # shellcheck disable=SC2086
    if "$cxx" -std=c++20 $flags -I"$root" -c "$root/world/arithmetic_guard.cpp" -o "$work/guard.o" \
        2>"$work/errors.txt"; then
        [ -z "$names" ] && continue
        echo "$flags: built, but changes runs"
        status=1
    elif [ -z "$names" ]; then
        echo "$flags: did not build: $(head -1 "$work/errors.txt")"
        status=1
    elif ! grep -E "error" "$work/errors.txt" | head -1 | grep -qF -- "$names"; then
        echo "$flags: the first error does not name $names: $(grep -m1 error "$work/errors.txt")"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "${#cases[@]} option sets: each built or was refused as it should"
exit "$status"
