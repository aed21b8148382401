#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need, when any is missing.
set -euo pipefail

packages=(
  g++ cmake make libgtest-dev           # the POSIX build and its tests
  libbenchmark-dev                      # the micro-benchmarks, built by every check
  g++-mingw-w64-x86-64-posix wine wine64 tmux  # the Windows build, run under Wine:
  lld-16                                # compiled by clang 16, linked with its PDB
  clang-16 libclang-rt-16-dev           # the fuzz targets (libFuzzer, sanitizers)
  clang-tidy-16 clang-format-16         # the checks and the layout of the sources
  groff-base man-db mandoc unzip        # the checks of the manual page and the packages
  lintian file git                      # the Debian package's check, its debug package, its dates
  dpkg-dev debhelper autopkgtest faketime  # the Debian source package, its tests, its builds' clocks,
  reprotest disorderfs fuse3 diffoscope-minimal  # its builds' variations (file order on FUSE), their differences,
  dpkg-repack                           # and the machine's own packages kept aside meanwhile
  ninja-build valgrind mawk gawk python3  # bench/README.md: its build, instruction counts and peers,
  hyperfine time                        # wall time side by side, peak memory
  g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu  # the cross builds for other machines,
  googletest qemu-user                  # their GoogleTest from its sources, run under user-mode emulation
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
