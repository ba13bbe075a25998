#!/usr/bin/env bash
# Sets up and builds, then runs every test (widget tests headless, the end-to-end test under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
