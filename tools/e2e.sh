#!/usr/bin/env bash
# The end-to-end test: drives a VELK program through real X events on a
# virtual display, the typical run of a player, and checks what it wrote.
#
#   bash tools/e2e.sh PROGRAM        PROGRAM: a built or an installed velk
#
# On a fresh demo game it types the absolute path of carma2.exe into the
# program's own file dialog and presses Enter, answers the question about the
# archive with its default (No), clicks the first car of "Cars Available"
# with the mouse, clicks the left arrow, clicks "Export Cars to Carmageddon "
# and answers Yes with the keyboard, then leaves with Exit. The game's four
# list files must then hold exactly the expected bytes: the two lists as the
# program's writer writes the demo's cars after the move, and the two
# backups the demo's own files; the race list, the cars' own files and
# pictures are never written. Exits
# non-zero on any difference.
#
# The helpers come from VELK_E2E_DEMO and VELK_E2E_EXPECTED (velk-demo and
# velk-e2e-expected), else from the build folder VELK_BUILD_DIR (the preset
# tests' build-tests), where they are built when missing. The screenshot and
# the logs go to VELK_E2E_OUT (VELK_BUILD_DIR/e2e).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${VELK_E2E_DISPLAY:-}" ]; then
  if [ $# -ne 1 ]; then
    echo "usage: $0 PROGRAM" >&2
    exit 2
  fi
  program=$(realpath "$1")
  build_dir=${VELK_BUILD_DIR:-$root/build-tests}
  demo_tool=${VELK_E2E_DEMO:-$build_dir/tools/velk-demo}
  expected_tool=${VELK_E2E_EXPECTED:-$build_dir/tests/velk-e2e-expected}
  if [ ! -x "$demo_tool" ] || [ ! -x "$expected_tool" ]; then
    source "$root/tools/preset.sh"
    preset_configure tests "$build_dir" >/dev/null
    preset_build tests "$build_dir" --target velk-demo velk-e2e-expected >/dev/null
  fi
  for tool in xvfb-run xdotool import; do
    if ! command -v $tool >/dev/null; then
      echo "e2e: $tool is missing: bash tools/install-deps.sh test" >&2
      exit 1
    fi
  done
  out=${VELK_E2E_OUT:-$build_dir/e2e}
  rm -rf "$out"
  mkdir -p "$out"
  out=$(realpath "$out")
  "$demo_tool" "$out/game" >/dev/null
  "$demo_tool" "$out/pristine" >/dev/null
  "$expected_tool" "$out/expected" 0
  export VELK_E2E_PROGRAM=$program VELK_E2E_OUT=$out VELK_E2E_DISPLAY=1
  # The same script again, inside a virtual display of its own.
  exec xvfb-run -a -s "-screen 0 800x600x24" bash "$0"
fi

# ---- inside the virtual display ----------------------------------------

out=$VELK_E2E_OUT
game=$out/game

fail() {
  echo "e2e: FAIL: $*" >&2
  import -window root "$out/failure.png" 2>/dev/null &&
    echo "e2e: the screen at the failure: $out/failure.png" >&2
  exit 1
}

source "$root/tools/xdrive.sh"

# The centre of a control of the main window in screen pixels: its place in
# twips from the layout table in app/Layout.cpp (15 twips to a pixel), from
# the window's client origin $X,$Y.
control_rect() {
  local line
  line=$(grep -E "\{\"$1\", K::[A-Za-z]+," "$root/app/Layout.cpp" | head -n1)
  [ -n "$line" ] || fail "no control $1 in app/Layout.cpp"
  echo "$line" | sed -E 's/^.*K::[A-Za-z]+, &[A-Za-z]+::[A-Za-z0-9]+, [^,]*, ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*$/\1 \2 \3 \4/'
}

control_point() {
  local left top width height
  read -r left top width height < <(control_rect "$1")
  echo "$((X + (left + width / 2) / 15)) $((Y + (top + height / 2) / 15))"
}

click_control() {
  local point
  point=$(control_point "$1")
  # shellcheck disable=SC2086
  xdotool mousemove $point sleep 0.1 click 1
  sleep 0.3
}

# The program runs with a home of its own: the dialog keeps its settings
# there.
source "$root/tools/isolate-home.sh"
isolate_home "$out/scratch"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

"$VELK_E2E_PROGRAM" >"$out/velk.log" 2>&1 &
velk=$!
trap 'kill "$velk" 2>/dev/null || true' EXIT

main=$(open_game "$game/carma2.exe")
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"

# The first car of "Cars Available": half a row below the list's top, a
# little in from its left edge.
read -r left top _ _ < <(control_rect CarsAvailable)
xdotool mousemove $((X + left / 15 + 30)) $((Y + top / 15 + 9)) sleep 0.1 click 1
sleep 0.3

click_control AddCarButton
click_control ExportButton
ask=$(wait_window "^Export current car list to Carmageddon 2$")
take_keyboard "$ask"
xdotool key y        # Yes
wait_gone "$ask"

done_box=$(wait_window "^VELK$")
take_keyboard "$done_box"
xdotool key Return
wait_gone "$done_box"

sleep 0.5
xdotool mousemove $((X + WIDTH + 20)) $((Y + 5))   # no hover highlight
sleep 0.3
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/screenshot.png"

click_control QuitButton
for _ in $(seq 50); do kill -0 "$velk" 2>/dev/null || break; sleep 0.1; done
kill -0 "$velk" 2>/dev/null && fail "Exit did not end the program"
status=0
wait "$velk" || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "the program exited with $status (log: $out/velk.log)"

# ---- the files ----------------------------------------------------------

bad=0
same() {
  if cmp -s "$1" "$2"; then
    echo "e2e: ok: ${1#"$out"/}"
  else
    echo "e2e: DIFFERS: ${1#"$out"/} and ${2#"$out"/}" >&2
    bad=1
  fi
}
same "$game/data/opponent.txt" "$out/expected/opponent.txt"
same "$game/data/available.txt" "$out/expected/available.txt"
same "$game/data/opponent.old" "$out/pristine/data/opponent.txt"
same "$game/data/available.old" "$out/pristine/data/available.txt"
same "$game/data.twt" "$out/pristine/data.twt"
same "$game/data/races.txt" "$out/pristine/data/races.txt"
same "$game/data/SAVEDGAMES.ARS" "$out/pristine/data/SAVEDGAMES.ARS"
# The cars' own files and pictures are the game's: never written.
for folder in cars intrface; do
  if diff -r "$game/data/$folder" "$out/pristine/data/$folder" >/dev/null; then
    echo "e2e: ok: game/data/$folder/"
  else
    echo "e2e: DIFFERS: game/data/$folder/ and pristine/data/$folder/" >&2
    bad=1
  fi
done
listing=$(cd "$game/data" && LC_ALL=C ls -A | tr '\n' ' ')
if [ "$listing" != "SAVEDGAMES.ARS available.old available.txt cars intrface opponent.old opponent.txt races.txt " ]; then
  echo "e2e: DIFFERS: data/ holds: $listing" >&2
  bad=1
fi
echo "e2e: screenshot: $out/screenshot.png"
[ $bad -eq 0 ] || fail "the written files differ from the expected ones"
echo "e2e: passed"
