#!/usr/bin/env bash
# The program links no test-only code: none of the project's symbols that
# only the tests' support library defines (the overrides of the process's
# state, the scripted system), and none of the overrides by name. Lists what
# it finds.
# usage: test_hooks_test.sh NM PROGRAM TEST_SUPPORT_LIBRARY PRODUCT_LIBRARY
set -euo pipefail
# nm's output is read as the C locale writes it.
export LC_ALL=C
[ $# -eq 4 ] || { echo "usage: $0 NM PROGRAM TEST_SUPPORT_LIBRARY PRODUCT_LIBRARY" >&2; exit 2; }
nm=$1 program=$2 support=$3 product=$4

defined() { "$nm" --defined-only "$1" | awk 'NF >= 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u; }
program_symbols=$(defined "$program")
# The project's own names: the library instantiations both link, and a
# product header's inline functions, which a Windows object defines wherever
# it uses them, are no test code.
test_only_symbols=$(comm -23 <(defined "$support" | grep 5sum64) <(defined "$product"))
[ -n "$program_symbols" ] || { echo "$program has no symbol table to check"; exit 1; }
[ -n "$test_only_symbols" ] || { echo "$support defines no symbol to look for"; exit 1; }

found=0
if shared=$(comm -12 <(echo "$program_symbols") <(echo "$test_only_symbols")) && [ -n "$shared" ]; then
  echo "$program holds symbols of the tests' support library:"
  echo "$shared"
  found=1
fi
if named=$("$nm" -C --defined-only "$program" | grep -E 'Override|stack_trace_setting_read'); then
  echo "$program holds test hooks:"
  echo "$named"
  found=1
fi
[ "$found" -eq 0 ] && echo "the program holds no test hook"
exit "$found"
