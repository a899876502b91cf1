#!/usr/bin/env bash
# README's cluster recipes on a real one-node Slurm cluster (scripts/local_slurm.sh):
# the per-seed array against direct runs of each seed, the sharded experiment merged
# against the unsplit one, and the faults: a task cancelled part-way and resubmitted
# with --resume, the same part written by two tasks at once, a part missing at merge.
# The commands are taken from README.md as written; only the sizes named below are
# set smaller, and C, the cores a task asks for, is set as a user of this machine would.
# Runs as root or as an ordinary user; where the cluster does not start for an ordinary
# user, one line says so and the test exits 77, not run.
# Usage: slurm_test.sh SOURCE_DIR PROGRAM_DIR WORK_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
program_dir="$(cd "$2" && pwd)"
work="$3"
slurm="$source_dir/scripts/local_slurm.sh"
# Each wait gives up at this time; all of them together within ctest's 900 s.
deadline=$((SECONDS + ${VELBOR_SLURM_TEST_BUDGET:-780}))
cores="$(nproc)"

phase_start=$SECONDS
phase() {
    echo "[$((SECONDS - phase_start)) s] $*"
}

# A failure says what went wrong, then what the cluster shows, and exits 1.
diagnose() {
    echo "--- squeue" >&2
    squeue -o '%i %T %r %C %N' >&2 2>&1 || true
    echo "--- scontrol show job" >&2
    scontrol -o show job >&2 2>&1 || true
    local f
    for f in "$cluster/log/slurmctld.log" "$cluster/log/slurmd.log"; do
        [ -f "$f" ] && { echo "--- last lines of $f" >&2; tail -n 20 "$f" >&2; }
    done
    for f in "$work"/*/slurm-*.out; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
    done
    return 0
}
fail() {
    echo "FAIL: $*" >&2
    diagnose
    exit 1
}

# A stopped and removed cluster whatever happens (its logs kept in WORK_DIR/cluster-logs
# after a failure), and one left by an earlier run that was killed ended before this one
# starts. The cluster's folder is short, since munge's socket path must fit in 108 bytes:
# in the temporary folder when its path is short, else in /tmp; WORK_DIR/cluster says where.
cleanup() {
    local status=$?
    [ -z "${stranger:-}" ] || kill "$stranger" 2>/dev/null || true
    "$slurm" stop "$cluster" >/dev/null || status=1
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -d "$cluster/log" ]; then
        mkdir -p "$work/cluster-logs"
        cp "$cluster"/log/*.log "$cluster"/munge/*.log "$work/cluster-logs/" 2>/dev/null || true
        echo "the cluster's logs: $work/cluster-logs" >&2
    fi
    rm -rf "$cluster" "$work/cluster"
    exit "$status"
}
if [ -f "$work/cluster" ]; then
    old="$(cat "$work/cluster")"
    if [[ "$(basename "$old")" == velbor-slurm.* ]] && [ -d "$old" ]; then
        "$slurm" stop "$old" && rm -rf "$old"
    fi
fi
rm -rf "$work"
mkdir -p "$work"
base="${TMPDIR:-/tmp}"
[ "${#base}" -le 60 ] && [ -d "$base" ] || base=/tmp
cluster="$(mktemp -d "$base/velbor-slurm.XXXXXX")"
echo "$cluster" >"$work/cluster"
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! out="$(VELBOR_SLURM_TIMEOUT=60 "$slurm" start "$cluster" 2>&1)"; then
    # Root runs every daemon anywhere; an ordinary user may meet a machine where Slurm
    # does not run as that user, and is told so in one line.
    if [ "$(id -u)" -ne 0 ]; then
        echo "slurm_recipes: not run: the one-node cluster does not start as $(id -un): $(head -n 1 <<<"$out")"
        exit 77
    fi
    printf '%s\n' "$out" >&2
    fail "the cluster did not start"
fi
phase "started the cluster: $out"
export SLURM_CONF="$cluster/slurm.conf"
phase "cluster ready; node: $(sinfo -h -N -o '%N %c cores %m MB %T')"
# Started twice: the daemons that run are kept.
pids="$(cat "$cluster/slurmctld.pid" "$cluster/slurmd.pid" "$cluster/munge/munged.pid")"
out="$("$slurm" start "$cluster")" || fail "a second start failed: $out"
[[ "$out" == *"already running"* ]] || fail "a second start did not find the cluster running: $out"
[ "$(cat "$cluster/slurmctld.pid" "$cluster/slurmd.pid" "$cluster/munge/munged.pid")" = "$pids" ] ||
    fail "a second start replaced the daemons"

# The fenced sh block of docs/cluster.md that holds the text $1: exactly one.
readme_block() {
    local found
    found="$(awk -v text="$1" '
        /^```sh$/ { inside = 1; block = ""; next }
        /^```$/ { if (inside && index(block, text)) { printf "%s", block; n++ } inside = 0; next }
        inside { block = block $0 "\n" }
        END { if (n != 1) exit 1 }' "$source_dir/docs/cluster.md")" ||
        fail "docs/cluster.md has no single sh block holding '$1'"
    printf '%s\n' "$found"
}

# $1 with $2 replaced by $3, where $2 occurs exactly once.
replace_once() {
    local text="$1" from="$2" to="$3" rest
    rest="${text#*"$from"}"
    [ "$rest" != "$text" ] && [ "${rest#*"$from"}" = "$rest" ] ||
        fail "README's recipe no longer holds '$from' once:"$'\n'"$text"
    printf '%s' "${text%%"$from"*}$to$rest"
}

# Runs shell text in folder $1 and prints the job ID of each sbatch in it.
submit() {
    local folder="$1" text="$2" out
    out="$(cd "$folder" && bash -euc "$text" 2>&1)" || fail "in $folder:"$'\n'"$text"$'\n'"said: $out"
    sed -n 's/^Submitted batch job \([0-9]*\)$/\1/p' <<<"$out"
}

# A Slurm client command's output; a controller busy under load gets 30 s to answer.
ask() {
    local out give_up=$((SECONDS + 30))
    until out="$("$@" 2>&1)"; do
        [ "$SECONDS" -lt "$give_up" ] || fail "$* kept failing: $out"
        sleep 1
    done
    printf '%s\n' "$out"
}

# Waits until no task of job $1 is in the queue.
wait_gone() {
    local job="$1" ids
    while :; do
        ids="$(ask squeue -h -o %F)"
        grep -qx "$job" <<<"$ids" || return 0
        [ "$SECONDS" -lt "$deadline" ] || fail "job $job still queued or running at the time limit"
        sleep 0.2
    done
}

# Each task of job $1 as "TASK STATE EXIT OUTPUT", one a line; the output's path, which may
# hold spaces, runs up to the next field (Power=).
tasks() {
    ask scontrol -o show job "$1" | awk '{
        for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = substr($i, length(kv[1]) + 2) }
        out = $0
        sub(/.* StdOut=/, "", out)
        sub(/ Power=.*/, "", out)
        print v["ArrayTaskId"], v["JobState"], v["ExitCode"], out }' | sort -n
}

