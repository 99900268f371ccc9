#!/usr/bin/env bash
# Builds VELK in Release with the distribution's hardening flags
# (tools/build-release.sh) and makes its Debian package with CPack; prints the
# package's path on its last line.
#
#   bash tools/package.sh            build-package/velk_VERSION_ARCH.deb
#
# The build is the preset package of CMakePresets.json, in build-package/;
# VELK_PACKAGE_BUILD_DIR names another build folder.
#
# lintian (tools/check-desktop.sh runs it) reports nothing on the package,
# --pedantic included: no error, no warning, no note. The one tag overridden,
# hardening-no-fortify-functions, is not so: the programs are built with
# -D_FORTIFY_SOURCE=2, but no call in them has a buffer size the compiler
# knows, so none is fortified (dist/debian/lintian-overrides).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh package

build_dir=${VELK_PACKAGE_BUILD_DIR:-build-package}
bash tools/build-release.sh package "$build_dir"
rm -f "$build_dir"/velk_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb=$(ls "$build_dir"/velk_*.deb)
echo "$deb"
