#!/usr/bin/env bash
# Runs the test suite of a build folder several passes in a row while a CPU
# burner keeps every core this process may use busy, and stops at the first
# pass that fails: tests that wait on workers, peers or child programs by
# wall time pass on a loaded machine too.
#   scripts/test-stress.sh [build folder] [passes] [ctest arguments...]
# JOBS sets ctest's -j (default: the cores this process may use).
set -euo pipefail
build=${1:-build/check}
passes=${2:-3}
shift $(($# < 2 ? $# : 2))
cores=$(nproc)
jobs=${JOBS:-$cores}

burners=()
stop_burners() {
  for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${burners[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_burners EXIT
if command -v stress-ng >/dev/null 2>&1; then
  stress-ng --cpu "$cores" --timeout 24h --quiet &
  burners+=($!)
else
  # A busy loop per core stands in for stress-ng.
  for _ in $(seq "$cores"); do
    bash -c 'while :; do :; done' &
    burners+=($!)
  done
fi
echo "test-stress: $cores cores busy with a CPU burner, $passes passes, ctest -j $jobs"

for pass in $(seq "$passes"); do
  start=$(date +%s)
  if ! (cd "$build" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j "$jobs" "$@"); then
    echo "test-stress: pass $pass of $passes failed after $(($(date +%s) - start)) s"
    exit 1
  fi
  echo "test-stress: pass $pass of $passes passed in $(($(date +%s) - start)) s"
done