# Fails unless every task of job $1 completed with exit 0, showing each other one's output.
expect_all_done() {
    local job="$1" what="$2" task state code out bad=""
    while read -r task state code out; do
        if [ "$state" != COMPLETED ] || [ "$code" != 0:0 ]; then
            bad+=$'\n'"task $task: $state, exit $code; its output ($out):"$'\n'"$(cat "$out" 2>&1)"
        fi
    done < <(tasks "$job")
    [ -z "$bad" ] || fail "$what (job $job):$bad"
}

same_files() {
    local a="$1" b="$2" f
    shift 2
    for f in "$@"; do
        [ -f "$a/$f" ] || fail "$a/$f was not written"
        cmp "$a/$f" "$b/$f" || fail "$a/$f differs from $b/$f"
    done
}

shards="$(readme_block 'sbatch --array=1-3')"
shards_submit="$(sed '/^# when/,$d' <<<"$shards")"
merge_line="$(grep -A1 '^# when' <<<"$shards" | tail -n 1)"
[[ "$merge_line" == "build/velbor-sim --merge "* ]] || fail "no merge line after '# when' in README"
resume="$(readme_block 'sbatch --array=2 ')"

folder() {
    mkdir -p "$work/$1"
    ln -sfn "$program_dir" "$work/$1/build"
    echo "$work/$1"
}

