#!/usr/bin/env bash
# Fails when a shell script of the repository does not parse or shellcheck finds a fault in it:
# the job scripts that the program writes and runs (src/run/jobs, POSIX sh: a host's /bin/sh
# may be any), and the repository's own scripts (bash).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v shellcheck >/dev/null || {
    echo "shellcheck.sh: shellcheck is not installed (Debian: apt-get install shellcheck)" >&2
    exit 2
}
status=0
for file in src/run/jobs/*.sh; do
    sh -n "$file" || status=1
    shellcheck -s sh "$file" || status=1
done
for file in scripts/*.sh bench/*.sh; do
    bash -n "$file" || status=1
    shellcheck -x -P SCRIPTDIR "$file" || status=1
done
exit "$status"
