#!/usr/bin/env bash
# The version a build names, in the manual page it installs, from the git history of a clone of SOURCE_DIR's last commit:
# before the release's tag a snapshot that sorts before the release, on the
# tagged commit the release, after it a snapshot that sorts after it, each
# snapshot naming the commit's date in UTC and the commit; and from a tarball
# made by git archive, without any history, project()'s version.
#
#   tests/packages/version_test.sh SOURCE_DIR
# Skipped (77) when SOURCE_DIR is not a git work tree.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
require_git_tree "$1"
require_tools dpkg
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone --quiet "$1" "$scratch/clone"
release=$(sed -n 's/^project(sum64 VERSION \([0-9.]*\) .*/\1/p' "$scratch/clone/CMakeLists.txt")
git -C "$scratch/clone" tag --delete "v$release" >/dev/null 2>&1 || true

failed=0
fail() {
    echo "$*" >&2
    failed=1
}
# The version that a build of FOLDER names in its manual page. Configured
# in a time zone far from UTC.
built_version() {
    local build=$scratch/build-$RANDOM
    TZ=Pacific/Kiritimati cmake -S "$1" -B "$build" -DSUM64_TESTS=OFF >"$build.log" 2>&1 ||
        { cat "$build.log" >&2; exit 1; }
    sed -n '1s/^\.TH SUM64 1 [0-9-]* "sum64 \([^"]*\)".*/\1/p' "$build/doc/sum64.1"
}
commit_stamp() { TZ=UTC git -C "$scratch/clone" log -1 --date=format-local:%Y%m%d --format=%cd.%h --abbrev=7; }

before=$(built_version "$scratch/clone")
[ "$before" = "$release~git$(commit_stamp)" ] || fail "before the tag: $before"

git -C "$scratch/clone" -c user.name=test -c user.email=test@localhost tag -a -m "release" "v$release"
tagged=$(built_version "$scratch/clone")
[ "$tagged" = "$release" ] || fail "on the tag: $tagged"

git -C "$scratch/clone" -c user.name=test -c user.email=test@localhost commit --quiet --allow-empty -m "after the release"
after=$(built_version "$scratch/clone")
[ "$after" = "$release+git$(commit_stamp)" ] || fail "after the tag: $after"

dpkg --compare-versions "$before" lt "$tagged" && dpkg --compare-versions "$tagged" lt "$after" &&
    dpkg --compare-versions "$after" lt "${release%.*}.$((${release##*.} + 1))" ||
    fail "$before, $tagged and $after do not sort between the releases"

mkdir "$scratch/tarball"
git -C "$scratch/clone" archive HEAD | tar -x -C "$scratch/tarball"
from_tarball=$(built_version "$scratch/tarball")
[ "$from_tarball" = "$release" ] || fail "from a tarball: $from_tarball"

[ $failed -eq 0 ] && echo "versions: $before, $tagged, $after; from a tarball $from_tarball"
exit $failed
