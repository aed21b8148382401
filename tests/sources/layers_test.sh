#!/usr/bin/env bash
# The folders are layers (layers.txt): a product file includes only its own
# folder and the folders below it, and never test code, and its first line
# names its own layer alone (// Layer text/.), so that a change of the order
# touches no file. Lists every file that breaks this.
# usage: layers_test.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/layers.sh"
cd "$1"
read_layers .

rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

broken=0
for layer in "${layers[@]}"; do
  own=$(rank "$layer")
  while IFS= read -r file; do
    if [ "$(head -n 1 "$file")" != "// Layer $layer/." ]; then
      echo "$file does not begin with: // Layer $layer/."
      broken=1
    fi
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
[ "$broken" -eq 0 ] && echo "every product file names its layer, and every include runs downward"
exit "$broken"
