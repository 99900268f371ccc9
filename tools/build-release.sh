#!/usr/bin/env bash
# Builds the programs as they are shipped (the Debian package,
# tools/package.sh, and the portable build, tools/portable.sh): Release, with
# the distribution's hardening flags as dpkg-buildflags gives them
# (hardening=+all: fortified functions, stack protector, full RELRO with
# immediate binding, format checks).
#
#   bash tools/build-release.sh BUILD_DIR
#
# The build folder is configured for the prefix /usr; cmake --install
# --prefix DIR puts it elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake takes no CPPFLAGS: the preprocessor's flags go with the compiler's.
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target velk velk-cli
