#!/usr/bin/env bash
# Installs the build into a prefix and makes its Debian package; both hold
# the program and its manual page in the usual places, the package is named
# for the machine that the program is built for, and the program unpacked
# from the package sums 3 and 4, under the EMULATOR of a cross build.
#
#   tests/debian_package_test.sh BUILD_DIR [EMULATOR]
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 BUILD_DIR [EMULATOR]" >&2; exit 2; }
build=$(realpath "$1")
run_on_target=("${@:2}")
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

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
expect_files "$scratch/prefix" bin/sum64 share/man/man1/sum64.1

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
packages=("$scratch"/package/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "cpack made no single .deb" >&2; exit 1; }
package=${packages[0]}
dpkg -x "$package" "$scratch/root"
program="$scratch/root/usr/bin/sum64"
# The Debian architecture of the machine named in the program's ELF header.
machine=$(readelf --file-header "$program" | sed -n 's/^ *Machine: *//p')
case $machine in
    *X86-64) architecture=amd64 ;;
    AArch64) architecture=arm64 ;;
    *S/390) architecture=s390x ;;
    *80386) architecture=i386 ;;
    *) echo "no Debian architecture known for the machine '$machine'" >&2; exit 1 ;;
esac
[ "$(basename "$package")" = "sum64_$(dpkg-deb --field "$package" Version)_$architecture.deb" ] ||
    fail "unusual package name $(basename "$package")"

for field in Package:sum64 Architecture:"$architecture" Section:utils; do
    value=$(dpkg-deb --field "$package" "${field%%:*}")
    [ "$value" = "${field#*:}" ] || fail "${field%%:*} is '$value', not '${field#*:}'"
done
for field in Maintainer Description; do
    [ -n "$(dpkg-deb --field "$package" "$field")" ] || fail "no $field"
done

expect_files "$scratch/root" usr/bin/sum64 usr/share/man/man1/sum64.1
# A static program may leave Depends empty; any other needs its libraries named.
# grep -q reads a string: leaving a pipe early, it could fail the pipeline.
if ! grep -q INTERP <<<"$(readelf --program-headers "$program")"; then
    [ -z "$(dpkg-deb --field "$package" Depends)" ] || fail "a static program with Depends"
else
    [ -n "$(dpkg-deb --field "$package" Depends)" ] || fail "a dynamic program without Depends"
fi

# Standard output and error together, then the status.
outcome=$(printf '3 4\n' | "${run_on_target[@]}" "$program" 2>&1; echo "status $?")
[ "$outcome" = $'7\nstatus 0' ] || fail "the unpacked program printed: $outcome"

[ $failed -eq 0 ] && echo "debian package: $(basename "$package") installs and runs"
exit $failed
