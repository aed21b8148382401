#!/usr/bin/env bash
# The upstream tarball that scripts/orig-tarball makes, the one command that
# the README and scripts/source-package both run, is the same bytes from two
# clones of the last commit however their builders' environments differ
# (folder, umask, time zone, locale, clock, git's own tar umask), holds the
# commit's files under sum64-VERSION/, and is named for the upstream version
# on top of debian/changelog.
#
#   tests/packages/orig_tarball_test.sh SOURCE_DIR
# Skipped (77) when SOURCE_DIR is not a git work tree, or faketime is missing.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
require_git_tree "$1"
require_tools faketime dpkg-parsechangelog
source_dir=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
commit=$(git -C "$source_dir" rev-parse --verify HEAD)

failed=0
fail() {
    echo "$*" >&2
    failed=1
}
# Clones the commit into FOLDER and makes its tarball there, as COMMAND... says.
tarball() {
    local folder=$1
    shift
    mkdir -p "$folder"
    git clone --quiet --no-checkout "$source_dir" "$folder/sum64"
    git -C "$folder/sum64" checkout --quiet "$commit"
    (cd "$folder/sum64" && "$@" scripts/orig-tarball "$folder" >/dev/null)
}
tarball "$scratch/first" env TZ=UTC LC_ALL=C sh -c 'umask 022 && exec "$@"' sh
tarball "$scratch/second/in/another/folder" env TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 GIT_CONFIG_COUNT=1 \
    GIT_CONFIG_KEY_0=tar.umask GIT_CONFIG_VALUE_0=0077 faketime -f +366d sh -c 'umask 077 && exec "$@"' sh

version=$(dpkg-parsechangelog --file "$scratch/first/sum64/debian/changelog" --show-field Version)
name=sum64_${version%-*}.orig.tar.gz
first=$scratch/first/$name
second=$scratch/second/in/another/folder/$name
[ -f "$first" ] && [ -f "$second" ] || { echo "no $name:"$'\n'"$(ls "$scratch/first")" >&2; exit 1; }
cmp -s "$first" "$second" || { fail "two clones make different tarballs:"; "$(dirname "$0")/show_differences.sh" "$first" "$second" >&2; }
members=$(tar -tzf "$first" | grep -v '/$' | sed "s|^sum64-${version%-*}/||" | sort)
[ "$members" = "$(git -C "$source_dir" ls-tree -r --name-only "$commit" | sort)" ] ||
    fail "the tarball's files are not the commit's under sum64-${version%-*}/"
[ $failed -eq 0 ] && echo "one upstream tarball: $name, $(stat -c %s "$first") bytes, $(sha256sum <"$first" | cut -c1-16)…"
exit $failed
