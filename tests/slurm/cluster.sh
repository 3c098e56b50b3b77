# A one-node Slurm cluster in a directory of its own, for the tests: sourced,
# then `cluster_start DIR` and, in a trap, `cluster_stop`. Everything it
# writes (munge key, sockets, state, spool, logs, pid files) is under DIR;
# the daemons are stopped by their pids. The commands (sbatch, squeue,
# scancel) find the cluster through SLURM_CONF, which cluster_start exports.
#
# Needs Debian 12's slurmctld, slurmd, slurm-client and munge, and root: the
# node daemon starts each job's processes as the job's user, and slurmctld
# and slurmd refuse to work for a user other than their SlurmUser otherwise.

cluster_pids=()

# A TCP port nobody listens on, from the range above the ephemeral ports' usual start.
cluster_free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

cluster_start() {
  local dir=$1 host cpus ctld_port slurmd_port
  host=$(hostname -s)
  cpus=$(nproc)
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
  # munged checks that no one else may write its socket's directory.
  chmod 700 "$dir/munge"
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge/munge.key"
  chmod 755 "$dir/munge"
  munged --foreground --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" --seed-file="$dir/munge/munge.seed" &
  cluster_pids+=($!)
  for _ in $(seq 1 100); do [ -S "$dir/munge/munge.socket" ] && break; sleep 0.05; done
  [ -S "$dir/munge/munge.socket" ] || { echo "munged did not start" >&2; cat "$dir/log/munged.log" >&2; return 1; }

  ctld_port=$(cluster_free_port)
  slurmd_port=$(cluster_free_port)
  cat > "$dir/slurm.conf" <<CONF
ClusterName=putttest
SlurmctldHost=$host
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$(id -un)
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
ReturnToService=2
MinJobAge=600
KillWait=5
SchedulerParameters=sched_interval=1
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -D -i -f "$SLURM_CONF" &
  cluster_pids+=($!)
  slurmd -D -f "$SLURM_CONF" &
  cluster_pids+=($!)
  # Up when the node is idle.
  for _ in $(seq 1 200); do
    if sinfo -h -N -o '%T' 2>/dev/null | grep -qx idle; then return 0; fi
    sleep 0.1
  done
  echo "the Slurm node did not come up; its logs:" >&2
  tail -n 20 "$dir"/log/*.log >&2
  return 1
}

cluster_stop() {
  local pid
  for pid in "${cluster_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${cluster_pids[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  cluster_pids=()
}
