#!/usr/bin/env bash
# The product's sources under the checks of .clang-tidy, each an error. The
# checks run on a compile database of clang's own, which only configuring
# makes, so nothing is built twice.
# usage: clang_tidy_test.sh SOURCE_DIR WORK_DIR JOBS
# Skipped where clang 16, its clang-tidy or the git work tree is missing.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR WORK_DIR JOBS" >&2; exit 2; }
source_dir=$(realpath "$1") work=$2 jobs=$3
source "$(dirname "$0")/../support/required_tools.sh"
require_tools clang++-16 clang-tidy-16
require_git_tree "$source_dir"
cd "$source_dir"
source tests/sources/layers.sh
read_layers .
cmake -S . -B "$work" -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DSUM64_TESTS=OFF >"$work.configure.log" 2>&1 || { cat "$work.configure.log"; exit 1; }
# The Windows back ends need the Windows headers; the POSIX build checks the
# rest. The headers checked are the product's, those of its layers, which
# clang-tidy names by their full paths.
quoted_dir=$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$source_dir")
header_filter="^$quoted_dir/($(IFS='|'; echo "${layers[*]}"))/"
git ls-files "${layers[@]/%//*.cpp}" |
  grep -v -e '_test\.cpp$' -e '_windows\.cpp$' |
  xargs -P "$jobs" -n 4 clang-tidy-16 -p "$work" --quiet --header-filter="$header_filter" \
    2> >(grep -v "warnings\? generated" >&2)
echo "clang-tidy: clean"
