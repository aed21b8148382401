#!/usr/bin/env bash
# Two builds of the last commit, from clean clones, give byte-identical
# packages however their builders' environments differ: the second is built
# in another, deeper folder, at umask 077 instead of 022, in a time zone 24
# hours away (so that even the date differs), in another locale and with its
# clock a year and a day ahead, both without SOURCE_DATE_EPOCH. Only the
# program and its packages are built, not the tests.
#
#   tests/packages/reproducible_packages_test.sh SOURCE_DIR PRESET
# Skipped (77) when SOURCE_DIR is not a git work tree, or faketime is missing.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR PRESET" >&2; exit 2; }
source_dir=$1
preset=$2
source "$(dirname "$0")/../support/required_tools.sh"
require_git_tree "$source_dir"
require_tools faketime
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset SOURCE_DATE_EPOCH
commit=$(git -C "$source_dir" rev-parse --verify HEAD)

# Builds the commit in FOLDER and leaves its packages in FOLDER/packages,
# running every step as COMMAND... says.
build_packages() {
    local folder=$1
    shift
    mkdir -p "$folder"
    "$@" git clone --quiet --no-checkout "$source_dir" "$folder/sum64"
    "$@" git -C "$folder/sum64" checkout --quiet "$commit"
    "$@" cmake --preset "$preset" -S "$folder/sum64" -DSUM64_TESTS=OFF >"$folder/configure.log" 2>&1 ||
        { cat "$folder/configure.log" >&2; exit 1; }
    "$@" cmake --build "$folder/sum64/build/$preset" -j "${SUM64_JOBS:-$(nproc)}" >"$folder/build.log" 2>&1 ||
        { cat "$folder/build.log" >&2; exit 1; }
    "$@" cpack --config "$folder/sum64/build/$preset/CPackConfig.cmake" -B "$folder/packages" >"$folder/cpack.log" 2>&1 ||
        { cat "$folder/cpack.log" >&2; exit 1; }
    rm -rf "$folder/packages/_CPack_Packages"
}
first=$scratch/first
second=$scratch/second/in/another/folder
umask_022=(sh -c 'umask 022 && exec "$@"' sh)
umask_077=(sh -c 'umask 077 && exec "$@"' sh)
build_packages "$first" env TZ=UTC LC_ALL=C "${umask_022[@]}"
build_packages "$second" env TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 faketime -f +366d "${umask_077[@]}"

first_packages=$(cd "$first/packages" && ls)
second_packages=$(cd "$second/packages" && ls)
[ -n "$first_packages" ] || { echo "the $preset build made no package" >&2; exit 1; }
[ "$first_packages" = "$second_packages" ] ||
    { echo "the builds made different packages:"$'\n'"$first_packages"$'\n'"and"$'\n'"$second_packages" >&2; exit 1; }
failed=0
for package in $first_packages; do
    cmp "$first/packages/$package" "$second/packages/$package" || failed=1
done
[ $failed -eq 0 ] && echo "reproducible: "$first_packages
exit $failed
