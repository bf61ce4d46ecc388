#!/usr/bin/env bash
# Runs the given test programs of a ThreadSanitizer tree, every process of
# each (CTest's "<program>.shardIofN" and the like), with the render side on a
# thread of its own, and fails when any process reported a race (the
# sanitizer's exit code 66) or failed. Every process runs to its end and
# prints all its reports.
#   scripts/tsan-run.sh <build dir> <program>...
set -euo pipefail
dir=${1:?usage: scripts/tsan-run.sh <build dir> <program>...}
shift
[ $# -gt 0 ] || { echo "tsan-run: no programs named" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
programs=$(IFS='|'; echo "$*")
echo "tsan: $* (KY_TEST_RENDER_THREAD=1)"
cd "$dir"
KY_TEST_RENDER_THREAD=1 \
  TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp" \
  ctest --output-on-failure -j "${JOBS:-2}" -R "^($programs)\\."