# --- One task per seed, six seeds of 2000 ticks instead of README's 100 of 20000.
phase "per-seed array"
seeds="$(folder seeds)"
recipe="$(readme_block 'sbatch --array=0-99')"
recipe="$(replace_once "$recipe" "--array=0-99" "--array=0-5")"
recipe="$(replace_once "$recipe" "--ticks 20000" "--ticks 2000")"
job="$(submit "$seeds" "$recipe")"
[ -n "$job" ] || fail "the per-seed recipe submitted no job"
mkdir -p "$seeds/direct"
for s in 0 1 2 3 4 5; do
    "$seeds/build/velbor-sim" --ticks 2000 --no-draw --seed "$s" --csv "$seeds/direct/$s.csv" >/dev/null ||
        fail "the direct run of seed $s failed"
done
wait_gone "$job"
expect_all_done "$job" "the per-seed array"
for s in 0 1 2 3 4 5; do
    same_files "$seeds/runs" "$seeds/direct" "$s.csv"
done
phase "per-seed array: 6 tasks equal their direct runs"

# --- The experiment in three shards, each task on all of this machine's cores.
phase "sharded experiment, C=$cores"
split="$(folder shards)"
export E="--seed 1000 --ticks 300 --vary num_tolvek=30,60,90 --repetitions 4 --every 100"
recipe="$(replace_once "$shards_submit" "C=16" "C=$cores")"
job="$(submit "$split" "$recipe")"
[ -n "$job" ] || fail "the sharded recipe submitted no job"
mkdir -p "$split/direct"
# shellcheck disable=SC2086 # E is words, as in README
(cd "$split/direct" && ../build/velbor-sim $E --table runs.csv --stats stats.csv --plot chart.png >/dev/null) ||
    fail "the unsplit experiment failed"
wait_gone "$job"
expect_all_done "$job" "the sharded array"
(cd "$split" && bash -euc "$merge_line" >/dev/null) || fail "README's merge failed"
same_files "$split" "$split/direct" runs.csv stats.csv chart.png
phase "sharded experiment: the merge equals the unsplit run"

# A part missing at merge is named, and the merged files stay as they were.
mkdir "$split/away"
mv "$split/part3.csv" "$split/part3.csv.journal" "$split/away/"
if out="$(cd "$split" && bash -euc "$merge_line" 2>&1)"; then
    fail "the merge went on without part3.csv: $out"
fi
[[ "$out" == *"part part3.csv is missing"* ]] || fail "the refused merge does not name part3.csv: $out"
same_files "$split" "$split/direct" runs.csv stats.csv chart.png
phase "merge without part3.csv refused: $out"

