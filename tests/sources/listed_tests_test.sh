#!/usr/bin/env bash
# The test sources are listed in tests/, not found by a pattern, so a test
# file that no list names would never be built. Lists every such file; a
# back end's test counts as named by its name with ${SUM64_PLATFORM} in place
# of posix or windows.
# usage: listed_tests_test.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/layers.sh"
cd "$1"
read_layers .

named=$(find tests \( -name CMakeLists.txt -o -name '*.cmake' \) -exec cat {} + |
  grep -oE '[A-Za-z0-9_./${}]+_test\.cpp' | sort -u)
missing=0
while IFS= read -r file; do
  found=0
  for name in "$file" "${file#tests/}"; do
    for form in "$name" "$(sed -E 's/_(posix|windows)_test\.cpp$/_${SUM64_PLATFORM}_test.cpp/' <<<"$name")"; do
      grep -qxF -- "$form" <<<"$named" && found=1
    done
  done
  [ "$found" -eq 1 ] || { echo "$file is named in no list of tests/"; missing=1; }
done < <(find "${layers[@]}" tests -name '*_test.cpp' | sort)
[ "$missing" -eq 0 ] && echo "every test source is listed"
exit "$missing"
