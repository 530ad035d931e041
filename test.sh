#!/usr/bin/env bash
# Installs what is missing, then builds and tests two configurations, each
# through ctest:
#   asan     clang with AddressSanitizer and UndefinedBehaviorSanitizer, plus
#            the libFuzzer targets (build/test);
#   release  the optimised gcc build that ./run.sh makes for users, with its
#            tests and benchmark smoke runs (build/run).
# A test must pass in both: timing, addresses and inlining differ between
# them. Exits non-zero on any failure.
#   ./test.sh                 both configurations
#   KD_CONFIGS=asan ./test.sh one of them (asan or release)
#   ./test.sh -R regex        extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test

configs=${KD_CONFIGS:-asan release}
jobs=$(nproc)
# Most tests wait (on timers, sockets, other programs) far more than they
# compute: on two cores the optimised build's tests kept the CPU 35% busy at
# two at a time and finished 2.2 times sooner at six. Three per core, at
# most sixteen at once.
test_jobs=$((jobs * 3))
if [ "$test_jobs" -gt 16 ]; then
  test_jobs=16
fi

# The sanitizer build's programs carry their sanitizer settings and the leak
# suppressions of tests/lsan.supp (tests/support/sanitizer), so ctest or a
# test program run by hand gives the same result as this script; a set
# ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still overrides them.
export QT_QPA_PLATFORM=offscreen

configure() {
  case $1 in
    asan)
      cmake -S . -B build/test -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DKD_SANITIZE=ON -DKD_FUZZ=ON -DKD_TESTS=ON -DKD_BENCH=ON >/dev/null
      echo build/test ;;
    release)
      cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DKD_TESTS=ON -DKD_BENCH=ON >/dev/null
      echo build/run ;;
    *) echo "unknown configuration '$1' (asan or release)" >&2; exit 2 ;;
  esac
}

failed=()
for config in $configs; do
  build=$(configure "$config")
  echo "== $config: building $build"
  start=$SECONDS
  cmake --build "$build" -j "$jobs"
  echo "== $config: built in $((SECONDS - start)) s; testing"
  start=$SECONDS
  if (cd "$build" && ctest --output-on-failure -j "$test_jobs" --timeout 600 "$@"); then
    echo "== $config: tests passed in $((SECONDS - start)) s"
  else
    echo "== $config: tests FAILED after $((SECONDS - start)) s"
    failed+=("$config")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed configurations: ${failed[*]}"
  exit 1
fi
echo "all configurations passed: $configs"
