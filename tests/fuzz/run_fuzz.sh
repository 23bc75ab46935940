#!/usr/bin/env bash
# Runs one fuzz target for the tests: replays its seed corpus, or fuzzes from it for a while.
#
#   run_fuzz.sh replay PROGRAM SEEDS
#   run_fuzz.sh fuzz PROGRAM SEEDS WORK SECONDS [LIBFUZZER-OPTION...]
#
# Fuzzing grows its corpus in WORK/corpus (the seeds in the source tree stay as committed) and
# leaves an input that fails in WORK/findings, where the output names it.
set -uo pipefail

mode=$1 program=$2 seeds=$3
name=$(basename "$program")

if [ "$mode" = replay ]; then
  inputs=("$seeds"/*)
  [ -e "${inputs[0]}" ] || { echo "$name: no seeds in $seeds" >&2; exit 1; }
  # One run per file, so a failing seed is named by libFuzzer's "Running:" line.
  exec "$program" "${inputs[@]}"
fi

work=$4 seconds=$5
shift 5
mkdir -p "$work/corpus" "$work/findings"
rm -f "$work/findings"/*
# A unit this slow is a hang: the slowest the game takes (a time-out, ten minutes of it on the
# virtual clock) is well under it.
options=(-max_total_time="$seconds" -timeout=90 -print_final_stats=1
  -artifact_prefix="$work/findings/" "$@")
"$program" "${options[@]}" "$work/corpus" "$seeds"
status=$?
if [ $status -ne 0 ]; then
  # Slow units are written there too, but only these fail.
  for finding in "$work/findings"/{crash,leak,timeout,oom}-*; do
    [ -e "$finding" ] || continue
    echo "$name: FAILED on the input $finding"
    echo "  replay it with: $program $finding"
  done
fi
exit $status
