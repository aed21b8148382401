#!/usr/bin/env bash
# Runs the Windows build's unit tests under Wine, all in one process.
# usage: run_windows_unit_tests.sh UNIT_TESTS.exe RESIDENT.exe PREFIX [GTEST_ARGUMENTS...]
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 UNIT_TESTS.exe RESIDENT.exe PREFIX [GTEST_ARGUMENTS...]" >&2; exit 2; }
unit_tests=$1 resident=$2 prefix=$3
shift 3

. "$(dirname "$0")/wine_session.sh"
start_wine_session "$prefix" "$resident"
wine "$unit_tests" --gtest_brief=1 "$@" </dev/null
