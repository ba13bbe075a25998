# The end of a chain's batch, after its pipeline; "set -- STEPS" comes before it. Each step's
# messages go to standard error in step order, and the batch ends with the status of the step
# that failed: the first that did not end with 0, except a step before the last ended by
# SIGPIPE (141), whose reader, a later step, had stopped reading. A step that could not tell
# its status failed with 1. The failing step's number is left in Failed.$$$.
steps=$1
k=1
failed=0
while [ "$k" -le "$steps" ]; do
    cat "Error$k.\$\$\$" >&2 2>/dev/null
    status=
    read -r status <"Status$k.\$\$\$" 2>/dev/null
    case $status in
    '' | *[!0-9]*) status=-1 ;;
    esac
    if [ "$failed" -eq 0 ] && [ "$status" -ne 0 ] &&
        { [ "$status" -ne 141 ] || [ "$k" -eq "$steps" ]; }; then
        failed=$status
        [ "$failed" -gt 0 ] || failed=1
        echo "$k" >"Failed.\$\$\$"
    fi
    k=$((k + 1))
done
exit "$failed"
