#!/usr/bin/env bash
# Installs the browser tests' Node modules (playwright-core, pinned by tests/web/package-lock.json)
# into BUILD_DIR/node with npm ci; nothing is done when the installed ones match the lock.
#
# usage: scripts/web_test_modules.sh BUILD_DIR
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $(basename "$0") BUILD_DIR" >&2
    exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1/node"
dir="$(cd "$1/node" && pwd)"
# npm comes with Node.js from some sources and as Debian's package npm with Debian's nodejs.
if ! command -v npm >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null ||
            { echo "$(basename "$0"): apt-get install npm failed" >&2; exit 1; }
    else
        echo "$(basename "$0"): npm is missing; install it as root with: apt-get install npm" >&2
        exit 1
    fi
fi
if cmp -s "$root/tests/web/package-lock.json" "$dir/package-lock.json" &&
    cmp -s "$root/tests/web/package-lock.json" "$dir/node_modules/.package-lock.json.installed"; then
    exit 0
fi
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$dir/"
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "$(basename "$0"): npm ci failed in $dir" >&2; exit 1; }
cp "$dir/package-lock.json" "$dir/node_modules/.package-lock.json.installed"
