#!/usr/bin/env bash
# Installs the build into a prefix and makes its Debian packages: the
# program's, with the stripped program, its compressed manual page and
# changelog and its copyright, and the debug package with the program's debug
# information where the system looks for it by build ID. Both are named for
# the machine that the program is built for, lintian finds nothing to warn
# about in either, and the program unpacked from the package sums 3 and 4,
# under the EMULATOR of a cross build.
#
#   tests/packages/debian_package_test.sh BUILD_DIR VERSION [EMULATOR]
# Skipped where lintian, or file, which CPack reads the program with, is missing.
set -euo pipefail
[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: $0 BUILD_DIR VERSION [EMULATOR]" >&2; exit 2; }
source "$(dirname "$0")/../support/required_tools.sh"
require_tools lintian file dpkg-deb readelf
build=$(realpath "$1")
version=$2
run_on_target=("${@:3}")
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
# A file compressed as Debian wants it: maximum compression, no name, no time.
expect_plain_gzip() {
    gzip -t "$1" || fail "$1 is no gzip file"
    [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' ')" = 0000000000 ] || fail "$1 holds a name or a time"
}
section_names() { readelf --wide --section-headers "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\).*/\1/p'; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
expect_files "$scratch/prefix" bin/sum64 share/man/man1/sum64.1.gz share/doc/sum64/copyright share/doc/sum64/changelog.gz
# lintian's overrides belong to a Debian package, not to an install elsewhere.
[ -e "$scratch/prefix/share/lintian" ] && fail "cmake --install put lintian overrides in the prefix"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
packages=("$scratch"/package/*.deb)
debug_packages=("$scratch"/package/*.ddeb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "cpack made no single .deb" >&2; exit 1; }
[ ${#debug_packages[@]} -eq 1 ] && [ -f "${debug_packages[0]}" ] || { echo "cpack made no single .ddeb" >&2; exit 1; }
package=${packages[0]}
debug_package=${debug_packages[0]}
dpkg -x "$package" "$scratch/root"
program=$scratch/root/usr/bin/sum64
# The Debian architecture of the machine named in the program's ELF header.
machine=$(readelf --file-header "$program" | sed -n 's/^ *Machine: *//p')
case $machine in
    *X86-64) architecture=amd64 ;;
    AArch64) architecture=arm64 ;;
    *S/390) architecture=s390x ;;
    *80386) architecture=i386 ;;
    *) echo "no Debian architecture known for the machine '$machine'" >&2; exit 1 ;;
esac
[ "$(basename "$package")" = "sum64_${version}_$architecture.deb" ] ||
    fail "unusual package name $(basename "$package")"
[ "$(basename "$debug_package")" = "sum64-dbgsym_${version}_$architecture.ddeb" ] ||
    fail "unusual debug package name $(basename "$debug_package")"

expect_field "$package" Package sum64
expect_field "$package" Version "$version"
expect_field "$package" Architecture "$architecture"
expect_field "$package" Section utils
expect_field "$package" Priority optional
expect_field "$package" Multi-Arch foreign
expect_field "$debug_package" Package sum64-dbgsym
expect_field "$debug_package" Depends "sum64 (= $version)"
expect_field "$debug_package" Source sum64
# As the program's is foreign, the debug package's Multi-Arch is left unsaid.
grep -q '^Multi-Arch:' <<<"$(dpkg-deb --field "$debug_package")" && fail "the debug package has a Multi-Arch of its own"
[[ $(dpkg-deb --field "$package" Homepage) == https://* ]] || fail "no Homepage"
# A project address, not a person's and not a placeholder.
maintainer=$(dpkg-deb --field "$package" Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ && $maintainer != *example.* ]] ||
    fail "Maintainer is '$maintainer'"
[ -n "$(dpkg-deb --field "$package" Description)" ] || fail "no Description"

# lintian's every tag above the informational ones, with the package's own overrides.
lintian --pedantic --fail-on error,warning "$package" "$debug_package" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian:"$'\n'"$(grep -v 'running with root privileges' "$scratch/lintian.log")"

# Every folder 0755, whatever the umask of the build.
for archive in "$package" "$debug_package"; do
    closed=$(dpkg-deb --contents "$archive" | awk '/^d/ && $1 != "drwxr-xr-x" { print $1, $6 }')
    [ -z "$closed" ] || fail "$(basename "$archive") has folders that are not 0755:"$'\n'"$closed"
done

dpkg -x "$debug_package" "$scratch/root"
expect_files "$scratch/root" usr/bin/sum64 usr/share/man/man1/sum64.1.gz \
    usr/share/doc/sum64/copyright usr/share/doc/sum64/changelog.gz
for file in usr/share/man/man1/sum64.1.gz usr/share/doc/sum64/changelog.gz; do
    expect_plain_gzip "$scratch/root/$file"
done
[[ $(zcat "$scratch/root/usr/share/doc/sum64/changelog.gz" | head -1) == "sum64 ($version) "* ]] ||
    fail "the changelog does not begin with version $version"
grep -qF "\"sum64 $version\"" <<<"$(zcat "$scratch/root/usr/share/man/man1/sum64.1.gz" | head -1)" ||
    fail "the manual page does not name version $version"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$scratch/root/usr/share/doc/sum64/copyright" || fail "the copyright is not in the machine-readable format"

# The program keeps no debug information and no symbols; the debug package
# holds them under the program's build ID, and the program links to that file.
sections=$(section_names "$program")
grep -qx '.debug_info' <<<"$sections" && fail "the packaged program holds debug information"
grep -qx '.symtab' <<<"$sections" && fail "the packaged program holds a symbol table"
grep -qx '.gnu_debuglink' <<<"$sections" || fail "the packaged program has no debug link"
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

# A static program may leave Depends empty, and names the sources of the
# libraries it holds; any other needs its libraries named.
# grep -q reads a string: leaving a pipe early, it could fail the pipeline.
if ! grep -q INTERP <<<"$(readelf --program-headers "$program" 2>/dev/null)"; then
    [ -z "$(dpkg-deb --field "$package" Depends)" ] || fail "a static program with Depends"
    expect_files "$scratch/root" usr/share/lintian/overrides/sum64
    # The C library's source: glibc, or the cross toolchain's for a cross build.
    [ -n "$(dpkg-deb --field "$package" Built-Using)" ] || fail "a static program without Built-Using"
else
    [ -n "$(dpkg-deb --field "$package" Depends)" ] || fail "a dynamic program without Depends"
    [ -z "$(dpkg-deb --field "$package" Built-Using)" ] || fail "a dynamic program with Built-Using"
    [ -e "$scratch/root/usr/share/lintian" ] && fail "a dynamic program with the static one's lintian override"
fi

# Standard output and error together, then the status.
outcome=$(printf '3 4\n' | "${run_on_target[@]}" "$program" 2>&1; echo "status $?")
[ "$outcome" = $'7\nstatus 0' ] || fail "the unpacked program printed: $outcome"

[ $failed -eq 0 ] && echo "debian package: $(basename "$package") and $(basename "$debug_package") install, pass lintian and run"
exit $failed
