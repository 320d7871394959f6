#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for the bricked-bake tests and for
# trying the batch recipes by hand: munged, slurmctld and slurmd with a
# minimal configuration (no systemd, no cgroups; run as root).
#
#   scripts/slurm-one-node.sh start   # idempotent; prints the SLURM_CONF to export
#   scripts/slurm-one-node.sh stop    # stops only the daemons this script started
#
# State, configuration and logs live in $VELTRANE_SLURM_DIR (default
# /tmp/veltrane-slurm).
set -euo pipefail

STATE="${VELTRANE_SLURM_DIR:-/tmp/veltrane-slurm}"
CONF="$STATE/slurm.conf"
NODE="$(hostname -s)"
export SLURM_CONF="$CONF"

running() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

start() {
    [ "$(id -u)" -eq 0 ] || { echo "slurm-one-node: run as root" >&2; exit 1; }
    mkdir -p "$STATE/ctld" "$STATE/spool"
    # munge: a key, and a daemon unless one already answers
    if ! munge -n 2>/dev/null | unmunge >/dev/null 2>&1; then
        if [ ! -s /etc/munge/munge.key ]; then
            mkdir -p /etc/munge
            dd if=/dev/urandom of=/etc/munge/munge.key bs=1024 count=1 status=none
        fi
        chown munge:munge /etc/munge/munge.key 2>/dev/null || true
        chmod 400 /etc/munge/munge.key
        mkdir -p /run/munge /var/log/munge /var/lib/munge
        chown munge:munge /run/munge /var/log/munge /var/lib/munge 2>/dev/null || true
        runuser -u munge -- /usr/sbin/munged --force
        echo started > "$STATE/munged.ours"
        for _ in $(seq 1 50); do
            munge -n 2>/dev/null | unmunge >/dev/null 2>&1 && break
            sleep 0.1
        done
    fi
    local memory
    memory=$(awk '/MemTotal/ { print int($2 / 1024 * 0.8) }' /proc/meminfo)
    cat > "$CONF.new" <<CONFIG
ClusterName=veltrane
SlurmctldHost=$NODE
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
StateSaveLocation=$STATE/ctld
SlurmdSpoolDir=$STATE/spool
SlurmctldPidFile=$STATE/slurmctld.pid
SlurmdPidFile=$STATE/slurmd.pid
SlurmctldLogFile=$STATE/slurmctld.log
SlurmdLogFile=$STATE/slurmd.log
SlurmctldPort=6817
SlurmdPort=6818
NodeName=$NODE CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONFIG
    mv "$CONF.new" "$CONF"
    running "$STATE/slurmctld.pid" || slurmctld -f "$CONF"
    running "$STATE/slurmd.pid" || slurmd -f "$CONF"
    # ready when the node takes work
    for _ in $(seq 1 100); do
        if sinfo -h -N -o '%T' 2>/dev/null | grep -Eq '^(idle|mixed|allocated)'; then
            echo "export SLURM_CONF=$CONF"
            return 0
        fi
        scontrol update nodename="$NODE" state=resume >/dev/null 2>&1 || true
        sleep 0.2
    done
    echo "slurm-one-node: the node did not come up; see $STATE/slurmctld.log and $STATE/slurmd.log" >&2
    exit 1
}

stop() {
    local daemon
    for daemon in slurmd slurmctld; do
        if running "$STATE/$daemon.pid"; then
            kill "$(cat "$STATE/$daemon.pid")"
        fi
    done
    if [ -f "$STATE/munged.ours" ] && running /run/munge/munged.pid; then
        kill "$(cat /run/munge/munged.pid)"
        rm -f "$STATE/munged.ours"
    fi
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
