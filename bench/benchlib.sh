# shellcheck shell=bash
# Shared by the benchmark scripts here: sourced, never run.

# The executable under test, $1 or the build's, as an absolute path; sets exe.
bench_executable() {
    exe=${1:-$(dirname "$0")/../build/bin/ruvex}
    exe=$(realpath "$exe")
    [ -x "$exe" ] || { echo "no executable: $exe" >&2; exit 1; }
}

# A work folder of the run's own, made current and removed at exit; sets work.
bench_workplace() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex bench.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cd "$work" || exit 1
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
