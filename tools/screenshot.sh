#!/usr/bin/env bash
# Takes docs/screenshot.png: VELK's main window on the demo game, under a
# virtual X display. The script plays the player: it types the path of the
# demo's carma2.exe into the start-up file dialog, answers the question about
# the archive with its default (No), and selects a car so that the detail
# boxes are filled.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

# The preset tests' folder, which tools/test.sh builds too.
build_dir=${VELK_BUILD_DIR:-build-tests}
work=demo/screenshot
out=docs/screenshot.png

if [ -z "${VELK_SCREENSHOT_DISPLAY:-}" ]; then
  bash tools/install-deps.sh test
  preset_configure tests "$build_dir"
  preset_build tests "$build_dir" --target velk velk-demo
  rm -rf "$work"
  mkdir -p "$work" docs
  "$build_dir/tools/velk-demo" "$work/game"
  # The same script again, inside a virtual display of its own.
  exec xvfb-run -a -s "-screen 0 800x600x24" env VELK_SCREENSHOT_DISPLAY=1 bash "$0"
fi

# ---- inside the virtual display ----------------------------------------

fail() {
  echo "screenshot: $*" >&2
  exit 1
}
source tools/xdrive.sh
# The program runs with a home of its own: the dialog keeps its settings
# there.
source tools/isolate-home.sh
isolate_home "$(pwd)/$work/scratch"

"$build_dir/app/velk" >"$work/velk.log" 2>&1 &
velk=$!
trap 'kill "$velk" 2>/dev/null || true' EXIT

main=$(open_game "$(pwd)/$work/game/carma2.exe")
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
# Select the fourth installed car: click the first entry of "Cars Installed"
# (its list starts 24 pixels down, 8 from the left), then Down three times.
xdotool mousemove $((X + 40)) $((Y + 32)) click 1
xdotool key Down Down Down
xdotool mousemove $((X + WIDTH + 20)) $((Y + 5))   # no hover highlight
sleep 0.5

import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "screenshot written to $out (${WIDTH}x${HEIGHT})"
