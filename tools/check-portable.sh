#!/usr/bin/env bash
# shellcheck disable=SC2088  # "~" in the commands run as player: the shell in the root expands it
# Checks the portable build (tools/portable.sh) as a player without root
# meets it, on a system without Qt:
#   1. the folder leaves glibc's and the driver's OpenGL, EGL and GLX
#      libraries out, holds the Qt plugins, and every program, library and
#      plugin has its run path to lib/; the launchers refuse a glibc older
#      than the libraries need; install.sh and uninstall.sh in a temporary
#      home: twice, a blank in the path, XDG_DATA_HOME, --prefix, another
#      install's program in the way;
#   2. a fresh Debian 12 root (debootstrap, minbase) gets only what the
#      README asks of the system (libegl1, libglx0, libopengl0, fontconfig
#      with fonts-dejavu-core, xkb-data) and a normal user, player;
#   3. there, as player: the archive unpacks, install.sh installs into
#      ~/.local, every program, library and plugin finds all it loads,
#      velk --version and velk-cli --version answer, velk-cli list on the
#      demo game prints what the built velk-cli prints;
#   4. the installed velk, started in the root through its link in
#      ~/.local/bin with a system QT_PLUGIN_PATH set, passes tools/e2e.sh
#      (real X events on a virtual display outside the root: start, a car
#      moved, Export), loading its plugins from its own folder only;
#   5. uninstall.sh leaves nothing of VELK in ~/.local.
# It needs root (debootstrap, chroot, mount). VELK_PORTABLE_ROOT_CACHE=FILE
# keeps the prepared root in FILE (.tar) and takes it from there next time;
# VELK_DEBIAN_MIRROR names the archive to take the root from (default: the
# one apt uses here).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

if [ "$(id -u)" -ne 0 ]; then
  # As the file-system tests do: said and skipped, except in CI.
  echo "check-portable: needs root to prepare the test's Debian root (debootstrap, chroot, mount)" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  echo "check-portable: skipped" >&2
  exit 0
fi
bash tools/install-deps.sh test package

work=$(mktemp -d)
root=$work/root
out=$work/e2e
uid=4242
cleanup() {
  local mounted=0 m
  for m in "$out" "$root/proc"; do
    if mountpoint -q "$m" 2>/dev/null; then umount "$m" 2>/dev/null || umount -l "$m" || mounted=1; fi
  done
  # --one-file-system: never into a mount left behind.
  if [ $mounted -eq 0 ]; then rm -rf --one-file-system "$work"; else
    echo "check-portable: could not unmount under $work; left in place" >&2
  fi
}
trap cleanup EXIT
failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "check-portable: ok: $what"
  else
    echo "check-portable: FAILED: $what" >&2
    failed=1
  fi
}

# ---- 1. the archive ------------------------------------------------------------
tarball=$(bash tools/portable.sh | tail -n1)
build_dir=${VELK_PORTABLE_BUILD_DIR:-build-portable}
name=$(basename "$tarball" .tar.gz)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
check "named $name" test "$name" = "velk-$version-linux-x86_64"
mkdir -p "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
folder=$work/unpacked/$name
for f in bin/velk bin/velk-cli libexec/velk libexec/velk-cli install.sh uninstall.sh; do
  check "holds $f, executable" test -x "$folder/$f"
done
for f in README libexec/qt.conf lib/libQt6Widgets.so.6 lib/libQt6Core.so.6 lib/libxcb.so.1 \
         plugins/platforms/libqxcb.so plugins/platforms/libqwayland-generic.so \
         plugins/platforms/libqwayland-egl.so plugins/platforms/libqoffscreen.so \
         plugins/wayland-shell-integration/libxdg-shell.so \
         plugins/wayland-decoration-client/libbradient.so \
         plugins/platforminputcontexts/libcomposeplatforminputcontextplugin.so \
         plugins/xcbglintegrations/libqxcb-glx-integration.so \
         share/applications/org.velk.velk.desktop share/icons/hicolor/256x256/apps/org.velk.velk.png \
         share/man/man1/velk.1 share/man/man1/velk-cli.1 translations/qtbase_de.qm \
         share/doc/velk/LICENSE share/doc/velk/third-party/PACKAGES \
         share/doc/velk/third-party/libqt6core6/copyright \
         share/doc/velk/third-party/libxcb1/copyright; do
  check "holds $f" test -s "$folder/$f"
