#!/usr/bin/env bash
# The include rule catches a wrong arrow in each room: a copy of the
# project's sources gets one planted include at a time, and
# tests/include_rules_test.sh must refuse each, naming the file.
#
#   bash tests/include_rules_planted_test.sh [SOURCE_DIR]
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-includes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# room: the header it must not include
cases=(
  "cars game/GameReading.h"
  "cars session/Game.h"
  "game session/Game.h"
  "game app/MainView.h"
  "session app/MainView.h"
  "session cli/Commands.h"
  "session dialogs/Dialogs.h"
  "files cars/CarRecord.h"
)

# The sources only (headers and .cpp), without the build folders.
mkdir -p "$work/src"
(cd "$root" && find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print0 |
   tar --null -cf - -T -) | tar -xf - -C "$work/src"
bash "$root/tests/include_rules_test.sh" "$work/src" >/dev/null ||
  { echo "the unchanged copy is refused" >&2; exit 1; }

failed=0
for c in "${cases[@]}"; do
  read -r room header <<<"$c"
  planted="$work/src/$room/Planted.cpp"
  printf '#include "%s"\n' "$header" >"$planted"
  if out=$(bash "$root/tests/include_rules_test.sh" "$work/src" 2>&1); then
    echo "not refused: $room/ including $header" >&2; failed=1
  elif ! grep -q "$room/Planted.cpp" <<<"$out"; then
    echo "refused without naming the file: $room/ including $header: $out" >&2; failed=1
  fi
  rm -f "$planted"
done
[ $failed = 0 ] && echo "each planted include is refused (${#cases[@]} cases)"
exit $failed
