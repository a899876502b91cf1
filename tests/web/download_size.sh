#!/usr/bin/env bash
# The page's download, each file as a browser fetches it and gzip-compressed as a server may send
# it; fails when the compressed whole reaches 2 MB.
# usage: download_size.sh WEB_DIR
set -euo pipefail
dir="$1"
total=0 packed=0
for f in index.html style.css app.js icon.png velbor.js velbor.wasm; do
    [ -f "$dir/$f" ] || { echo "FAIL: $dir/$f is missing" >&2; exit 1; }
    size="$(stat -c %s "$dir/$f")"
    gz="$(gzip -9c "$dir/$f" | wc -c)"
    printf '%-12s %8d bytes, %8d compressed\n' "$f" "$size" "$gz"
    total=$((total + size)) packed=$((packed + gz))
done
printf '%-12s %8d bytes, %8d compressed\n' all "$total" "$packed"
[ "$packed" -lt $((2 * 1024 * 1024)) ] || { echo "FAIL: $packed bytes compressed, 2 MB or more" >&2; exit 1; }
