#!/usr/bin/env bash
# run-target.sh --runs N --seed S FUZZER CORPUS_DIR ARTIFACT_DIR
# run-target.sh --seconds T FUZZER CORPUS_DIR ARTIFACT_DIR
#
# Runs one libFuzzer target. It first replays every file of CORPUS_DIR (in
# the order of their names, so that the run does not depend on the order a
# file system lists them in), then fuzzes:
#   --runs N --seed S  exactly N further runs from seed S, with no time limit
#                      deciding the outcome and nothing that depends on
#                      addresses: the same code and corpus give the same
#                      inputs and so the same result on every run (the ctest
#                      entries use this);
#   --seconds T        for T seconds from a random seed (fuzz/run.sh).
# New interesting inputs go to a scratch folder that is removed afterwards.
# A finding (crash-*, leak-*, timeout-*, oom-*) is kept in ARTIFACT_DIR, whose
# earlier findings are removed first; the end of the output names each one
# with the commands that reproduce it and add it to CORPUS_DIR, where every
# later run replays it.
#
# One input may take at most 60 s; the whole run ends after 270 s (--runs)
# or T + 300 s (--seconds) at the latest, as a guard against hangs.
set -euo pipefail

usage() {
  echo "usage: $0 (--runs N --seed S | --seconds T) FUZZER CORPUS_DIR ARTIFACT_DIR" >&2
  exit 2
}

runs='' seed='' seconds='' launch=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --seconds) seconds=${2:?}; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || usage
fuzzer=$(realpath "$1")
seeds=$(realpath -m "$2")
artifacts=$(realpath -m "$3")
if [ -n "$seconds" ]; then
  [ -z "$runs$seed" ] || usage
else
  [ -n "$runs" ] && [ -n "$seed" ] || usage
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$seeds" "$artifacts" "$scratch/new"
rm -f "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-* "$artifacts"/slow-unit-*

# The corpus as a list in name order. libFuzzer leaves out empty files; it
# always runs the empty input once itself.
find "$seeds" -maxdepth 1 -type f -size +0 | LC_ALL=C sort >"$scratch/seed-files"
if grep -q , "$scratch/seed-files"; then
  echo "corpus file names must not contain commas:" >&2
  grep , "$scratch/seed-files" >&2
  exit 2
fi
replayed=$(wc -l <"$scratch/seed-files")
# libFuzzer takes every byte of the list file as part of a name: no newline.
printf '%s' "$(paste -sd, "$scratch/seed-files")" >"$scratch/seed-list"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# -reload=0: the scratch folder is not read back while fuzzing.
common=(-timeout=60 -rss_limit_mb=2048 -reload=0 -print_final_stats=1 -artifact_prefix="$artifacts/")
[ "$replayed" -gt 0 ] && common+=(-seed_inputs=@"$scratch/seed-list")
if [ -n "$seconds" ]; then
  # libFuzzer picks a random seed and prints it ("Seed: ...").
  bound=$((seconds + 300))
  mode=(-max_total_time="$seconds")
  echo "replaying $replayed corpus inputs, then fuzzing for $seconds s"
else
  # -runs counts every run: the empty input, the replay and the fuzzing.
  # Addresses must not steer the run: -use_cmp=0 leaves out the mutations
  # that insert operands of the target's recent comparisons (addresses among
  # them); the target runs without address space randomisation where the
  # system allows it (code that orders or hashes by address would otherwise
  # take other paths from run to run), and with only the environment it
  # needs, because the size of the environment moves the stack, and libFuzzer
  # counts the stack depth a run reaches as coverage.
  bound=270
  mode=(-runs=$((1 + replayed + runs)) -seed="$seed" -use_cmp=0)
  echo "replaying $replayed corpus inputs, then $runs runs from seed $seed"
  launch=(env -i)
  for name in PATH HOME TMPDIR ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS QT_QPA_PLATFORM; do
    [ -n "${!name:-}" ] && launch+=("$name=${!name}")
  done
  if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
    launch+=(setarch "$(uname -m)" -R)
  else
    echo "note: address space randomisation stays on; a target whose paths depend on addresses may vary"
  fi
fi

set +e
timeout --kill-after=10 "$bound" "${launch[@]}" "$fuzzer" "${common[@]}" "${mode[@]}" "$scratch/new" >"$scratch/log" 2>&1
status=$?
set -e

# Every corpus file must have been replayed.
read_back=$(sed -n 's/^INFO: seed corpus: files: \([0-9]*\).*/\1/p' "$scratch/log")
if [ "$status" -eq 0 ] && [ "${read_back:-0}" -ne "$replayed" ]; then
  echo "libFuzzer replayed ${read_back:-0} of the $replayed corpus files:"
  tail -n 20 "$scratch/log"
  exit 1
fi

if [ "$status" -eq 0 ]; then
  grep -E '^(INFO: Seed:|#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::new_units_added)' "$scratch/log" || tail -n 5 "$scratch/log"
  exit 0
fi
grep -m 1 '^INFO: Seed:' "$scratch/log" || true
tail -n 60 "$scratch/log"
[ "$status" -eq 124 ] && echo "the run did not end within $bound s"
found=0
for a in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
  [ -e "$a" ] || continue
  found=1
  echo
  echo "finding: $a"
  # The first 320 bytes (no pipe: a reader that stops early must not end
  # this script before it has said how to keep the finding).
  if command -v xxd >/dev/null; then xxd -l 320 "$a"; else od -A x -t x1z -N 320 "$a"; fi
  echo "reproduce:  $fuzzer $a"
  echo "keep it:    cp $a $seeds/<what it shows>"
done
[ "$found" -eq 1 ] && echo "(a kept input is replayed by every later run, the ctest entry included)"
exit "$status"
