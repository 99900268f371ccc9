#!/usr/bin/env bash
# Makes the portable build, for players who cannot install packages: a
# folder that runs as it is, without root and without Qt on the system, as a
# .tar.gz; prints its path on the last line.
#
#   bash tools/portable.sh      build-portable/velk-VERSION-linux-x86_64.tar.gz
#
# The folder holds:
#   bin/velk, bin/velk-cli,     launchers (dist/portable/launcher.sh)
#     bin/velk-demo
#   libexec/velk, velk-cli      the programs, built by tools/build-release.sh
#   libexec/velk-demo           the demo game's maker (tools/make_demo.cpp),
#                               to try VELK on
#   libexec/qt.conf             where Qt finds its plugins and translations
#   lib/                        every library the programs and plugins load,
#                               but glibc's and the driver's OpenGL, EGL and
#                               GLX (see "left to the system" below)
#   plugins/                    the Qt plugins: platforms xcb, wayland and
#                               offscreen, the Wayland shell, decoration and
#                               EGL plugins, the xcb GL plugins, the input
#                               contexts (compose, ibus), the image formats
#   translations/               Qt's own texts (the standard dialogs)
#   share/                      what cmake --install lays out: the menu
#                               entry, icons, AppStream file, man pages,
#                               shell completions, licence; and in
#                               share/doc/velk/third-party/ the copyright
#                               files and versions of the Debian packages
#                               the libraries and plugins come from
#   install.sh, uninstall.sh,   dist/portable/: the install, its undoing
#     options.sh, records.sh,   and the pieces both source; what the
#     README                    player reads first
# Every program, library and plugin gets a run path to lib/ ($ORIGIN/../lib;
# $ORIGIN/../../lib from plugins/TYPE/), set with patchelf.
#
# The build is the preset portable of CMakePresets.json (built as the Debian
# package's), in build-portable/; VELK_PORTABLE_BUILD_DIR names another build
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

bash tools/install-deps.sh package

build_dir=${VELK_PORTABLE_BUILD_DIR:-build-portable}
bash tools/build-release.sh portable "$build_dir" >/dev/null
preset_build portable "$build_dir" --target velk-demo >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
name=velk-$version-linux-x86_64
work=$build_dir/portable
stage=$work/$name
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build_dir" --prefix "$(realpath "$work")/$name" --strip >/dev/null

# ---- the programs and their launchers --------------------------------------
mkdir -p "$stage/libexec"
for program in velk velk-cli; do
  mv "$stage/bin/$program" "$stage/libexec/$program"
done
install -m 755 -s "$build_dir/tools/velk-demo" "$stage/libexec/velk-demo"
cat >"$stage/libexec/qt.conf" <<'CONF'
[Paths]
Prefix=..
Libraries=lib
LibraryExecutables=libexec
Plugins=plugins
Translations=translations
CONF

# ---- Qt's plugins and translations -----------------------------------------
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
qt_translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)
plugin_sources=()
plugins=(
  platforms/libqxcb.so platforms/libqwayland-generic.so platforms/libqwayland-egl.so
  platforms/libqoffscreen.so
  'wayland-shell-integration/*.so' 'wayland-decoration-client/*.so'
  wayland-graphics-integration-client/libqt-plugin-wayland-egl.so
  'xcbglintegrations/*.so' 'platforminputcontexts/*.so' 'imageformats/*.so'
)
for pattern in "${plugins[@]}"; do
  found=0
  for f in $qt_plugins/$pattern; do
    [ -f "$f" ] || continue
    found=1
    mkdir -p "$stage/plugins/$(dirname "$pattern")"
    cp "$f" "$stage/plugins/$(dirname "$pattern")/"
    plugin_sources+=("$f")
  done
  if [ $found -eq 0 ]; then
    echo "portable: no Qt plugin $qt_plugins/$pattern (bash tools/install-deps.sh package)" >&2
    exit 1
  fi
done
# The cars' pictures in the tooltips are TIFF images: the plugin must be
# among the image formats (its libtiff comes along with the plugins'
# libraries).
if [ ! -f "$stage/plugins/imageformats/libqtiff.so" ]; then
  echo "portable: no TIFF plugin $qt_plugins/imageformats/libqtiff.so (bash tools/install-deps.sh package)" >&2
  exit 1
fi
mkdir -p "$stage/translations"
cp "$qt_translations"/qtbase_*.qm "$stage/translations/"

