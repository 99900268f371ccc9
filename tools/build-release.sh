#!/usr/bin/env bash
# Builds the programs as they are shipped (the Debian package,
# tools/package.sh, and the portable build, tools/portable.sh): the preset
# package or portable of CMakePresets.json, Release, with the distribution's
# hardening flags as dpkg-buildflags gives them (hardening=+all: fortified
# functions, stack protector, full RELRO with immediate binding, format
# checks), which the preset takes from CXXFLAGS, CPPFLAGS and LDFLAGS.
#
#   bash tools/build-release.sh package|portable [BUILD_DIR]
#
# BUILD_DIR defaults to the preset's folder, build-package or build-portable.
# The build folder is configured for the prefix /usr; cmake --install
# --prefix DIR puts it elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh
preset=${1:-}
case "$preset" in
  package | portable) ;;
  *) echo "usage: $0 package|portable [BUILD_DIR]" >&2; exit 2 ;;
esac
build_dir=${2:-build-$preset}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake takes no CPPFLAGS: the preset puts them beside the compiler's flags.
CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS)
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS CPPFLAGS LDFLAGS

preset_configure "$preset" "$build_dir" >/dev/null
preset_build "$preset" "$build_dir" --target velk velk-cli
