#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in ./build-fuzz and runs each for a bounded time
# (seconds per target: first argument, 12 by default) from a copy of its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# ASan keeps every allocation's stack for good; the fast unwinder misreads Qt's frames as ever
# new stacks, so a long run grows without bound. Two frames keep it flat (the error's own stack
# is still whole).
export ASAN_OPTIONS="malloc_context_size=2${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRUVEX_FUZZ=ON -DBUILD_TESTING=OFF -DRUVEX_BENCH=OFF -DRUVEX_WERROR=ON >/dev/null
cmake --build build-fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$work/$name"
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/$name/"
    echo "== $name"
    (cd "$work" && "$OLDPWD/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 "$work/$name" 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' )
done
