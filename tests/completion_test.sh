#!/usr/bin/env bash
# Shell completion of both programs, through the bash-completion library as an interactive
# shell loads it: options, settings keys, metrics, speeds and file names, each offered name
# checked against what the program takes.
# Usage: completion_test.sh COMPLETION_FILE BUILD_DIR
set -uo pipefail
completion="$1"
build="$(cd "$2" && pwd)"
library=/usr/share/bash-completion/bash_completion
[ -r "$library" ] || { echo "FAIL: $library missing (package bash-completion)" >&2; exit 1; }
# shellcheck source=/dev/null
source "$library"
# shellcheck source=/dev/null
source "$completion"
sim="$build/velbor-sim"
window="$build/velbor"
# The programs' paths as typed on a command line, a space in them escaped.
typed_sim="${sim// /\\ }"
typed_window="${window// /\\ }"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Outside a real completion compopt refuses; keep what it was asked instead.
compopt() { OPTS="$*"; }

# Completes LINE (the cursor at its end) with the function registered for its first word,
# splitting the words as readline does: at blanks not escaped by a backslash, and around runs
# of = : < >.
# Leaves the offered words, sorted, in OFFERED.
complete_line() {
    local line="$1" word="" ch i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        ch="${line:i:1}"
        if [[ $ch == "\\" ]]; then
            word+="$ch${line:i+1:1}"
            i=$((i + 1))
        elif [[ $ch == " " ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word=""
        elif [[ $ch == [=:\<\>] ]]; then
            [[ -n $word && $word != *[=:\<\>] ]] && { COMP_WORDS+=("$word"); word=""; }
            word+="$ch"
        else
            [[ $word == *[=:\<\>] ]] && { COMP_WORDS+=("$word"); word=""; }
            word+="$ch"
        fi
    done
    COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$line"
    COMP_POINT=${#line}
    COMPREPLY=()
    OPTS=""
    local function
    function=$(complete -p "$(basename "${COMP_WORDS[0]}")" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    OFFERED=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -s -d' ' -)
}

# The completion's functions are registered under the installed names; the built
# programs are reached by path, as "build/velbor-sim" typed on a command line would be.
complete -F _velbor_sim "$(basename "$sim")"
complete -F _velbor "$(basename "$window")"

# Reads lines "line | words offered, sorted" (nothing after the bar: none) and checks each.
check_table() {
    while IFS='|' read -r line expected; do
        line="${line//SIM/$typed_sim}"
        line="${line//WINDOW/$typed_window}"
        complete_line "$line"
        [[ $OFFERED == "$expected" ]] || fail "'$line' offered '$OFFERED', not '$expected'"
    done
}

check_table <<'EOF'
SIM --se|--seed --sensitivity --set
SIM --vid|--video --video-every --video-scale
SIM --list|--list-keys --list-metrics --list-settings
SIM --set num_t|num_tolvek=
SIM --set=num_vet|num_vet_v_velbor= num_vetvicek=
SIM --vary positon|positon_ant_hill_x= positon_ant_hill_y=
SIM --set num_tolvek=|
SIM --until hill|hill_size hill_woods
SIM --until eggs_l|eggs_lying
SIM --ticks |
SIM --seed 7 --jobs |
WINDOW --s|--seed --set --speed --start
WINDOW --speed f|fast
WINDOW --set roz|roz_velbor=
WINDOW --seed |
EOF

# A key comes with its "=" and no space after it.
complete_line "$typed_sim --set num_t"
[[ $OPTS == *nospace* ]] || fail "--set KEY offered with a space after it"

# Every name offered is one the program takes, and nothing it takes is missing.
complete_line "$typed_sim --set "
keys="$OFFERED"
[[ $(wc -w <<<"$keys") -eq 7 ]] || fail "--set offered '$keys', not the seven keys"
for key in $keys; do
    "$sim" --set "${key}1" --help >/dev/null 2>&1 || fail "velbor-sim refuses --set ${key}1"
    "$window" --set "${key}1" --help >/dev/null 2>&1 || fail "velbor refuses --set ${key}1"
done
complete_line "$typed_sim --vary "
[[ $OFFERED == "$keys" ]] || fail "--vary offered '$OFFERED', not the keys of --set"
complete_line "$typed_window --set "
[[ $OFFERED == "$keys" ]] || fail "velbor --set offered '$OFFERED', not '$keys'"
complete_line "$typed_sim --until "
[[ $(wc -w <<<"$OFFERED") -eq 8 ]] || fail "--until offered '$OFFERED', not the eight metrics"
for metric in $OFFERED; do
    "$sim" --seed 1 --until "$metric>=0" --summary /dev/null --help >/dev/null 2>&1 ||
        fail "velbor-sim refuses --until $metric>=0"
done
complete_line "$typed_window --speed "
[[ $(wc -w <<<"$OFFERED") -eq 5 ]] || fail "--speed offered '$OFFERED', not the five speeds"
for speed in $OFFERED; do
    "$window" --speed "$speed" --help >/dev/null 2>&1 || fail "velbor refuses --speed $speed"
done
# Every option --help names, and only those.
complete_line "$typed_sim --"
help=$("$sim" --help | grep -o -- '^  \(-h, \)\?--[a-z-]*' | sed 's/.* //' | sort | paste -s -d' ' -)
[[ $OFFERED == "$help" ]] || fail "velbor-sim -- offered '$OFFERED', not '$help'"

# File names where a path is expected, narrowed to the kind of file the option reads or
# writes; folders are always offered.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/runs"
touch "$work/my.ini" "$work/a.csv" "$work/b.csv" "$work/field.png" "$work/run.gif" \
    "$work/run.mp4" "$work/notes.txt" "$work/chart.svg"
cd "$work" || exit 1
check_table <<'EOF'
SIM --ini |my.ini runs
WINDOW --ini |my.ini runs
SIM --csv |a.csv b.csv runs
SIM --summary a|a.csv
SIM --png |field.png runs
SIM --plot |chart.svg field.png runs
SIM --band m|minmax
SIM --survival-band l|loglog
SIM --survival-by num_e|num_eggs
SIM --survival-times |a.csv b.csv runs
SIM --video |run.gif run.mp4 runs
SIM --trace n|notes.txt
SIM --merge a.csv |a.csv b.csv runs
SIM --seed 1 |
EOF

[ "$failures" -eq 0 ] || exit 1
echo "completion: every case offered what the programs take"
