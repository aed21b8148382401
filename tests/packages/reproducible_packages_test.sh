#!/usr/bin/env bash
# Two builds of the last commit, from clean clones in different folders and
# without SOURCE_DATE_EPOCH, give byte-identical packages. Only the program
# and its packages are built, not the tests.
#
#   tests/packages/reproducible_packages_test.sh SOURCE_DIR PRESET
# Exits with 77 (skipped) when SOURCE_DIR is not a git work tree.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR PRESET" >&2; exit 2; }
source_dir=$1
preset=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset SOURCE_DATE_EPOCH

commit=$(git -C "$source_dir" rev-parse --verify HEAD 2>/dev/null) ||
    { echo "$source_dir is not a git work tree: skipped" >&2; exit 77; }

# Builds the commit in FOLDER and leaves its packages in FOLDER/packages.
build_packages() {
    local folder=$1
    git clone --quiet --no-checkout "$source_dir" "$folder/sum64"
    git -C "$folder/sum64" checkout --quiet "$commit"
    cmake --preset "$preset" -S "$folder/sum64" -DSUM64_TESTS=OFF >"$folder/configure.log" 2>&1 ||
        { cat "$folder/configure.log" >&2; exit 1; }
    cmake --build "$folder/sum64/build/$preset" -j "${SUM64_JOBS:-$(nproc)}" >"$folder/build.log" 2>&1 ||
        { cat "$folder/build.log" >&2; exit 1; }
    cpack --config "$folder/sum64/build/$preset/CPackConfig.cmake" -B "$folder/packages" >"$folder/cpack.log" 2>&1 ||
        { cat "$folder/cpack.log" >&2; exit 1; }
    rm -rf "$folder/packages/_CPack_Packages"
}
build_packages "$scratch/first"
build_packages "$scratch/second/in/another/folder"

first=$(cd "$scratch/first/packages" && ls)
second=$(cd "$scratch/second/in/another/folder/packages" && ls)
[ -n "$first" ] || { echo "the $preset build made no package" >&2; exit 1; }
[ "$first" = "$second" ] || { echo "the builds made different packages:"$'\n'"$first"$'\n'"and"$'\n'"$second" >&2; exit 1; }
failed=0
for package in $first; do
    cmp "$scratch/first/packages/$package" "$scratch/second/in/another/folder/packages/$package" ||
        failed=1
done
[ $failed -eq 0 ] && echo "reproducible: "$first
exit $failed
