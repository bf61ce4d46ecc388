#!/usr/bin/env bash
# Runs every fuzzing harness of a build made with KY_FUZZ=ON.
#   fuzz/run.sh <build folder> <seconds>
# First writes the seed corpora (ky_fuzz_seeds). Then, per harness:
#   seconds > 0  fuzzing for that long over its seeds, its failed inputs
#                (fuzz/failed/<harness>) and the corpus it grows in
#                <build>/fuzz/corpus/<harness>; new failures are written to
#                <build>/fuzz/artifacts/<harness>/
#   seconds = 0  one run over its seeds and failed inputs: the regression run
# Fails when any harness fails; every harness runs either way. One input
# may take 10 s times the time scale (KY_TEST_TIME_SCALE, scripts/time-scale.sh).
set -uo pipefail
build=${1:?usage: fuzz/run.sh <build folder> <seconds>}
seconds=${2:-0}
root=$(cd "$(dirname "$0")/.." && pwd)
scale=$("$root/scripts/time-scale.sh") || exit 1
per_input=$((10 * scale))
out=$build/fuzz
seeds=$out/seeds
rm -rf "$seeds"
"$out/ky_fuzz_seeds" "$seeds" || exit 1

failures=()
for harness in "$out"/fuzz_*; do
  [ -x "$harness" ] || continue
  name=${harness##*/fuzz_}
  inputs=()
  [ -d "$seeds/$name" ] && inputs+=("$seeds/$name")
  [ -d "$root/fuzz/failed/$name" ] && inputs+=("$root/fuzz/failed/$name")
  mkdir -p "$out/artifacts/$name"
  if [ "$seconds" -gt 0 ]; then
    mkdir -p "$out/corpus/$name"
    echo "== $name: fuzzing for $seconds s"
    "$harness" -max_total_time="$seconds" -timeout="$per_input" -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$name/" "$out/corpus/$name" "${inputs[@]}" \
      >"$out/$name.log" 2>&1
    status=$?
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$out/$name.log"
    grep -E 'cov: ' "$out/$name.log" | tail -n 1
  else
    echo "== $name: ${#inputs[@]} input folders"
    "$harness" -runs=0 -timeout="$per_input" -artifact_prefix="$out/artifacts/$name/" "${inputs[@]}" \
      >"$out/$name.log" 2>&1
    status=$?
  fi
  if [ "$status" -ne 0 ]; then
    echo "!! $name failed (see $out/$name.log)"
    grep -E 'ERROR|runtime error|fault' "$out/$name.log" | head -n 3
    failures+=("$name")
  fi
done
if [ ${#failures[@]} -gt 0 ]; then
  echo "Failing harnesses: ${failures[*]}"
  exit 1
fi
