#!/usr/bin/env bash
# Prints the factor the tests' time-outs and wall-time waits are multiplied
# by: KY_TEST_TIME_SCALE when it is set (a whole number from 1 to 50),
# otherwise one measured from the machine's load: 1 plus the threads that
# others keep runnable per core (the larger of the median of ten looks at
# the runnable count over a second and the last minute's load average, so
# that a load that pauses for a moment still counts), at most 20. A quiet machine gives 1, so a test that
# hangs there still fails in minutes; five more runnable threads on every
# core give 6.
#   scripts/time-scale.sh [--say]   --say also prints how it was found (stderr)
set -euo pipefail
say=${1:-}
if [ -n "${KY_TEST_TIME_SCALE:-}" ]; then
  if ! [[ "$KY_TEST_TIME_SCALE" =~ ^[0-9]+$ ]] || [ "$KY_TEST_TIME_SCALE" -lt 1 ] ||
     [ "$KY_TEST_TIME_SCALE" -gt 50 ]; then
    echo "time-scale: KY_TEST_TIME_SCALE=\"$KY_TEST_TIME_SCALE\" is not a whole number from 1 to 50" >&2
    exit 2
  fi
  [ "$say" = --say ] && echo "time-scale: $KY_TEST_TIME_SCALE (KY_TEST_TIME_SCALE)" >&2
  echo "$KY_TEST_TIME_SCALE"
  exit 0
fi
cores=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1)
[ "$cores" -ge 1 ] 2>/dev/null || cores=1
looks=()
for _ in 1 2 3 4 5 6 7 8 9 10; do
  # The fourth field of /proc/loadavg: runnable/all threads, this shell among them.
  read -r _ _ _ running _ </proc/loadavg
  looks+=("${running%%/*}")
  sleep 0.1
done
median=$(printf '%s\n' "${looks[@]}" | sort -n | sed -n 5p)
others=$((median > 1 ? median - 1 : 0))
read -r minute _ </proc/loadavg
minute=${minute%%.*}
[ "$minute" -le "$others" ] || others=$minute
scale=$((1 + others / cores))
[ "$scale" -le 20 ] || scale=20
[ "$say" = --say ] && echo "time-scale: $scale ($others other runnable threads on $cores cores)" >&2
echo "$scale"
