#!/usr/bin/env bash
# Checks VELK as a desktop application and as a Debian package:
#   1. cmake --install into a temporary prefix lays out the program, the
#      desktop entry, the icons, the AppStream file and the man page;
#   2. desktop-file-validate and appstreamcli validate --pedantic report no
#      warning and no error;
#   3. the package made by tools/package.sh depends on libqt6widgets6,
#      recommends qt6-wayland and holds usr/bin/velk and the desktop entry;
#   4. lintian reports no error and no warning on the package (--pedantic),
#      which is built with the distribution's hardening flags, has its
#      changelog, copyright file and compressed man pages, in section utils;
#   5. the packaged program, unpacked with dpkg-deb -x into a temporary root,
#      answers --version without a display and passes tools/e2e.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/check-helpers.sh
checks_named check-desktop

bash tools/install-deps.sh test package

id=org.velk.velk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- the package, and the install from its build folder ------------------
deb=$(bash tools/package.sh | tail -n1)
build_dir=${VELK_PACKAGE_BUILD_DIR:-build-package}
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

for f in bin/velk share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/man/man1/velk.1 share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/$id.png \
         share/doc/velk/LICENSE share/doc/velk/NEWS; do
  check "installed $f" test -s "$prefix/$f"
done
for size in 48 64 128 256; do
  got=$(file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png")
  check "icon ${size}x$size is a PNG of that size ($got)" \
    grep -q "PNG image data, $size x $size" <<<"$got"
done

# ---- the validators -----------------------------------------------------
dfv=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) || true
[ -n "$dfv" ] && echo "$dfv"
check "desktop-file-validate: no warning or error" \
  bash -c '! grep -qE "(error|warning):" <<<"$1"' _ "$dfv"
asv_status=0
asv=$(appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" 2>&1) ||
  asv_status=$?
echo "$asv"
check "appstreamcli validate --pedantic: no warning or error" \
  bash -c '[ "$1" -eq 0 ] && ! grep -qE "^[EW]:" <<<"$2"' _ "$asv_status" "$asv"
if command -v man >/dev/null; then
  check "man page renders without a warning" \
    bash -c '[ -z "$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)" ]' _ "$prefix/share/man/man1/velk.1"
fi

# ---- the package's contents ---------------------------------------------
echo "check-desktop: package $deb"
depends=$(dpkg-deb -f "$deb" Depends)
check "depends on libqt6widgets6 ($depends)" grep -q 'libqt6widgets6' <<<"$depends"
check "recommends qt6-wayland" grep -q 'qt6-wayland' <<<"$(dpkg-deb -f "$deb" Recommends)"
root=$work/root
dpkg-deb -x "$deb" "$root"
check "holds usr/bin/velk" test -x "$root/usr/bin/velk"
check "holds the desktop entry" test -s "$root/usr/share/applications/$id.desktop"

for f in usr/bin/velk-cli usr/share/doc/velk/copyright usr/share/doc/velk/changelog.gz \
         usr/share/man/man1/velk.1.gz usr/share/man/man1/velk-cli.1.gz; do
  check "holds $f" test -s "$root/$f"
done
check "section utils" test "$(dpkg-deb -f "$deb" Section)" = utils
check "the changelog is one of the NEWS's releases" \
  bash -c 'zcat "$1" | head -n1 | grep -q "^velk (1\.0\.0) unstable; urgency=medium$"' _ \
  "$root/usr/share/doc/velk/changelog.gz"

# ---- lintian, and the hardening it cannot see ------------------------------
lintian_status=0
lintian_out=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1) ||
  lintian_status=$?
[ -n "$lintian_out" ] && echo "$lintian_out"
check "lintian: no error or warning" test "$lintian_status" -eq 0
for program in velk velk-cli; do
  check "$program binds at load time (BIND_NOW)" \
    bash -c 'readelf -d "$1" | grep -qE "\(FLAGS\).*BIND_NOW"' _ "$root/usr/bin/$program"
done
# The overridden hardening-no-fortify-functions (dist/debian/lintian-overrides).
check "every file compiled with -D_FORTIFY_SOURCE=2" \
  bash -c 'n=$(grep -c "\"command\":" "$1"); [ "$n" -gt 0 ] &&
           [ "$(grep "\"command\":" "$1" | grep -c -- "-D_FORTIFY_SOURCE=2")" -eq "$n" ]' _ \
  "$build_dir/compile_commands.json"

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/velk" --version)
check "--version without a display ($version)" test "$version" = "velk 1.0.0"

# ---- the packaged program, end to end -------------------------------------
check "end-to-end test of the packaged program" \
  env VELK_E2E_OUT="${VELK_E2E_OUT:-$build_dir/e2e}" bash tools/e2e.sh "$root/usr/bin/velk"

checks_done
