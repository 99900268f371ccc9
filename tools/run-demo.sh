#!/usr/bin/env bash
# Builds VELK, prepares a fresh demo game in demo/game/ and starts VELK on a
# display. Run it from anywhere; it works in the repository root.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

build_dir=${VELK_BUILD_DIR:-build}
cmake -S . -B "$build_dir"
cmake --build "$build_dir" -j"$(nproc)"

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
echo "Starting VELK. In its first dialog, pick $game/carma2.exe"
echo "(type or paste $(pwd)/$game/carma2.exe into the file name box)."
echo
exec "$build_dir/app/velk"
