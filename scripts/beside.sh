#!/usr/bin/env bash
# Runs two commands at the same time: the first in the background, its
# output kept in a log, the second in the foreground. When both have ended
# it prints the log and exits non-zero if either failed.
#   scripts/beside.sh <log> <background command> <foreground command>
set -u
log=${1:?usage: scripts/beside.sh <log> <background command> <foreground command>}
mkdir -p "$(dirname "$log")"
bash -c "$2" >"$log" 2>&1 &
background=$!
bash -c "$3"
foreground=$?
wait "$background"
background=$?
echo "---- $2 (beside the above) ----"
cat "$log"
if [ "$background" -ne 0 ]; then echo "beside.sh: '$2' failed ($background)"; fi
if [ "$foreground" -ne 0 ]; then echo "beside.sh: '$3' failed ($foreground)"; fi
[ "$background" -eq 0 ] && [ "$foreground" -eq 0 ]