# --- Faults: one task per core, so that two tasks run at once.
phase "sharded experiment, C=1: task 2 cancelled part-way"
faults="$(folder faults)"
export E="--seed 2000 --ticks 20000 --vary num_tolvek=30,60 --repetitions 18 --every 5000"
owned=12 # runs of shard 2: 36 runs in 3 shards
recipe="$(replace_once "$shards_submit" "C=16" "C=1")"
job="$(submit "$faults" "$recipe")"
[ -n "$job" ] || fail "the sharded recipe submitted no job"
journal="$faults/part2.csv.journal"
# A journal is five header lines, then one line per finished run.
until [ -f "$journal" ] && [ "$(wc -l <"$journal")" -ge 6 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "task 2 finished no run by the time limit"
    # Ended only when the controller says so: the queue can miss a task for a moment
    # while the controller splits it off its array.
    read -r _ state _ _ < <(tasks "$job" | awk '$1 == 2') || state=PENDING
    if [[ "$state" != PENDING && "$state" != RUNNING && "$state" != CONFIGURING ]]; then
        [ -f "$journal" ] && [ "$(wc -l <"$journal")" -ge 6 ] && break
        fail "task 2 ended ($state) before its first run was journalled"
    fi
    sleep 0.05
done
ask scancel "${job}_2" >/dev/null
mkdir -p "$faults/direct"
# shellcheck disable=SC2086
(cd "$faults/direct" && ../build/velbor-sim $E --table runs.csv --stats stats.csv --plot chart.png >/dev/null) ||
    fail "the unsplit experiment failed"
wait_gone "$job"
read -r _ state _ out < <(tasks "$job" | awk '$1 == 2') || fail "no task 2 in job $job"
[ "$state" = CANCELLED ] || fail "task 2 is $state, not CANCELLED"
kept=$(($(wc -l <"$journal") - 5))
[ "$kept" -lt "$owned" ] || fail "task 2 finished all its $owned runs before it was cancelled"
[ ! -e "$faults/part2.csv" ] || fail "the cancelled task 2 wrote part2.csv"
grep -q "run the same command with --resume" "$out" || fail "task 2's output does not say to resume: $(cat "$out")"
for t in 1 3; do
    read -r _ state code _ < <(tasks "$job" | awk -v t=$t '$1 == t') || fail "no task $t in job $job"
    [ "$state $code" = "COMPLETED 0:0" ] || fail "task $t is $state with exit $code"
done
if out="$(cd "$faults" && bash -euc "$merge_line" 2>&1)"; then
    fail "the merge went on with shard 2 unfinished: $out"
fi
[[ "$out" == *"part2.csv.journal (shard 2/3) lacks it"* ]] ||
    fail "the refused merge does not name shard 2: $out"
phase "task 2 cancelled after $kept of $owned runs; merge refused: $out"

# The same part written by two tasks at once: README's resubmission, twice, held
# until both are queued and then let go together.
phase "task 2 resubmitted twice at once"
jobs=()
for _ in 1 2; do
    j="$(SBATCH_HOLD=1 C=1 submit "$faults" "$resume")"
    jobs+=("$j")
done
[ -n "${jobs[0]}" ] && [ -n "${jobs[1]}" ] || fail "the resume recipe submitted no job"
ask scontrol release "${jobs[0]},${jobs[1]}" >/dev/null
wait_gone "${jobs[0]}"
wait_gone "${jobs[1]}"
done_count=0
refused=""
for j in "${jobs[@]}"; do
    read -r task state code out < <(tasks "$j") || fail "no task in job $j"
    [ "$task" = 2 ] || fail "job $j ran task $task, not 2"
    case "$state $code" in
    "COMPLETED 0:0") done_count=$((done_count + 1)) ;;
    "FAILED 2:0") refused="$(cat "$out")" ;;
    *) fail "resubmitted task 2 (job $j) is $state with exit $code: $(cat "$out")" ;;
    esac
done
[ "$done_count" -eq 1 ] ||
    fail "$done_count of the two resubmitted tasks ran to the end (the second started after the first finished?)"
[[ "$refused" == *"journal part2.csv.journal is being written by another process"* ]] ||
    fail "the refused task says: $refused"
(cd "$faults" && bash -euc "$merge_line" >/dev/null) || fail "README's merge failed after the resume"
same_files "$faults" "$faults/direct" runs.csv stats.csv chart.png
phase "one resubmission resumed, the other refused: $refused"
phase "the merge equals the unsplit run"

# Stopped, and stopped again with PID files that now name other processes (PIDs are
# reused): those are left alone.
"$slurm" stop "$cluster" >/dev/null || fail "stopping the cluster failed"
! "$slurm" status "$cluster" || fail "the cluster still runs after stop"
sleep 300 >/dev/null 2>&1 &
stranger=$!
for f in slurmctld.pid slurmd.pid munge/munged.pid; do
    echo "$stranger" >"$cluster/$f"
done
out="$("$slurm" stop "$cluster")" || fail "stop with stale PID files failed: $out"
kill -0 "$stranger" 2>/dev/null || fail "stop ended PID $stranger, which is no daemon of the cluster"
phase "stopped; a second stop left PID $stranger, named by stale PID files, alone: $out"
kill "$stranger"
stranger=""
