#!/usr/bin/env bash
# Runs one Windows test program under Wine in PREFIX: the emulator of the
# Windows end-to-end tests, through which CTest lists their cases and runs
# each as an entry of its own. While the suite's resident process lives
# (wine_suite.sh), every start is warm; a prefix not booted yet, as when the
# build lists the cases, is booted first.
#
# A run that Wine's own start failed (wine_session.sh), and only such a run,
# is run again.
# usage: wine_run.sh PREFIX PROGRAM.exe [ARGUMENT...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENT...]" >&2; exit 2; }
. "$(dirname "$0")/wine_session.sh"
use_wine_prefix "$1"
shift
report_wine_start_failures

boot_wine_prefix_once

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for attempt in 1 2 3; do
  status=0
  wine "$@" </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
  [ "$status" -ne 0 ] && grep -qF "$SUM64_WINE_START_FAILURE" "$scratch/out" "$scratch/err" || break
  echo "wine_run.sh: Wine's own start failed (attempt $attempt); running again" >&2
done
cat "$scratch/out"
cat "$scratch/err" >&2
exit "$status"
