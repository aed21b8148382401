#!/usr/bin/env bash
# A library named like the debug-help library, unpacked beside the program,
# must never run when a trace is written: the program takes that library from
# the system folder only. Wine is told to prefer a library found on disk over
# its own, as Windows does, so the planted one would load if it were looked for.
# usage: windows_planted_library_test.sh PROGRAM.exe PLANTED.dll RESIDENT.exe PREFIX
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 PROGRAM.exe PLANTED.dll RESIDENT.exe PREFIX" >&2; exit 2; }
program=$1 planted=$2 resident=$3 prefix=$4

. "$(dirname "$0")/wine_session.sh"
start_wine_session "$prefix" "$resident"
folder=$WINEPREFIX/downloads
mkdir -p "$folder"
cp "$program" "$folder/sum64.exe"
cp "$planted" "$folder/dbghelp.dll"

errors=$folder/stderr.txt
status=0
printf '1 x\n' | WINEDLLOVERRIDES=dbghelp=n,b SUM64_STACK_TRACE=full wine "$folder/sum64.exe" >/dev/null 2>"$errors" || status=$?
if grep -q 'planted library' "$errors" || ! grep -q '^stack backtrace:' "$errors" || [ "$status" -ne 101 ]; then
  echo "FAILED: status $status, stderr:"
  cat "$errors"
  exit 1
fi
echo "planted library: not loaded, trace written, status $status"
