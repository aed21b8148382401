#!/usr/bin/env bash
# Runs the Windows build's unit tests under Wine, all in one process, in the
# end-to-end tests' prefix, which their resident process keeps warm.
# usage: run_windows_unit_tests.sh UNIT_TESTS.exe PREFIX [GTEST_ARGUMENTS...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 UNIT_TESTS.exe PREFIX [GTEST_ARGUMENTS...]" >&2; exit 2; }
unit_tests=$1 prefix=$2
shift 2

. "$(dirname "$0")/wine_session.sh"
use_wine_prefix "$prefix"
boot_wine_prefix_once
wine "$unit_tests" --gtest_brief=1 "$@" </dev/null
