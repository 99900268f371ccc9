#!/usr/bin/env bash
# The includes between the folders run one way:
#
#   app, cli -> session -> game -> cars -> files
#   app -> dialogs -> files      app, cli -> discovery -> files
#   tests, fuzz, bench -> reference -> session, game, cars
#
# Each folder names the folders it may include from; an include of any other
# folder of the project fails. tests/ (the doubles and the suites) may reach
# everything; nothing but tests/ and bench/ includes from tests/.
#
#   bash tests/include_rules_test.sh [SOURCE_DIR]
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# folder: the folders it may include from (besides itself)
declare -A allowed=(
  [files]=""
  [dialogs]="files"
  [discovery]="files"
  [cars]="files"
  [game]="cars files"
  [session]="game cars files"
  [app]="session game cars files dialogs discovery"
  [cli]="session game cars files discovery"
  [reference]="session game cars files"
  [fuzz]="reference session game cars files"
  [tools]="session game cars files"
)

# The folders whose headers are named "folder/Name.h" from the include root.
project_folders=$(for d in */; do d=${d%/}; [ -d "$d" ] && echo "$d"; done)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || { echo "no folder $folder/" >&2; status=1; continue; }
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$hit")
    grep -qx "$target" <<<"$project_folders" || continue   # not a folder of ours
    [ "$target" = "$folder" ] && continue
    ok=0
    for a in ${allowed[$folder]}; do [ "$a" = "$target" ] && ok=1; done
    if [ $ok = 0 ]; then
      echo "$folder/ may not include from $target/: $hit" >&2
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^/"]+/' "$folder" \
             --include='*.h' --include='*.cpp' || true)
done

if [ $status = 0 ]; then
  echo "the includes between the folders run one way"
fi
exit $status
