# ruvex --apply --hosts in its run folder $1: $2 is the hosts file (parallel's sshloginfile), $3
# the tries a job has, $4 the jobs at a time on each host (empty: parallel's own count).
# Hosts that do not answer are left out at the start (--filter-hosts, in a run of its own:
# beside -q or --workdir ... parallel takes its own host check's output for a bug); a job whose
# host fails (ssh or rsync, not its tool: the job says how its tool ended) runs again on
# another, and the joblog tells each job's last host and how it ended.
folder=$1
hosts=$2
tries=$3
jobs=$4
cd "$folder" || exit 1
command -v parallel >/dev/null || exit 127
parallel --will-cite --filter-hosts --sshloginfile "$hosts" --nonall --tag echo up >answered || :
# The lines of the hosts file whose sshlogin answered ("<sshlogin><tab>up"), compared with the
# "N/" and the blanks taken off.
awk -F'\t' '
function login(l) { gsub(/[ \t]+/, " ", l); sub(/^ /, "", l); sub(/ $/, "", l)
    sub(/^[0-9]+\//, "", l); return l }
NR == FNR { if ($2 == "up") up[login($1)]; next }
!/^[ \t]*#/ && (login($0) in up)' answered "$hosts" >hosts.up
[ -s hosts.up ] || exit 3
# The script and the batch reach each job through its environment, never as a command word:
# parallel would take a "{}" in them for its own.
RUVEX_SCRIPT=$(cat script.b) || exit 1
RUVEX_BATCH=$(cat batch.b) || exit 1
export RUVEX_SCRIPT RUVEX_BATCH
set --
[ -z "$jobs" ] || set -- --jobs "$jobs"
# A chain's later steps: script2.b and on, as RUVEX_SCRIPT2 and on; RUVEX_STEPS counts them all.
RUVEX_STEPS=1
while [ -f "script$((RUVEX_STEPS + 1)).b" ]; do
    RUVEX_STEPS=$((RUVEX_STEPS + 1))
    eval "RUVEX_SCRIPT$RUVEX_STEPS=\$(cat script$RUVEX_STEPS.b)" || exit 1
    export "RUVEX_SCRIPT$RUVEX_STEPS"
    set -- "$@" --env "RUVEX_SCRIPT$RUVEX_STEPS"
done
export RUVEX_STEPS
# On the hosts: the job's input sent, its result and console brought back, nothing left there;
# each job in a folder of its own on its host.
exec parallel --will-cite -q -0 -a "$folder/files.list" "$@" --retries "$tries" --joblog joblog \
    --sshloginfile hosts.up --env RUVEX_SCRIPT --env RUVEX_BATCH --env RUVEX_STEPS \
    --workdir ... --transferfile '{}' --return '{}.ruvex-out' --return '{}.ruvex-console' \
    --cleanup sh -c "$(cat rjob.sh)" sh '{#}' '{}'
