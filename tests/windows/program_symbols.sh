#!/usr/bin/env bash
# nm for the tests of the Windows build: the program's symbols are in its
# PDB, not in a symbol table of the program, and the linker's map beside it
# (PROGRAM.map) lists every one; each is printed as nm prints a defined
# global, with -C demangled. Any other file goes to the nm of $SUM64_NM.
set -euo pipefail
file=${!#}
map=${file%.exe}.map
if [[ $file != *.exe ]] || [ ! -f "$map" ]; then
    exec "${SUM64_NM:?}" "$@"
fi
demangle='cat'
for argument in "$@"; do
    [ "$argument" = -C ] && demangle='c++filt'
done
# A symbol's line has its address, then its name in the map's last column.
awk 'substr($0, 18, 23) ~ /^ +0 +$/ && substr($0, 41, 1) != " " { print $1 " T " substr($0, 41) }' "$map" |
    sort -u | "$demangle"