done
left_in=$(find "$folder/lib" -regextype egrep \
  -regex '.*/(libc|libm|libdl|libpthread|librt|ld-linux.*|libEGL|libGLX|libOpenGL|libGLdispatch|libGL)\.so.*' \
  -printf '%f ')
check "leaves glibc's and the GL libraries to the system (${left_in:-none here})" test -z "$left_in"
bad_paths=""
while IFS= read -r f; do
  case $f in
    */plugins/*) want='$ORIGIN/../../lib' ;;
    *) want='$ORIGIN/../lib' ;;
  esac
  got=$(patchelf --print-rpath "$f")
  [ "$got" = "$want" ] || bad_paths+=" ${f#"$folder"/}($got)"
done < <(find "$folder/libexec" "$folder/lib" "$folder/plugins" -type f ! -name qt.conf)
check "every program, library and plugin runs from \$ORIGIN (${bad_paths:-all do})" test -z "$bad_paths"

# The launcher's check of glibc, with getconf telling another version.
mkdir -p "$work/fake-bin"
for have in 2.31 2.35 2.36 2.41 3.0; do
  printf '#!/bin/sh\necho "glibc %s"\n' "$have" >"$work/fake-bin/getconf"
  chmod +x "$work/fake-bin/getconf"
  got=$(PATH="$work/fake-bin:$PATH" "$folder/bin/velk-cli" --version 2>&1 || true)
  case $have in
    2.3[0-5]) want="velk-cli: this build needs glibc 2.36 or newer; this system has $have." ;;
    *) want="velk-cli $version" ;;
  esac
  check "the launcher with glibc $have: $want" test "$got" = "$want"
done

# install.sh and uninstall.sh, each case in a home of its own.
case_home() { rm -rf "$work/h"; mkdir -p "$work/h/$1"; echo "$work/h/$1"; }
h=$(case_home plain)
HOME=$h XDG_DATA_HOME='' "$folder/install.sh" >/dev/null && HOME=$h XDG_DATA_HOME='' "$folder/install.sh" >/dev/null
check "installing twice leaves one install" \
  bash -c '[ -x "$1/.local/bin/velk" ] && [ ! -e "$1/.local/lib/velk.new" ] && [ ! -e "$1/.local/lib/velk.old" ] &&
           [ "$(sort "$1/.local/lib/velk/installed-files" | uniq -d)" = "" ]' _ "$h"
HOME=$h "$h/.local/lib/velk/uninstall.sh" >/dev/null
check "uninstall.sh from the installed folder removes all" test -z "$(find "$h" ! -type d)"
h=$(case_home "with space")
HOME=$h XDG_DATA_HOME='' "$folder/install.sh" >/dev/null
check "a home with a blank: the menu entry quotes the path" \
  grep -qx "Exec=\"$h/.local/bin/velk\" %f" "$h/.local/share/applications/org.velk.velk.desktop"
h=$(case_home xdg)
HOME=$h XDG_DATA_HOME=$h/data "$folder/install.sh" >/dev/null
check "XDG_DATA_HOME takes the menu entry and the icons" \
  test -s "$h/data/applications/org.velk.velk.desktop" -a -s "$h/data/icons/hicolor/64x64/apps/org.velk.velk.png"
HOME=$h "$folder/uninstall.sh" >/dev/null
check "uninstall.sh from the unpacked folder removes all" test -z "$(find "$h" ! -type d)"
h=$(case_home prefix)
HOME=$h/home "$folder/install.sh" --prefix "$h/opt" >/dev/null
check "--prefix puts everything under DIR" \
  bash -c '[ -x "$1/opt/bin/velk-cli" ] && [ -s "$1/opt/share/man/man1/velk.1" ] && [ ! -e "$1/home" ]' _ "$h"
HOME=$h/home "$folder/uninstall.sh" --prefix "$h/opt" >/dev/null
check "uninstall.sh --prefix removes all" test -z "$(find "$h" ! -type d)"
h=$(case_home other)
mkdir -p "$h/.local/bin"
echo "another install" >"$h/.local/bin/velk"
status=0
HOME=$h XDG_DATA_HOME='' "$folder/install.sh" >/dev/null 2>&1 || status=$?
check "a program of another install in the way: install.sh stops and changes nothing" \
  bash -c '[ "$1" -ne 0 ] && [ "$(cat "$2/.local/bin/velk")" = "another install" ] &&
           [ "$(find "$2" ! -type d | wc -l)" -eq 1 ]' _ "$status" "$h"

# ---- 2. a Debian root without Qt ---------------------------------------------------
start=$(date +%s)
system_pieces=libegl1,libglx0,libopengl0,fontconfig,fonts-dejavu-core,xkb-data
cache=${VELK_PORTABLE_ROOT_CACHE:-}
if [ -n "$cache" ] && [ -s "$cache" ]; then
  mkdir -p "$root"
  tar -xf "$cache" -C "$root"
  echo "check-portable: the root from $cache"
else
  mirror=${VELK_DEBIAN_MIRROR:-$(apt-get indextargets --format '$(REPO_URI) $(CODENAME)' \
    'Created-By: Packages' 'Origin: Debian' | awk '$2 == "bookworm" { print $1; exit }')}
  if [ -z "$mirror" ]; then
    echo "check-portable: apt knows no archive of Debian 12 here; set VELK_DEBIAN_MIRROR" >&2
    exit 1
  fi
  if ! debootstrap --variant=minbase --include="$system_pieces" bookworm "$root" "$mirror" \
       >"$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log" >&2
    echo "check-portable: debootstrap failed" >&2
    exit 1
  fi
  chroot "$root" useradd --create-home --uid $uid --user-group player
  chroot "$root" apt-get clean
  if [ -n "$cache" ]; then tar -cf "$cache" -C "$root" .; fi
fi
echo "check-portable: the root is ready after $(( $(date +%s) - start )) s"
qt_in_root=$(find "$root" -xdev -name 'libQt*' | head -n3)
check "the root holds no Qt (${qt_in_root:-none})" test -z "$qt_in_root"
mount -t proc proc "$root/proc"

as_player() {  # as_player SCRIPT: runs sh -c SCRIPT as player in the root
  chroot --userspec=$uid:$uid "$root" env -i HOME=/home/player PATH=/usr/bin:/bin LANG=C.UTF-8 \
    sh -c "$1"
}

# ---- 3. installed by the player ----------------------------------------------------
cp "$tarball" "$root/home/player/"
chown $uid:$uid "$root/home/player/$name.tar.gz"
check "unpacks and installs as player" \
  as_player "cd && tar -xzf $name.tar.gz && rm $name.tar.gz && ./$name/install.sh && rm -r $name"
home=$root/home/player
for f in .local/bin/velk .local/bin/velk-cli; do
  check "~/$f links into ~/.local/lib/velk" \
    test "$(readlink "$home/$f")" = "/home/player/.local/lib/velk/bin/${f##*/}"
