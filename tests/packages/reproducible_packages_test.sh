#!/usr/bin/env bash
# Two builds of the last commit, from clean clones, give byte-identical
# packages however their builders' environments differ: the second is built
# in another, deeper folder, at umask 077 instead of 022, in a time zone 24
# hours away (so that even the date differs), in another locale and with its
# clock a year and a day ahead, both without SOURCE_DATE_EPOCH. Only the
# program and its packages are built, not the tests: the Debian packages as
# build_debian_packages.sh makes them (debian/ with the static profile, the
# changelog naming VERSION), or the Windows zip that CPack makes from the
# windows preset. Where they differ, the test shows how
# (show_differences.sh).
#
#   tests/packages/reproducible_packages_test.sh SOURCE_DIR debian VERSION
#   tests/packages/reproducible_packages_test.sh SOURCE_DIR windows
# Skipped (77) when SOURCE_DIR is not a git work tree, or faketime is missing.
set -euo pipefail
case $#:${2:-} in
3:debian | 2:windows) ;;
*) echo "usage: $0 SOURCE_DIR debian VERSION | SOURCE_DIR windows" >&2; exit 2 ;;
esac
source_dir=$1
kind=$2
version=${3:-}
here=$(realpath "$(dirname "$0")")
source "$here/../support/required_tools.sh"
require_git_tree "$source_dir"
require_tools faketime
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset SOURCE_DATE_EPOCH
commit=$(git -C "$source_dir" rev-parse --verify HEAD)
jobs=${SUM64_JOBS:-$(nproc)}

# Builds the commit in FOLDER and leaves its packages in FOLDER/packages,
# running every step as COMMAND... says.
build_packages() {
    local folder=$1
    shift
    mkdir -p "$folder/packages"
    "$@" git clone --quiet --no-checkout "$source_dir" "$folder/sum64"
    "$@" git -C "$folder/sum64" checkout --quiet "$commit"
    if [ "$kind" = debian ]; then
        SUM64_JOBS=$jobs "$@" "$here/build_debian_packages.sh" "$folder/sum64" "$folder/debian" "$version" >/dev/null
        mv "$folder"/debian/*.deb "$folder/packages/"
    else
        "$@" cmake --preset windows -S "$folder/sum64" -DSUM64_TESTS=OFF >"$folder/configure.log" 2>&1 ||
            { cat "$folder/configure.log" >&2; exit 1; }
        "$@" cmake --build "$folder/sum64/build/windows" -j "$jobs" >"$folder/build.log" 2>&1 ||
            { cat "$folder/build.log" >&2; exit 1; }
        "$@" cpack --config "$folder/sum64/build/windows/CPackConfig.cmake" -B "$folder/cpack" >"$folder/cpack.log" 2>&1 ||
            { cat "$folder/cpack.log" >&2; exit 1; }
        mv "$folder"/cpack/*.zip "$folder/packages/"
    fi
}
first=$scratch/first
second=$scratch/second/in/another/folder
umask_022=(sh -c 'umask 022 && exec "$@"' sh)
umask_077=(sh -c 'umask 077 && exec "$@"' sh)
build_packages "$first" env TZ=UTC LC_ALL=C "${umask_022[@]}"
build_packages "$second" env TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 faketime -f +366d "${umask_077[@]}"

first_packages=$(cd "$first/packages" && ls)
second_packages=$(cd "$second/packages" && ls)
[ -n "$first_packages" ] || { echo "the $kind build made no package" >&2; exit 1; }
[ "$first_packages" = "$second_packages" ] ||
    { echo "the builds made different packages:"$'\n'"$first_packages"$'\n'"and"$'\n'"$second_packages" >&2; exit 1; }
failed=0
for package in $first_packages; do
    if ! cmp -s "$first/packages/$package" "$second/packages/$package"; then
        "$here/show_differences.sh" "$first/packages/$package" "$second/packages/$package" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "reproducible: "$first_packages
exit $failed
