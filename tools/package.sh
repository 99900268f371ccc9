#!/usr/bin/env bash
# Builds VELK in Release and makes its Debian package with CPack; prints the
# package's path on its last line.
#
#   bash tools/package.sh            build-package/velk_VERSION_ARCH.deb
#
# VELK_PACKAGE_BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh package

build_dir=${VELK_PACKAGE_BUILD_DIR:-build-package}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target velk
rm -f "$build_dir"/velk_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb=$(ls "$build_dir"/velk_*.deb)
echo "$deb"
