#!/usr/bin/env bash
# The version a build names, read from the tree and its commits alone, on a
# history made up around the tree of SOURCE_DIR's last commit: the commit
# that sets the version of project() or a heading or signature line of
# debian/changelog is the release and builds that version; each later commit
# is a snapshot that sorts after the one before it, on the same day too,
# through merges, and before the next release. A tarball builds the version
# it names in .tarball-version, or project()'s without it; a shallow clone,
# which lacks the commits, builds none. The tree itself names one version in
# project() and on top of debian/changelog.
#
#   tests/packages/version_test.sh SOURCE_DIR
# Skipped (77) when SOURCE_DIR is not a git work tree.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
require_git_tree "$1"
require_tools dpkg make
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
repo=$scratch/repo
mkdir "$repo"
git -C "$1" archive HEAD | tar -x -C "$repo"
# The made-up history answers to no one's git settings (signing, hooks).
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
git -C "$repo" init --quiet

failed=0
fail() {
    echo "$*" >&2
    failed=1
}
release=$(sed -n 's/^project(sum64 VERSION \([0-9.]*\) .*/\1/p' "$repo/CMakeLists.txt")
changelog=$(sed -n '1s/^sum64 (\(.*\)-[^-]*).*/\1/p' "$repo/debian/changelog")
[ "$changelog" = "$release" ] || fail "project() names $release, the top of debian/changelog $changelog"
next_release=${release%.*}.$((${release##*.} + 1))

# Commits what is staged, at DATE (UTC), with MESSAGE.
commit() {
    GIT_AUTHOR_DATE=$1 GIT_COMMITTER_DATE=$1 git -C "$repo" -c user.name=test -c user.email=test@localhost \
        commit --quiet --allow-empty -m "$2"
}
hash() { git -C "$repo" rev-parse --short=7 HEAD; }
# The version of the tree in FOLDER, from the command that scripts call, in a
# time zone a day away from UTC in the evening.
tree_version() { TZ=Pacific/Kiritimati cmake -P "$1/cmake/version.cmake"; }
# Checks that the tree in FOLDER (default: the repository) is VERSION, and
# that the versions named so far sort in the order they were named.
named=()
every=()
expect() {
    local version folder=${2:-$repo}
    version=$(tree_version "$folder") || { fail "no version for $1"; return; }
    [ "$version" = "$1" ] || fail "expected $1, the tree is $version"
    if [ ${#named[@]} -gt 0 ] && ! dpkg --compare-versions "${named[-1]}" lt "$version"; then
        fail "$version does not sort after ${named[-1]}"
    fi
    named+=("$version")
    every+=("$version")
}
# The version that the configured build in BUILD names, in its configure
# step and in the manual page.
built_version() {
    local build=$1 configured manual
    configured=$(sed -n 's/^-- sum64 version //p' "$build.log" | tail -n 1)
    manual=$(sed -n '1s/^\.TH SUM64 1 [0-9-]* "sum64 \([^"]*\)".*/\1/p' "$build/doc/sum64.1")
    [ "$manual" = "$configured" ] || fail "the build was configured as $configured, its manual page names $manual"
    echo "$configured"
}
configure() {
    TZ=Pacific/Kiritimati cmake -G "Unix Makefiles" -S "$1" -B "$2" -DSUM64_TESTS=OFF >"$2.log" 2>&1 ||
        { cat "$2.log" >&2; exit 1; }
}

git -C "$repo" add --all
commit 2026-12-20T09:00:00Z "the tree"
expect "$release"
echo "a change" >>"$repo/README.md"
git -C "$repo" add README.md
commit 2026-12-21T09:00:00Z "a change"
expect "$release+1.git20261221.$(hash)"
# The release: the top entry of debian/changelog dated again, as at release.
sed -i '0,/^ -- /s/^\( -- .*  \).*/\1Mon, 21 Dec 2026 09:30:00 +0000/' "$repo/debian/changelog"
git -C "$repo" add debian/changelog
commit 2026-12-21T09:30:00Z "release"
named=()
expect "$release"
configure "$repo" "$scratch/build"
[ "$(built_version "$scratch/build")" = "$release" ] || fail "the release builds $(built_version "$scratch/build")"

# Two snapshots of one day, even of one second, and a branch made earlier
# that day and merged after them.
commit 2026-12-21T10:00:00Z "a snapshot"
expect "$release+1.git20261221.$(hash)"
commit 2026-12-21T10:00:00Z "a snapshot of the same second"
snapshot=$release+2.git20261221.$(hash)
expect "$snapshot"
# A new commit configures the build again.
make -C "$scratch/build" cmake_check_build_system >>"$scratch/build.log" 2>&1 || { cat "$scratch/build.log" >&2; exit 1; }
[ "$(built_version "$scratch/build")" = "$snapshot" ] || fail "the snapshot builds $(built_version "$scratch/build")"
git -C "$repo" checkout --quiet -b side HEAD~1
commit 2026-12-21T09:45:00Z "a branch"
side=$(tree_version "$repo")
git -C "$repo" checkout --quiet -
GIT_COMMITTER_DATE=2026-12-21T11:00:00Z git -C "$repo" -c user.name=test -c user.email=test@localhost \
    merge --quiet --no-ff -m "merge" side
merged=$release+4.git20261221.$(hash)
expect "$merged"
dpkg --compare-versions "$side" lt "$merged" || fail "$merged does not sort after $side, which it merges"

# A tarball of that commit, with the file that names its version and without.
mkdir "$scratch/tarball" "$scratch/bare"
printf '%s\n' "$merged" >"$scratch/.tarball-version"
git -C "$repo" archive --add-file="$scratch/.tarball-version" HEAD | tar -x -C "$scratch/tarball"
named=()
expect "$merged" "$scratch/tarball"
configure "$scratch/tarball" "$scratch/tarball-build"
[ "$(built_version "$scratch/tarball-build")" = "$merged" ] || fail "the tarball builds $(built_version "$scratch/tarball-build")"
git -C "$repo" archive HEAD | tar -x -C "$scratch/bare"
named=()
expect "$release" "$scratch/bare"

# A shallow clone does not know how many commits it is after the release.
git clone --quiet --depth 1 "file://$repo" "$scratch/shallow"
if shallow=$(tree_version "$scratch/shallow" 2>&1); then
    fail "a shallow clone names version $shallow"
fi

# The next release, and its first snapshot.
named=("$merged")
sed -i "s/^project(sum64 VERSION $release /project(sum64 VERSION $next_release /" "$repo/CMakeLists.txt"
{
    printf 'sum64 (%s-1) unstable; urgency=medium\n\n  * The next release.\n\n' "$next_release"
    printf ' -- test <test@localhost>  Tue, 22 Dec 2026 09:00:00 +0000\n\n'
    cat "$repo/debian/changelog"
} >"$scratch/changelog"
cp "$scratch/changelog" "$repo/debian/changelog"
git -C "$repo" add CMakeLists.txt debian/changelog
commit 2026-12-22T09:00:00Z "the next release"
expect "$next_release"
commit 2026-12-22T10:00:00Z "after the next release"
expect "$next_release+1.git20261222.$(hash)"

[ $failed -eq 0 ] && echo "versions: ${every[*]}"
exit $failed
