#!/usr/bin/env bash
# shellcheck disable=SC2088  # "~" in the commands run as player: the shell in the root expands it
# Checks the portable build (tools/portable.sh) as a player without root
# meets it, on a system without Qt:
#   1. the folder leaves glibc's and the driver's OpenGL, EGL and GLX
#      libraries out, holds the Qt plugins, and every program, library and
#      plugin has its run path to lib/; the launchers refuse a glibc older
#      than the libraries need; the folder carries velk-demo;
#      install.sh and uninstall.sh on this folder, case by case, each in a
#      temporary home (tests/portable_install_test.sh);
#   2. a fresh Debian 12 root (debootstrap, minbase) gets only what the
#      README asks of the system (libegl1, libglx0, libopengl0, fontconfig
#      with fonts-dejavu-core, xkb-data) and a normal user, player;
#   3. there, as player: the archive unpacks, install.sh installs into
#      ~/.local, every program, library and plugin finds all it loads,
#      velk --version and velk-cli --version answer, the folder's velk-demo
#      writes the demo game, on which velk-cli list prints what the built
#      velk-cli prints;
#   4. the installed velk, started in the root through its link in
#      ~/.local/bin with a system QT_PLUGIN_PATH set, passes tools/e2e.sh
#      (real X events on a virtual display outside the root: start, a car
#      moved, Export), loading its plugins from its own folder only;
#   5. uninstall.sh leaves nothing in ~/.local, which the install made, not
#      even the folder.
# It needs root (debootstrap, chroot, mount); without it, it says so and
# exits 77 (skipped; tools/test.sh says why), except in CI, where it fails. VELK_PORTABLE_ROOT_CACHE=FILE
# keeps the prepared root in FILE (.tar) and takes it from there next time;
# VELK_DEBIAN_MIRROR names the archive to take the root from (default: the
# one apt uses here).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh
source tools/check-helpers.sh
checks_named check-portable

if [ "$(id -u)" -ne 0 ]; then
  checks_skipped "needs root to prepare the test's Debian root (debootstrap, chroot, mount)"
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

# ---- 1. the archive ------------------------------------------------------------
tarball=$(bash tools/portable.sh | tail -n1)
build_dir=${VELK_PORTABLE_BUILD_DIR:-build-portable}
name=$(basename "$tarball" .tar.gz)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
check "named $name" test "$name" = "velk-$version-linux-x86_64"
mkdir -p "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
folder=$work/unpacked/$name
for f in bin/velk bin/velk-cli bin/velk-demo libexec/velk libexec/velk-cli libexec/velk-demo \
         install.sh uninstall.sh; do
  check "holds $f, executable" test -x "$folder/$f"
done
for f in README options.sh records.sh libexec/qt.conf lib/libQt6Widgets.so.6 lib/libQt6Core.so.6 lib/libxcb.so.1 \
         plugins/platforms/libqxcb.so plugins/platforms/libqwayland-generic.so \
         plugins/platforms/libqwayland-egl.so plugins/platforms/libqoffscreen.so \
         plugins/wayland-shell-integration/libxdg-shell.so \
         plugins/wayland-decoration-client/libbradient.so \
         plugins/platforminputcontexts/libcomposeplatforminputcontextplugin.so \
         plugins/xcbglintegrations/libqxcb-glx-integration.so \
         plugins/imageformats/libqtiff.so lib/libtiff.so.6 \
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

# install.sh and uninstall.sh on this folder, case by case (the table runs
# in the plain suite too, on a made-up folder).
check "the install cases of tests/portable_install_test.sh on this folder" \
  bash tests/portable_install_test.sh dist/portable "$folder"
check "README says how to try the demo" grep -q 'bin/velk-demo' "$folder/README"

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

check "the folder's velk-demo writes the demo game" \
  as_player '~/.local/lib/velk/bin/velk-demo ~/game >/dev/null'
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
  [ "$checks_failed" -eq 0 ] || tail -n 30 "$out/run/velk.log" >&2
fi
if [ -s "$out/run/screenshot.png" ]; then
  mkdir -p "$build_dir/portable-e2e"
  cp "$out/run/screenshot.png" "$build_dir/portable-e2e/"
fi
umount "$out"

# ---- 5. uninstalled ---------------------------------------------------------------
check "uninstall.sh runs" as_player '~/.local/lib/velk/uninstall.sh'
left=
if [ -e "$home/.local" ]; then left=$(cd "$home" && find .local | head -n5 | tr '\n' ' ' || true); fi
check "nothing is left of ~/.local, which the install made (${left:-nothing})" test -z "$left"

checks_done
