#!/bin/sh
# Writes the manual page of one of the programs with help2man: the options from the
# program's --help, the version from --version, the settings keys (and metrics) it lists,
# and the hand-written sections of the .h2m files.
# Usage: man_page.sh HELP2MAN PROGRAM OUTPUT H2M_FILE...
set -eu

if [ -n "${VELBOR_MAN_PROGRAM:-}" ]; then
    # help2man runs this script in place of the program. It reads a synopsis only from
    # "Usage:" and "  or:" lines, and the settings file --help names is this machine's.
    text="$("$VELBOR_MAN_PROGRAM" "$@")"
    printf '%s\n' "$text" | sed -e 's/^usage: /Usage: /' -e 's/^       \(velbor[-a-z]*\) /  or: \1 /' \
        -e '/^Settings file: /{N;d;}'
    exit 0
fi

help2man="$1" program="$2" output="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Without a session's runtime folder the programs make one in /tmp, which would outlive the build.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

# A list as roff: an indented paragraph of bold names separated by commas, unhyphenated
# and not stretched to the margin.
names() {
    echo ".IP"
    echo ".na"
    sed -e 's/^/\\fB\\%/' -e 's/$/\\fR/' | paste -s -d, - | sed -e 's/,/, /g' -e 's/$/./'
    echo ".ad"
}
keys="$("$program" --list-keys)"
{
    cat <<'END'
[SETTINGS]
The keys of the settings file and of the options that set them, in any case
(\fB\-\-list\-keys\fR prints them):
END
    printf '%s\n' "$keys" | names
    if metrics="$("$program" --list-metrics 2>/dev/null)"; then
        cat <<'END'
[METRICS]
The figures \fB\-\-until\fR compares and the tables hold
(\fB\-\-list\-metrics\fR prints them):
END
        printf '%s\n' "$metrics" | names
    fi
} >"$work/lists.h2m"

count=$#
for h2m in "$@"; do
    set -- "$@" "--include=$h2m"
done
shift "$count"
# help2man hands the program's path to a shell unquoted, so it gets a relative one, which
# holds no space whatever folder the build is in.
ln -s "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")" "$work/$(basename "$0")"
(cd "$work" && VELBOR_MAN_PROGRAM="$program" "$help2man" --no-info --section=1 \
    --manual="User Commands" --include="$work/lists.h2m" "$@" --output="$work/page.1" \
    "./$(basename "$0")")
mv "$work/page.1" "$output"
