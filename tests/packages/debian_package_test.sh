#!/usr/bin/env bash
# The Debian packages that debian/ made in FOLDER (build_debian_packages.sh):
# the program's, with the stripped static program, its compressed manual page,
# changelog and copyright with the notices of what is linked in, and
# debhelper's debug package with the program's debug information where the
# system looks for it by build ID. lintian finds nothing to warn about in
# either, both install into an empty root and leave nothing behind when
# removed, and the unpacked program sums 3 and 4, under the EMULATOR of a
# cross build. ARCHITECTURE, the Debian architecture the packages are for,
# is this machine's by default.
#
#   tests/packages/debian_package_test.sh FOLDER VERSION [ARCHITECTURE [EMULATOR...]]
# Skipped where lintian, or the EMULATOR, is missing.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 FOLDER VERSION [ARCHITECTURE [EMULATOR...]]" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
require_tools lintian dpkg-deb readelf
# Tools' output is read as the C locale writes it, whatever the tester's.
export LC_ALL=C
folder=$(realpath "$1")
# Where build_debian_packages.sh was skipped, so is this.
[ ! -f "$folder/skipped" ] || { cat "$folder/skipped" >&2; exit 77; }
version=$2
architecture=${3:-$(dpkg --print-architecture)}
run_on_target=("${@:4}")
# A cross build's packages are checked only where their machine can be emulated.
[ ${#run_on_target[@]} -eq 0 ] || require_tools "${run_on_target[0]}"
# The compiler that built them, whose archives the program holds.
compiler=$(dpkg-architecture --host-arch "$architecture" --query DEB_HOST_GNU_TYPE 2>/dev/null)-g++
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
    echo "$*" >&2
    failed=1
}
expect_files() {
    local root=$1 file
    shift
    for file in "$@"; do
        [ -f "$root/$file" ] || fail "$root has no $file"
    done
}
# FIELD of PACKAGE is VALUE.
expect_field() {
    local value
    value=$(dpkg-deb --field "$1" "$2")
    [ "$value" = "$3" ] || fail "$(basename "$1"): $2 is '$value', not '$3'"
}
# A file compressed as Debian wants it: no name, no time.
expect_plain_gzip() {
    gzip -t "$1" || fail "$1 is no gzip file"
    [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' ')" = 0000000000 ] || fail "$1 holds a name or a time"
}
section_names() { readelf --wide --section-headers "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\).*/\1/p'; }
# The source package, with its version, that holds the compiler's or the C library's ARCHIVE.
archive_source() {
    local owner
    owner=$(dpkg-query --search "$(realpath "$("$compiler" -print-file-name="$1")")" | sed 's/: .*//')
    dpkg-query --show --showformat='${source:Package} (= ${source:Version})' "$owner"
}

debian_version=$(dpkg-parsechangelog --file "$folder/sum64/debian/changelog" --show-field Version)
[ "${debian_version%-*}" = "$version" ] || fail "debian/changelog names $debian_version, the build $version"
package=$folder/sum64_${debian_version}_$architecture.deb
debug_package=$folder/sum64-dbgsym_${debian_version}_$architecture.deb
for file in "$package" "$debug_package"; do
    [ -f "$file" ] || { echo "no $file; $folder holds:"$'\n'"$(ls "$folder")" >&2; exit 1; }
done

expect_field "$package" Package sum64
expect_field "$package" Version "$debian_version"
expect_field "$package" Architecture "$architecture"
expect_field "$package" Section utils
expect_field "$package" Priority optional
expect_field "$package" Multi-Arch foreign
# The static program depends on no shared library and names the sources of
# the archives it holds: the compiler's and the C library's.
expect_field "$package" Depends ""
expect_field "$package" Built-Using "$(printf '%s\n' "$(archive_source libbacktrace.a)" "$(archive_source libc.a)" |
    sort -u | paste -sd, | sed 's/,/, /g')"
expect_field "$debug_package" Package sum64-dbgsym
expect_field "$debug_package" Depends "sum64 (= $debian_version)"
expect_field "$debug_package" Source sum64
[[ $(dpkg-deb --field "$package" Homepage) == https://* ]] || fail "no Homepage"
# A project address, not a person's and not a placeholder.
maintainer=$(dpkg-deb --field "$package" Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ && $maintainer != *example.* ]] ||
    fail "Maintainer is '$maintainer'"

# lintian's every tag above the informational ones, with the package's own overrides.
lintian --pedantic --fail-on error,warning "$package" "$debug_package" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian:"$'\n'"$(grep -v 'running with root privileges' "$scratch/lintian.log")"

for archive in "$package" "$debug_package"; do
    dpkg -x "$archive" "$scratch/root"
done
expect_files "$scratch/root" usr/bin/sum64 usr/share/man/man1/sum64.1.gz \
    usr/share/doc/sum64/copyright usr/share/doc/sum64/changelog.Debian.gz usr/share/lintian/overrides/sum64
for file in usr/share/man/man1/sum64.1.gz usr/share/doc/sum64/changelog.Debian.gz; do
    expect_plain_gzip "$scratch/root/$file"
done
[[ $(zcat "$scratch/root/usr/share/doc/sum64/changelog.Debian.gz" | head -1) == "sum64 ($debian_version) "* ]] ||
    fail "the changelog does not begin with version $debian_version"
grep -qF "\"sum64 $version\"" <<<"$(zcat "$scratch/root/usr/share/man/man1/sum64.1.gz" | head -1)" ||
    fail "the manual page does not name version $version"
# The copyright carries the notice of each library linked in, under its own licence.
copyright=$scratch/root/usr/share/doc/sum64/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright is not in the machine-readable format"
for licence in libbacktrace-BSD-3-clause 'GPL-2+ with libiberty exception' 'GPL-3+ with GCC-exception-3.1 exception' \
    LGPL-2.1+; do
    grep -qxF "License: $licence" "$copyright" || fail "the copyright has no paragraph of $licence"
done
grep -qF 'Redistributions in binary form must reproduce the above copyright' "$copyright" ||
    fail "the copyright lacks libbacktrace's conditions"

# The program keeps no debug information and no symbols; the debug package
# holds them, compressed, under the program's build ID, and the program
# links to that file.
program=$scratch/root/usr/bin/sum64
# The machine named in the program's ELF header is the architecture's.
machine=$(readelf --file-header "$program" | sed -n 's/^ *Machine: *//p')
case $architecture:$machine in
    amd64:*X86-64 | arm64:AArch64 | s390x:*S/390 | i386:*80386) ;;
    *) fail "the $architecture package holds a program for the machine '$machine'" ;;
