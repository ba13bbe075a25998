#!/bin/sh
# @LANGUAGE@ @KIND@ written by Ruvex. It runs over each FILE in turn, or over
# standard input, as the panel runs its object, and writes each result to standard
# output.   Usage: sh THIS-FILE [FILE...]
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
#@scripts
#@batch

run() {
    : >"$work/Result.\$\$\$"
    (cd "$work" && sh temp.bat)
    status=$?
    cat "$work/Result.\$\$\$" || status=1
    return "$status"
}

failed=0
if [ "$#" -eq 0 ]; then
    cat >"$work/Object.\$\$\$" || exit 1
    run || failed=$?
else
    for file in "$@"; do
        if cat -- "$file" >"$work/Object.\$\$\$"; then
            run || failed=$?
        else
            failed=1
        fi
    done
fi
exit "$failed"
