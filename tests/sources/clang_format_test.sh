#!/usr/bin/env bash
# Every C++ source is laid out as .clang-format says; lists those that are not.
# usage: clang_format_test.sh SOURCE_DIR
# Skipped where clang-format-16 or the git work tree is missing.
set -euo pipefail
source "$(dirname "$0")/../support/required_tools.sh"
require_tools clang-format-16
require_git_tree "$1"
cd "$1"
git ls-files '*.cpp' '*.hpp' '*.c' '*.h' | grep -v '^tests/vectors/' |
  xargs clang-format-16 --dry-run -Werror
echo "clang-format: every source is laid out"