done
for f in applications/org.velk.velk.desktop icons/hicolor/48x48/apps/org.velk.velk.png \
         icons/hicolor/scalable/apps/org.velk.velk.svg man/man1/velk.1; do
  check "~/.local/share/$f" test -s "$home/.local/share/$f"
done
check "the menu entry starts the installed link" \
  grep -qx 'Exec=/home/player/.local/bin/velk %f' "$home/.local/share/applications/org.velk.velk.desktop"
for d in bash-completion/completions zsh/vendor-completions fish/vendor_completions.d; do
  if [ -d "$folder/share/$d" ]; then
    check "completions in ~/.local/share/$d" \
      test "$(ls "$folder/share/$d")" = "$(ls "$home/.local/share/$d" 2>/dev/null)"
  fi
done
missing=$(as_player 'cd ~/.local/lib/velk && for f in libexec/velk libexec/velk-cli lib/* plugins/*/*.so; do
                       ldd "$f" | sed -n "s|^[[:space:]]*\([^ ]*\) => not found.*|$f: \1|p"; done')
check "every program, library and plugin finds all it loads (${missing:-all do})" test -z "$missing"
got=$(as_player '~/.local/bin/velk --version' 2>&1 || true)
check "velk --version ($got)" test "$got" = "velk $version"
got=$(as_player '~/.local/bin/velk-cli --version' 2>&1 || true)
check "velk-cli --version ($got)" test "$got" = "velk-cli $version"

preset_build portable "$build_dir" --target velk-demo >/dev/null
"$build_dir/tools/velk-demo" "$home/game" >/dev/null
chown -R $uid:$uid "$home/game"
want=$("$build_dir/cli/velk-cli" --game "$home/game" list 2>&1)
got=$(as_player '~/.local/bin/velk-cli --game ~/game list' 2>&1 || true)
check "velk-cli list on the demo game prints what the built velk-cli prints ($(wc -l <<<"$got") lines)" \
  test "$got" = "$want"
check "velk-cli list shows the demo's 20 installed cars" \
  test "$(grep -c . <<<"$got")" -ge 20

# ---- 4. the window, through real X events ------------------------------------------
# The display is outside the root (its socket is in the abstract namespace,
# which the root shares); the demo game, the expected files and the
# program's home are in a folder bound at the same path inside and out.
mkdir -p "$out" "$root$out"
mount --bind "$root$out" "$out"
mkdir -p "$out/system-plugins/platforms"
cat >"$work/velk-in-root" <<EOF2
#!/bin/sh
# The installed velk, started as player in the test's root.
set -e
cp "\$XAUTHORITY" "\$VELK_E2E_OUT/Xauthority"
chown -R $uid:$uid "\$VELK_E2E_OUT"
export XAUTHORITY="\$VELK_E2E_OUT/Xauthority" QT_PLUGIN_PATH=$out/system-plugins QT_DEBUG_PLUGINS=1
exec chroot --userspec=$uid:$uid "$root" /home/player/.local/bin/velk "\$@"
EOF2
chmod +x "$work/velk-in-root"
check "end-to-end test of the installed portable velk" \
  env VELK_E2E_OUT="$out/run" bash tools/e2e.sh "$work/velk-in-root"
if [ -f "$out/run/velk.log" ]; then
  check "its plugins came from its own folder" \
    grep -q '/home/player/.local/lib/velk/plugins' "$out/run/velk.log"
  check "a system QT_PLUGIN_PATH was not searched" \
    bash -c '! grep -q "system-plugins" "$1"' _ "$out/run/velk.log"
  [ $failed -eq 0 ] || tail -n 30 "$out/run/velk.log" >&2
fi
if [ -s "$out/run/screenshot.png" ]; then
  mkdir -p "$build_dir/portable-e2e"
  cp "$out/run/screenshot.png" "$build_dir/portable-e2e/"
fi
umount "$out"

# ---- 5. uninstalled ---------------------------------------------------------------
check "uninstall.sh runs" as_player '~/.local/lib/velk/uninstall.sh'
left=$(cd "$home" && find .local ! -type d | head -n5)
check "nothing of VELK is left in ~/.local (${left:-nothing})" test -z "$left"

if [ $failed -ne 0 ]; then
  echo "check-portable: some checks failed" >&2
  exit 1
fi
echo "check-portable: all checks passed"
