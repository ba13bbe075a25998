#!/usr/bin/env bash
# Sets up and builds, then starts the panel from its program folder (build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build/bin
exec ./ruvex
