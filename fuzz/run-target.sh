#!/usr/bin/env bash
# run-target.sh FUZZER SEED_CORPUS_DIR
# Replays the seed corpus, then fuzzes for KD_FUZZ_SECONDS (default 10) with
# new inputs kept in a scratch folder that is removed afterwards. The run
# ends after KD_FUZZ_SECONDS + 240 seconds at the latest.
set -euo pipefail
fuzzer=$1
seeds=$2
seconds=${KD_FUZZ_SECONDS:-10}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$seeds"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
set +e
# The corpus replay comes on top of the fuzzing time; the whole run is bounded.
timeout --kill-after=10 $((seconds + 240)) \
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$scratch/" "$scratch" "$seeds" >"$scratch/log" 2>&1
status=$?
set -e
tail -n 5 "$scratch/log"
[ "$status" -ne 0 ] && tail -n 60 "$scratch/log"
if [ "$status" -ne 0 ]; then
  for a in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
    [ -e "$a" ] && { echo "artifact: $a"; xxd "$a" | head -n 20; }
  done
fi
exit "$status"
