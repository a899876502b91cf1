#!/usr/bin/env bash
# A one-node Slurm cluster on this machine's loopback address for its cores and
# memory, run by Debian's slurm-wlm and munge (scripts/setup.sh installs them) as
# the user who starts it: root, or an ordinary user whose jobs then all run as that
# user. Everything it writes stays in DIR: configuration, state, spool, logs, PID
# files, munge key and socket. Clients find it through SLURM_CONF=DIR/slurm.conf.
#
# The daemons listen on the address the machine's name resolves to, which must be a
# loopback address: 127.0.0.1, or Debian's 127.0.1.1 for the name in /etc/hosts.
#
# Usage: scripts/local_slurm.sh start|stop|status DIR
#   start   starts the daemons (nothing if they already run) and waits until the
#           node takes jobs; fails after VELBOR_SLURM_TIMEOUT seconds (30) with
#           the daemons' last log lines; a daemon that did not start is named with
#           its own error line
#   stop    cancels the cluster's jobs, then ends the daemons it started, found
#           by their PID files, each only if that PID still runs that program
#           with this DIR
#   status  exit 0 when all three daemons run
set -euo pipefail

usage() {
    echo "usage: $0 start|stop|status DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
action="$1"
[[ "$action" =~ ^(start|stop|status)$ ]] || usage
[ "$action" != start ] || mkdir -p "$2"
if [ ! -d "$2" ]; then
    [ "$action" = stop ] && { echo "local_slurm: no cluster in $2"; exit 0; }
    exit 1
fi
dir="$(cd "$2" && pwd)"
# The daemons live in /usr/sbin, which an ordinary user's PATH may lack.
PATH="$PATH:/usr/sbin:/sbin"
conf="$dir/slurm.conf"
timeout="${VELBOR_SLURM_TIMEOUT:-30}"
export SLURM_CONF="$conf"

say() { echo "local_slurm: $*"; }
fail() {
    echo "local_slurm: $*" >&2
    exit 1
}

# The daemons in the order they start: program, PID file, and the argument that
# makes it this cluster's.
daemons=(munged "$dir/munge/munged.pid" "--pid-file=$dir/munge/munged.pid"
    slurmctld "$dir/slurmctld.pid" "$conf"
    slurmd "$dir/slurmd.pid" "$conf")

# The PID of daemon $1 (an index into daemons) when its PID file names a process
# that runs that program with that argument: a PID file outlives its daemon, and
# the PID may have been given to another process since.
our_pid() {
    local program="${daemons[$1]}" file="${daemons[$1 + 1]}" argument="${daemons[$1 + 2]}"
    local pid exe want
    pid="$(cat "$file" 2>/dev/null)" || return 1
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    exe="$(readlink "/proc/$pid/exe" 2>/dev/null)" || return 1
    want="$(readlink -f "$(command -v "$program")")" || return 1
    [ "${exe% (deleted)}" = "$want" ] || return 1
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "$argument" || return 1
    echo "$pid"
}

running() {
    local i
    for ((i = 0; i < ${#daemons[@]}; i += 3)); do
        our_pid "$i" >/dev/null || return 1
    done
}

# Says why ($1, then the details $2), ends what was started, shows the logs, exits 1.
fail_stopping() {
    echo "local_slurm: $1" >&2
    [ -z "${2:-}" ] || echo "$2" >&2
    stop_daemons
    log_tails
    exit 1
}

log_tails() {
    local f
    for f in "$dir/log/slurmctld.log" "$dir/log/slurmd.log" "$dir/munge/munged.log"; do
        [ -f "$f" ] || continue
        echo "--- last lines of $f"
        tail -n 15 "$f"
    done >&2
}

# The loopback address the daemons listen on: they bind to the address of this
# machine's name, not to the one slurm.conf gives.
loopback_address() {
    local host address
    host="$(hostname)"
    address="$(getent ahostsv4 "$host" | awk 'NR == 1 { print $1 }')"
    [ -n "$address" ] ||
        fail "this machine's name $host resolves to no IPv4 address, which the daemons need: add the line '127.0.1.1 $host' to /etc/hosts, as Debian's installer does"
    [[ "$address" == 127.* ]] ||
        fail "this machine's name $host resolves to $address, not a loopback address (127.0.0.0/8): the daemons would listen on the network"
    echo "$address"
}

# Two free TCP ports next to each other on address $1, from Slurm's usual 6817 on;
# another cluster on this machine (an earlier run left behind) keeps its own.
free_ports() {
    python3 - "$1" <<'EOF'
import socket
import sys
for port in range(6817, 7817, 2):
    taken = False
    socks = []
    for p in (port, port + 1):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # as the daemons bind
        socks.append(s)
        try:
            s.bind((sys.argv[1], p))
        except OSError:
            taken = True
    for s in socks:
        s.close()
    if not taken:
        print(port, port + 1)
        break
EOF
}

write_conf() {
    local host node ports address user
    host="$(hostname -s)"
    address="$(loopback_address)"
    user="$(id -un)"
    # The node line slurmd itself measures (CPUs, sockets, cores, threads, memory).
    node="$(slurmd -C | sed -n 's/^NodeName=[^ ]* //p')"
    [ -n "$node" ] || fail "slurmd -C did not describe this machine"
    ports="$(free_ports "$address")"
    [ -n "$ports" ] || fail "no two free ports from 6817 to 7817 on $address"
    # Paths are quoted: DIR may hold spaces.
    cat >"$conf.tmp" <<EOF
# Written by scripts/local_slurm.sh: a one-node cluster on $address, run by $user.
ClusterName=velbor
SlurmctldHost=$host($address)
SlurmctldPort=${ports% *}
SlurmdPort=${ports#* }
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
AuthType=auth/munge
CredType=cred/munge
AuthInfo="socket=$dir/munge/munge.socket"
SlurmUser=$user
SlurmdUser=$user
StateSaveLocation="$dir/state"
SlurmdSpoolDir="$dir/spool"
SlurmctldPidFile="$dir/slurmctld.pid"
SlurmdPidFile="$dir/slurmd.pid"
SlurmctldLogFile="$dir/log/slurmctld.log"
SlurmdLogFile="$dir/log/slurmd.log"
# No cgroups and no accounting: processes are tracked by parent.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
# Tasks share the node core by core.
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
# A job asking for more than the node has is refused at once instead of waiting for ever.
EnforcePartLimits=ALL
MpiDefault=none
ReturnToService=2
KillWait=5
MinJobAge=600
MailProg=/bin/true
NodeName=$host NodeAddr=$address $node State=UNKNOWN
PartitionName=local Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
    mv "$conf.tmp" "$conf"
}

start() {
    local was=""
    if running; then
        was="already running, "
    else
        launch
    fi
    wait_ready "$was"
}

# Each log's length in lines when this start began, so that a daemon's error line
# is one this start wrote.
declare -A log_start=()
mark_logs() {
    local f
    for f in "$dir/log/start.log" "$dir/munge/munged.log" "$dir/log/slurmctld.log" "$dir/log/slurmd.log"; do
        log_start[$f]="$(wc -l 2>/dev/null <"$f" || echo 0)"
    done
}

# The first line reporting an error that file $1 got since this start, Slurm's notes
# that are no fault here left out (no PMIx library; no saved state yet).
error_line() {
    [ -f "$1" ] || return 0
    tail -n +"$((${log_start[$1]:-0} + 1))" "$1" | grep -aiE 'error|fatal' |
        grep -aviE 'pmix|MPI: |state (save )?file|Trying backup state' | head -n 1
}

# The log file of daemon $1.
daemon_log() {
    case "$1" in
    munged) echo "$dir/munge/munged.log" ;;
    *) echo "$dir/log/$1.log" ;;
    esac
}

# Starts daemon $1 with the command after it; one that exits at once (a bad
# configuration, say) is named with its own error line.
start_daemon() {
    local name="$1" why
    shift
    "$@" </dev/null >>"$dir/log/start.log" 2>&1 && return 0
    why="$(error_line "$dir/log/start.log")"
    [ -n "$why" ] || why="$(error_line "$(daemon_log "$name")")"
    fail_stopping "$name did not start${why:+: $why}"
}

launch() {
    local program
    for program in munged mungekey slurmctld slurmd sinfo python3 getent; do
        command -v "$program" >/dev/null ||
            fail "$program not found: install slurm-wlm and munge (scripts/setup.sh does)"
    done
    # Some of the three may be left from a cluster that broke; end them first.
    stop_daemons
    mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
    mark_logs
    chmod 755 "$dir/munge"
    [ -s "$dir/munge/munge.key" ] || mungekey --create --keyfile="$dir/munge/munge.key"
    chmod 600 "$dir/munge/munge.key"
    write_conf
    # --force: munged wants every folder above its socket open to all, which a
    # private DIR is not; only this cluster's daemons and clients use the socket.
    start_daemon munged munged --force --socket="$dir/munge/munge.socket" \
        --key-file="$dir/munge/munge.key" --pid-file="$dir/munge/munged.pid" \
        --log-file="$dir/munge/munged.log" --seed-file="$dir/munge/munged.seed"
    # -c: jobs of an earlier cluster in DIR are not taken up again.
    start_daemon slurmctld slurmctld -c -f "$conf"
    start_daemon slurmd slurmd -f "$conf"
}

# Waits until the node takes jobs; $1 is put before the line that says so.
wait_ready() {
    local i why deadline=$((SECONDS + timeout))
    while :; do
        # Ready: the node answers and is idle, without the * of a node not responding.
        if running && [[ "$(sinfo -h -N -o %T 2>/dev/null)" =~ ^(idle|mixed|allocated)$ ]]; then
            say "${1}ready in $dir: export SLURM_CONF=$conf"
            return 0
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            local state=""
            for ((i = 0; i < ${#daemons[@]}; i += 3)); do
                our_pid "$i" >/dev/null && continue
                why="$(error_line "$(daemon_log "${daemons[i]}")")"
                state+="${daemons[i]} is not running${why:+ ($why)}; "
            done
            fail_stopping "the cluster in $dir was not ready after $timeout s" \
                "${state}the node's state: $(sinfo -h -N -o %T 2>&1)"
        fi
        sleep 0.2
    done
}

# Ends each daemon that its PID file shows to be this cluster's, last started first.
stop_daemons() {
    local i pid end
    for ((i = ${#daemons[@]} - 3; i >= 0; i -= 3)); do
        if ! pid="$(our_pid "$i")"; then
            rm -f "${daemons[i + 1]}"
            continue
        fi
        kill -TERM "$pid" 2>/dev/null || true
        end=$((SECONDS + 10))
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "local_slurm: ${daemons[i]} (PID $pid) did not end on SIGTERM; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
        rm -f "${daemons[i + 1]}"
    done
}

stop() {
    local jobs end
    if ! our_pid 0 >/dev/null && ! our_pid 3 >/dev/null && ! our_pid 6 >/dev/null; then
        say "no cluster running in $dir"
        return 0
    fi
    # Jobs first, so that no job step outlives its slurmd.
    if our_pid 3 >/dev/null &&
        jobs="$(squeue -h -o %A 2>/dev/null)" && [ -n "$jobs" ]; then
        # shellcheck disable=SC2086
        scancel $jobs 2>/dev/null || true
        end=$((SECONDS + timeout))
        while [ -n "$(squeue -h -o %A 2>/dev/null)" ] && [ "$SECONDS" -lt "$end" ]; do
            sleep 0.2
        done
        [ -z "$(squeue -h -o %A 2>/dev/null)" ] ||
            echo "local_slurm: jobs still there after $timeout s: $(squeue -h -o '%i %T' | tr '\n' ' ')" >&2
    fi
    stop_daemons
    say "stopped the cluster in $dir"
}

case "$action" in
start) start ;;
stop) stop ;;
status) running ;;
esac
