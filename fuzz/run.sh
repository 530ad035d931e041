#!/usr/bin/env bash
# Runs every fuzz target longer than the test run does.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET]   (default 600; needs ./test.sh's build)
set -euo pipefail
cd "$(dirname "$0")/.."
export KD_FUZZ_SECONDS=${1:-600}
ctest --test-dir build/test -L fuzz --output-on-failure --timeout $((KD_FUZZ_SECONDS + 300))
