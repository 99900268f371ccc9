#!/usr/bin/env bash
# Builds VELK, prepares a fresh demo game in demo/game/ and starts VELK on a
# display. Run it from anywhere; it works in the repository root.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

bash tools/install-deps.sh run

# The tests' packages are not needed here. Where they are installed the
# build is the preset tests, so that its folder serves tools/test.sh as
# well; otherwise the preset release.
preset=release
[ "$(dpkg-query -W -f='${db:Status-Status}' libgtest-dev 2>/dev/null)" = installed ] && preset=tests
build_dir=${VELK_BUILD_DIR:-build-$preset}
preset_configure "$preset" "$build_dir"
preset_build "$preset" "$build_dir" --target velk velk-demo

# A fresh copy every time: whatever an earlier run changed is thrown away.
game=demo/game
rm -rf "$game"
mkdir -p demo
"$build_dir/tools/velk-demo" "$game"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: VELK is a desktop program and needs one." >&2
  echo "The demo game is ready in $game; start $build_dir/app/velk on a desktop." >&2
  exit 1
fi

echo
echo "Starting VELK. In its first dialog, type (or paste) this path into the"
echo "file name box and press Enter:"
echo
echo "    $(pwd)/$game/carma2.exe"
echo
echo "Then answer No to the question about DATA.TWT (or Yes once you have"
echo "imported the archive's cars: see the README)."
echo
exec "$build_dir/app/velk"
