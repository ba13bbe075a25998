# One job of ruvex --apply --hosts, on its host: $1 is the job's number, $2 its input as it was
# sent; the result goes back as "$2.ruvex-out" and the tool's console as "$2.ruvex-console".
# RUVEX_SCRIPT and RUVEX_BATCH hold the script and the batch line as printf %b arguments; a
# chain of RUVEX_STEPS steps has its later steps' scripts in RUVEX_SCRIPT2 and on.
# It says "<number> <status>" ("read": the input could not be read) and always ends with 0:
# parallel tells a failed host by a job's own status.
# This text goes through parallel as a command word: no replacement string of parallel's in it.
n=$1
f=$2
w=$(mktemp -d "${TMPDIR:-/tmp}/ruvex-job.XXXXXX") || {
    echo "$n 1"
    exit 0
}
printf '%b' "${RUVEX_SCRIPT-}" >"$w/Script.\$\$\$"
printf '%b' "${RUVEX_BATCH-}" >"$w/temp.bat"
steps=${RUVEX_STEPS:-1}
k=2
while [ "$k" -le "$steps" ]; do
    eval "printf '%b' \"\${RUVEX_SCRIPT$k-}\"" >"$w/Script$k.\$\$\$"
    unset "RUVEX_SCRIPT$k"
    k=$((k + 1))
done
# The tool's environment is the panel's.
unset RUVEX_SCRIPT RUVEX_BATCH RUVEX_STEPS
if cp -- "$f" "$w/Object.\$\$\$" 2>"$w/console"; then
    : >"$w/Result.\$\$\$"
    (cd "$w" && exec sh temp.bat) </dev/null >>"$w/console" 2>&1
    s=$?
    # A chain's failing step goes after the status, its own messages as the console.
    if [ "$steps" -gt 1 ] && [ -s "$w/Failed.\$\$\$" ] && read -r k <"$w/Failed.\$\$\$"; then
        cp -- "$w/Error$k.\$\$\$" "$w/console"
        s="$s $k"
    fi
else
    s='read'
fi
cp -- "$w/Result.\$\$\$" "$f.ruvex-out" 2>/dev/null || : >"$f.ruvex-out"
cp -- "$w/console" "$f.ruvex-console"
rm -rf "$w"
echo "$n $s"