# ---- the libraries -----------------------------------------------------------
# Left to the system: glibc's libraries (those of Debian's libc6, the loader
# included), which the system's own programs share, and the driver's
# OpenGL, EGL and GLX with the dispatcher they share (libGLdispatch), which
# must match the graphics driver installed.
declare -A system_lib=([linux-vdso.so.1]=1 [libEGL.so.1]=1 [libGLX.so.0]=1
                       [libOpenGL.so.0]=1 [libGLdispatch.so.0]=1 [libGL.so.1]=1)
while IFS= read -r f; do
  case $f in *.so | *.so.*) system_lib[$(basename "$f")]=1 ;; esac
done < <(dpkg -L libc6)

sources=()
mapfile -t elves < <(find "$stage/libexec" "$stage/plugins" -type f ! -name qt.conf)
mkdir -p "$stage/lib"
# ldd lists what each program and plugin loads, the libraries' own needs
# included.
for elf in "${elves[@]}"; do
  while read -r soname arrow path _; do
    [ "$arrow" = "=>" ] || continue
    [ -n "${system_lib[$soname]:-}" ] && continue
    if [ "$path" = "not" ]; then
      echo "portable: ${elf#"$stage"/} needs $soname, which is not installed" >&2
      exit 1
    fi
    if [ ! -e "$stage/lib/$soname" ]; then
      cp -L "$path" "$stage/lib/$soname"
      sources+=("$path")
    fi
  done < <(ldd "$elf")
done

# The licences of what the folder carries: the copyright file of each Debian
# package a library or plugin came from, and the packages' versions (their
# sources are Debian's).
third=$stage/share/doc/velk/third-party
mkdir -p "$third"
candidates=()
for path in "${sources[@]}" "${plugin_sources[@]}"; do
  candidates+=("$path")
  case $path in /usr/*) candidates+=("${path#/usr}") ;; *) candidates+=("/usr$path") ;; esac
done
owners=$(dpkg -S "${candidates[@]}" 2>/dev/null || true)
owned=$(sed 's/^[^ ]*: //' <<<"$owners")
for path in "${sources[@]}" "${plugin_sources[@]}"; do
  if ! grep -qxF -e "${path#/usr}" -e "/usr${path#/usr}" <<<"$owned"; then
    echo "portable: $path is of no Debian package; its licence is unknown" >&2
    exit 1
  fi
done
mapfile -t packages < <(sed 's/:.*//' <<<"$owners" | sort -u)
for pkg in "${packages[@]}"; do
  mkdir -p "$third/$pkg"
  cp -L "/usr/share/doc/$pkg/copyright" "$third/$pkg/copyright"
done
dpkg-query -W -f='${binary:Package} ${Version} (source: ${source:Package} ${source:Version})\n' \
  "${packages[@]}" | sed 's/:amd64 / /' >"$third/PACKAGES"

# ---- run paths -----------------------------------------------------------------
for f in "$stage"/libexec/velk "$stage"/libexec/velk-cli "$stage"/libexec/velk-demo "$stage"/lib/*; do
  patchelf --set-rpath '$ORIGIN/../lib' "$f"
done
for f in "$stage"/plugins/*/*.so; do
  patchelf --set-rpath '$ORIGIN/../../lib' "$f"
done

# The newest glibc version any of them needs: the launchers check it.
glibc=$(for f in "$stage"/libexec/velk "$stage"/libexec/velk-cli "$stage"/libexec/velk-demo "$stage"/lib/* "$stage"/plugins/*/*.so; do
          readelf -V --wide "$f"
        done | grep -oE 'Name: GLIBC_[0-9]+\.[0-9]+' | sed 's/.*GLIBC_//' |
        sort -t. -k1,1n -k2,2n | tail -n1)
for program in velk velk-cli velk-demo; do
  sed -e "s/@PROGRAM@/$program/g" -e "s/@GLIBC@/$glibc/g" dist/portable/launcher.sh \
    >"$stage/bin/$program"
  chmod 755 "$stage/bin/$program"
done
install -m 755 dist/portable/install.sh dist/portable/uninstall.sh "$stage/"
install -m 644 dist/portable/options.sh dist/portable/records.sh "$stage/"
sed "s/@VERSION@/$version/g" dist/portable/README >"$stage/README"

# ---- the archive ---------------------------------------------------------------
tarball=$build_dir/$name.tar.gz
rm -f "$tarball"
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$work" -cf - "$name" |
  gzip -9n >"$tarball"
echo "portable: $name: $(du -sh "$stage" | cut -f1) in $(find "$stage" -type f | wc -l) files," \
     "$(du -h "$tarball" | cut -f1) packed; needs glibc $glibc" >&2
echo "$tarball"
