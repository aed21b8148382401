#!/usr/bin/env bash
# Runs the Windows test driver under Wine on the built program.
# usage: run_windows_tests.sh PROGRAM.exe RESIDENT.exe DRIVER.exe PREFIX PROBE.exe
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 PROGRAM.exe RESIDENT.exe DRIVER.exe PREFIX PROBE.exe" >&2; exit 2; }
program=$1 resident=$2 driver=$3 prefix=$4 probe=$5

. "$(dirname "$0")/wine_session.sh"
start_wine_session "$prefix" "$resident"
wine "$driver" "$(windows_path "$program")" "$(windows_path "$probe")" </dev/null
