#!/usr/bin/env bash
# Fuzzes every target for SECONDS (default 600) from a random seed, one
# target after another, after a replay of its corpus: the long, random runs
# that the ctest entries (a fixed number of runs from a fixed seed) leave
# out. Uses the fuzz targets of ./test.sh's build (build/test; another build
# folder with KD_BUILD_DIR=...). Each run ends after SECONDS + 300 s at the
# latest.
#
# Findings are kept in <build>/fuzz/findings/<start time>/<target>/; the end
# of the output lists each one with the commands that reproduce it and add
# it to the target's corpus (fuzz/corpus/<target>/), which every later run,
# the ctest entry included, replays. Exits non-zero when a target had a
# finding or could not run; without any, the findings folder is removed.
#
# Usage: fuzz/run.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
case $seconds in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS_PER_TARGET]" >&2; exit 2 ;;
esac
build=$(realpath -m "${KD_BUILD_DIR:-build/test}")
findings=$build/fuzz/findings/$(date +%Y%m%d-%H%M%S)

# The sanitizer settings that the sanitizer build's programs carry
# (tests/support/sanitizer), unless set already: for a build folder whose
# fuzz targets were built without them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen

failed=()
for definition in fuzz/*_fuzz.cmake; do
  target=$(basename "$definition" .cmake)
  fuzzer=$build/bin/$target
  echo "== $target"
  if [ ! -x "$fuzzer" ]; then
    echo "$fuzzer is missing: build $build first (./test.sh)"
    failed+=("$target (not built)")
    continue
  fi
  if ! fuzz/run-target.sh --seconds "$seconds" "$fuzzer" "fuzz/corpus/$target" "$findings/$target"; then
    failed+=("$target")
  fi
done

echo
if [ ${#failed[@]} -eq 0 ]; then
  rm -rf "$findings"
  echo "no findings"
  exit 0
fi
echo "targets with findings or errors: ${failed[*]}"
[ -d "$findings" ] && find "$findings" -mindepth 1 -type d -empty -delete
for finding in "$findings"/*/*; do
  [ -f "$finding" ] || continue
  target=$(basename "$(dirname "$finding")")
  echo "finding: $finding"
  echo "  reproduce: $build/bin/$target $finding"
  echo "  keep it:   cp $finding fuzz/corpus/$target/<what it shows>"
done
exit 1
