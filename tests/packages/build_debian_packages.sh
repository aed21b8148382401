#!/usr/bin/env bash
# Builds the Debian packages of SOURCE_DIR as debian/ makes them, binary
# only and without the tests, with the build profile pkg.sum64.static, as
# the README's route for the static package does: from a copy of the files
# git lists (committed or not, so that a change is tested before its
# commit) in FOLDER/sum64, with VERSION named on top of its changelog
# (scripts/debian-snapshot). The packages land in FOLDER; FOLDER/sum64 keeps
# the build, whose program is the packaged one before it was stripped.
# The other package tests read what it leaves and build nothing themselves.
# With ARCHITECTURE, a Debian architecture other than this machine's, it
# cross-builds them for that one (the profile cross, with Debian's cross
# compiler).
#
#   tests/packages/build_debian_packages.sh SOURCE_DIR FOLDER VERSION [ARCHITECTURE]
# Skipped (77) without debhelper, or where SOURCE_DIR is not a git work tree;
# FOLDER/skipped then says why.
set -euo pipefail
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 SOURCE_DIR FOLDER VERSION [ARCHITECTURE]" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
folder=$(realpath -m "$2")
version=$3
rm -rf "$folder"
mkdir -p "$folder/sum64"
# The tests that read the packages skip with the same reason.
if ! reason=$( (require_git_tree "$1" && require_tools dpkg-buildpackage dh) 2>&1); then
    echo "$reason" | tee "$folder/skipped" >&2
    exit 77
fi
source_dir=$(realpath "$1")
profiles=pkg.sum64.static,nocheck
cross=()
if [ $# -eq 4 ] && [ "$4" != "$(dpkg --print-architecture)" ]; then
    # The build dependencies are this machine's, which dpkg-checkbuilddeps
    # would look for as the other architecture's.
    profiles=cross,$profiles
    cross=(--host-arch="$4" --no-check-builddeps)
fi
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && xargs -0 sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh) |
    tar -C "$source_dir" --null --files-from=- -cf - | tar -C "$folder/sum64" -xf -
"$folder/sum64/scripts/debian-snapshot" "$version" >/dev/null
(cd "$folder/sum64" && DEB_BUILD_OPTIONS="nocheck parallel=${SUM64_JOBS:-$(nproc)}" \
    dpkg-buildpackage --build=binary --no-sign --build-profiles="$profiles" "${cross[@]}") >"$folder/build.log" 2>&1 ||
    { tail -n 100 "$folder/build.log" >&2; echo "dpkg-buildpackage failed; its log: $folder/build.log" >&2; exit 1; }
echo "built:" $(cd "$folder" && ls *.deb)
