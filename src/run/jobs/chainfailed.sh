# shellcheck disable=SC2154
# In a job, after a chain's batch ran in the job's folder $w and its status is in $s: the
# failing step's number goes after the status, and that step's own messages are the job's
# console.
if [ -s "$w/Failed.\$\$\$" ] && read -r k <"$w/Failed.\$\$\$"; then
    cp "$w/Error$k.\$\$\$" "$w/console"
    s="$s $k"
fi