esac
sections=$(section_names "$program")
grep -qx '.debug_info' <<<"$sections" && fail "the packaged program holds debug information"
grep -qx '.symtab' <<<"$sections" && fail "the packaged program holds a symbol table"
grep -qx '.gnu_debuglink' <<<"$sections" || fail "the packaged program has no debug link"
# grep -q reads a string: leaving a pipe early, it could fail the pipeline.
grep -q INTERP <<<"$(readelf --program-headers "$program")" && fail "the packaged program is not static"
build_id=$(readelf --notes "$program" | sed -n 's/^ *Build ID: //p')
[ -n "$build_id" ] || fail "the packaged program has no build ID"
debug_file=$scratch/root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
if [ -f "$debug_file" ]; then
    grep -qx '.debug_info' <<<"$(section_names "$debug_file")" || fail "$debug_file holds no debug information"
    # Its flags hold C where the section is compressed.
    readelf --wide --section-headers "$debug_file" | grep -q ' \.debug_info .* [A-Z]*C[A-Z]* ' ||
        fail "$debug_file holds uncompressed debug sections"
else
    fail "the debug package has no usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
fi

# Installed into an empty root of its own (the machine's stays as it is),
# and removed again, the packages leave nothing behind.
install_root=$scratch/installed
mkdir -p "$install_root/var/lib/dpkg/updates" "$install_root/var/lib/dpkg/info"
touch "$install_root/var/lib/dpkg/status"
# The root's dpkg is this machine's, which takes another architecture's packages when told.
in_root() { dpkg --root="$install_root" --log=/dev/null --force-not-root --force-script-chrootless --force-architecture \
    "$@" >"$scratch/dpkg.log" 2>&1 ||
    fail "dpkg $*:"$'\n'"$(cat "$scratch/dpkg.log")"; }
in_root --install "$package" "$debug_package"
expect_files "$install_root" usr/bin/sum64 "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
in_root --purge sum64-dbgsym sum64
left=$(cd "$install_root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg' \
    -not -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "removing the packages leaves:"$'\n'"$left"

# Standard output and error together, then the status.
outcome=$(printf '3 4\n' | "${run_on_target[@]}" "$program" 2>&1; echo "status $?")
[ "$outcome" = $'7\nstatus 0' ] || fail "the unpacked program printed: $outcome"

[ $failed -eq 0 ] && echo "debian packages: $(basename "$package") and $(basename "$debug_package") pass lintian, install, run and go"
exit $failed
