# A worker of ruvex --test: $1 is the run folder. It reads one case folder's number a line and
# says "<number> <status>" once that case's batch has ended, run as the panel runs a batch (its
# folder current, standard input from the null device, what it prints into its console).
while IFS= read -r n; do
    (cd "$1/$n" && exec sh temp.bat) </dev/null >"$1/$n/console" 2>&1
    echo "$n $?"
done
