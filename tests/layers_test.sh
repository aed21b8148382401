#!/usr/bin/env bash
# The folders are layers: a product file includes only its own folder and the
# folders below it, and never test code. Lists every include that breaks this.
# usage: layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
layers=(base text streams diagnostics sum)

rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

broken=0
for layer in "${layers[@]}"; do
  own=$(rank "$layer")
  while IFS= read -r file; do
    while IFS= read -r included; do
      folder=${included%%/*}
      used=$(rank "$folder")
      if [ "$used" -lt 0 ] || [ "$used" -gt "$own" ]; then
        echo "$file includes $included"
        broken=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done < <(find "$layer" \( -name '*.cpp' -o -name '*.hpp' \) ! -name '*_test.cpp' | sort)
done
[ "$broken" -eq 0 ] && echo "every include of the product runs downward"
exit "$broken"
