#!/usr/bin/env bash
# install.sh and uninstall.sh of the portable build, case by case, each in a
# home (or prefix) of its own: what they refuse, what they keep of the
# user's, and that an install and its uninstall leave nothing behind.
#
#   bash tests/portable_install_test.sh SCRIPTS [FOLDER]
#
# SCRIPTS is the folder of install.sh, uninstall.sh and the pieces they
# source (dist/portable/); the cases run on a small made-up portable folder
# holding them, as the install needs no real program. FOLDER, an unpacked
# portable build (tools/check-portable.sh), is taken instead of the made-up
# one. Runs as any user; needs no display.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/check-helpers.sh
source "$here/../tools/check-helpers.sh"
checks_named portable-install
scripts=$(realpath "$1")
real=${2:+$(realpath "$2")}

# The made-up folder is small: its cases run in memory when the user can
# make a folder there, as install.sh flushes every file it writes.
work=
if [ -z "$real" ]; then work=$(mktemp -d /dev/shm/velk-portable-test.XXXXXX 2>/dev/null) || work=; fi
[ -n "$work" ] || work=$(mktemp -d "${TMPDIR:-/tmp}/velk-portable-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
nl=$'\n'
tab=$'\t'

# ---- the folders installed -----------------------------------------------------
# made_folder DIR VERSION: a portable folder of invented files, laid out as
# tools/portable.sh lays out the real one.
made_folder() {
  local d=$1 v=$2 f
  mkdir -p "$d"/{bin,libexec,lib,share/applications,share/man/man1,share/metainfo}
  mkdir -p "$d"/share/icons/hicolor/{48x48,scalable}/apps "$d"/share/bash-completion/completions
  for f in velk velk-cli velk-demo; do
    printf '#!/bin/sh\necho "%s %s"\n' "$f" "$v" >"$d/bin/$f"
    printf 'invented program %s %s\n' "$f" "$v" >"$d/libexec/$f"
    chmod 755 "$d/bin/$f" "$d/libexec/$f"
  done
  printf 'invented library %s\n' "$v" >"$d/lib/libQt6Core.so.6"
  printf '[Desktop Entry]\nType=Application\nName=VELK\nExec=velk %%f\nIcon=org.velk.velk\n' \
    >"$d/share/applications/org.velk.velk.desktop"
  printf '.TH VELK 1 %s\n' "$v" >"$d/share/man/man1/velk.1"
  printf '.TH VELK-CLI 1 %s\n' "$v" >"$d/share/man/man1/velk-cli.1"
  printf '<component/>\n' >"$d/share/metainfo/org.velk.velk.metainfo.xml"
  printf 'PNG %s\n' "$v" >"$d/share/icons/hicolor/48x48/apps/org.velk.velk.png"
  printf '<svg/>\n' >"$d/share/icons/hicolor/scalable/apps/org.velk.velk.svg"
  printf 'complete -F _velk velk-cli\n' >"$d/share/bash-completion/completions/velk-cli"
  printf 'VELK %s, portable build\n' "$v" >"$d/README"
  for f in install.sh uninstall.sh options.sh records.sh; do
    if [ -f "$scripts/$f" ]; then install -m 755 "$scripts/$f" "$d/"; fi
  done
}

base=$work/folder
if [ -n "$real" ]; then cp -a "$real" "$base"; else made_folder "$base" 1.0; fi

# new_case NAME: c (the case's folder), h (its home, not made yet) and f (a
# copy of the folder to install from); out holds what the scripts print.
new_case() {
  c=$work/case-$1
  h=$c/home
  f=$c/unpacked
  out=$work/$1.out
  mkdir -p "$c"
  cp -al "$base" "$f"
}

# inst ARGS... and uninst ARGS...: install.sh of the copy and uninstall.sh of
# the installed folder (the copy gone: it runs alone), in the case's home;
# status is the exit status.
inst() {
  status=0
  HOME=$h XDG_DATA_HOME='' "$f/install.sh" "$@" >"$out" 2>&1 || status=$?
}
uninst() {  # uninst: no options (the installed folder is found by the home)
  rm -rf "$f"
  status=0
  HOME=$h XDG_DATA_HOME='' "$h/.local/lib/velk/uninstall.sh" >"$out" 2>&1 || status=$?
}

# tree DIR: what DIR holds, one line each: d PATH, f PATH CHECKSUM, l PATH -> TARGET.
tree() {
  [ -d "$1" ] || return 0
  (cd "$1" && find . -mindepth 1 -print0 | LC_ALL=C sort -z | while IFS= read -r -d '' p; do
    if [ -L "$p" ]; then echo "l $p -> $(readlink "$p")"
    elif [ -d "$p" ]; then echo "d $p"
    else echo "f $p $(cksum <"$p")"; fi
  done)
}
# paths DIR: the paths under DIR, one a line, folders ending in /.
paths() {
  [ -d "$1" ] || return 0
  (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' | LC_ALL=C sort)
}
# lines TEXT...: the texts, one a line, sorted as paths sorts.
lines() { printf '%s\n' "$@" | LC_ALL=C sort; }

# want WHAT COMMAND...: a case's check; the case fails when COMMAND does.
want() {
  if ! "${@:2}"; then
    echo "    not so: $1" >&2
    case_failed=1
  fi
}
said() { grep -qF -- "$1" "$out"; }
shown_out() { sed 's/^/      | /' "$out" >&2; }

# ---- the cases -------------------------------------------------------------------
# Each case_NAME function sets case_failed when one of its checks fails.

# A --prefix that is no absolute path free of control characters: refused,
# named (escaped), exit 2, and nothing written anywhere.
case_prefix_refused() {
  local row prefix shown before
  new_case prefix_refused
  before=$(tree "$c")
  for row in "opt${nl}$c/victim|opt\\n$c/victim" "$c/opt${tab}x|opt\\tx" \
             "$c/opt$(printf '\033')x|opt\\x1Bx" "opt|opt" "|must be an absolute path"; do
    prefix=${row%%|*} shown=${row#*|}
    # A relative prefix is taken from the case's folder.
    status=0
    (cd "$c" && HOME=$h XDG_DATA_HOME='' "$f/install.sh" --prefix "$prefix") >"$out" 2>&1 ||
      status=$?
    want "--prefix $shown: exit 2 (got $status)" test "$status" -eq 2
    want "--prefix $shown: named" said "$shown"
  done
  want "nothing was written" test "$(tree "$c")" = "$before"
}

# Something of another program, or of the user, where install.sh would
# write: refused, named, exit 1, and nothing changed.
case_in_the_way() {
  local row place make before
  for row in \
    ".local/bin/velk|a link to another program|mkdir -p .local/bin && echo other >other && ln -s ../../other .local/bin/velk" \
    ".local/bin/velk-cli|a program of another install|mkdir -p .local/bin && echo other >.local/bin/velk-cli" \
    ".local/share/man/man1/velk.1|another program's man page|mkdir -p .local/share/man/man1 && echo other >.local/share/man/man1/velk.1" \
    ".local/share/applications/org.velk.velk.desktop|a folder|mkdir -p .local/share/applications/org.velk.velk.desktop/x" \
    ".local/lib|a file where a folder must be|mkdir -p .local && echo mine >.local/lib"; do
    place=${row%%|*} row=${row#*|}
    make=${row#*|}
    new_case "in_the_way_${place//[\/.]/_}"
    mkdir -p "$h"
    (cd "$h" && eval "$make")
    before=$(tree "$h")
    inst
    want "$place, ${row%%|*}: exit 1 (got $status)" test "$status" -eq 1
    want "$place, ${row%%|*}: named" said "$h/$place is in the way"
    want "$place, ${row%%|*}: nothing changed" test "$(tree "$h")" = "$before"
  done
}

# What the user changed or put in place of VELK's after the install:
# uninstall.sh keeps it and names it (exit 0), removes everything else, and
# names no folder that is kept only for it.
case_changed_kept() {
  local row place change left
  for row in \
    ".local/share/applications/org.velk.velk.desktop|the menu entry edited|echo X-Mine=true >>.local/share/applications/org.velk.velk.desktop" \
    ".local/share/man/man1/velk.1|a man page put in place of VELK's|rm .local/share/man/man1/velk.1 && echo mine >.local/share/man/man1/velk.1" \
    ".local/bin/velk|the link pointed at another program|echo other >other && ln -sfn ../../other .local/bin/velk" \
    ".local/lib/velk/README|a file of the installed folder edited|echo mine >>.local/lib/velk/README"; do
    place=${row%%|*} row=${row#*|}
    change=${row#*|}
    new_case "changed_${place//[\/.]/_}"
    inst
    (cd "$h" && eval "$change")
    left=$(tree "$h" | awk -v p="./$place" '$2 == p')
    uninst
    want "${row%%|*}: exit 0 (got $status)" test "$status" -eq 0
    want "${row%%|*}: named as kept" said "kept $h/$place:"
    want "${row%%|*}: a note at the end" said "what is named above was kept"
    want "${row%%|*}: no folder named" test "$(grep -c '^uninstall: kept' "$out")" -eq 1
    local expected=() p=$place
    while [ "$p" != "${p%/*}" ]; do p=${p%/*}; expected+=("$p/"); done
    [ "$place" = .local/bin/velk ] && expected+=(other)
    want "${row%%|*}: only it and its folders left" \
      test "$(paths "$h")" = "$(lines "${expected[@]}" "$place")"
    want "${row%%|*}: unchanged" test "$(tree "$h" | awk -v p="./$place" '$2 == p')" = "$left"
    [ "$case_failed" -eq 0 ] || shown_out
  done
}

# The user's own files in the installed folder: a reinstall and the
# uninstall keep them; the folder is named as kept.
case_own_files_in_lib() {
  new_case own_files
  inst
  mkdir -p "$h/.local/lib/velk/saved"
  echo "my notes" >"$h/.local/lib/velk/notes.txt"
  echo "my list" >"$h/.local/lib/velk/saved/list.txt"
  cp -al "$base" "$f.again" 2>/dev/null || true
  status=0
  HOME=$h XDG_DATA_HOME='' "$f.again/install.sh" >"$out" 2>&1 || status=$?
  want "the reinstall: exit 0 (got $status)" test "$status" -eq 0
  want "the reinstall kept notes.txt" grep -qx "my notes" "$h/.local/lib/velk/notes.txt"
  want "the reinstall kept saved/list.txt" grep -qx "my list" "$h/.local/lib/velk/saved/list.txt"
  uninst
  want "uninstall: exit 0 (got $status)" test "$status" -eq 0
  want "uninstall named the installed folder" said "kept $h/.local/lib/velk:"
  want "only the user's files and their folders left" test "$(paths "$h")" = \
    "$(lines .local/ .local/lib/ .local/lib/velk/ .local/lib/velk/notes.txt \
             .local/lib/velk/saved/ .local/lib/velk/saved/list.txt)"
  [ "$case_failed" -eq 0 ] || shown_out
}

# A home without ~/.local: install and uninstall leave it empty.
case_fresh_home() {
  new_case fresh_home
  mkdir -p "$h"
  inst
  want "install: exit 0 (got $status)" test "$status" -eq 0
  want "installed" test -x "$h/.local/bin/velk"
  uninst
  want "uninstall: exit 0 (got $status)" test "$status" -eq 0
  want "said so" said "VELK is removed."
  want "the home is empty again ($(paths "$h" | head -n3 | tr '\n' ' '))" test -z "$(paths "$h")"
}

# The folders that were there before stay, with what they held; those
# install.sh made go.
case_folders_kept() {
  local before
  new_case folders_kept
  mkdir -p "$h/.local/bin" "$h/.local/share/applications" "$h/.local/share/man"
  echo other >"$h/.local/bin/other"
  echo other >"$h/.local/share/applications/other.desktop"
  before=$(tree "$h")
  inst
  uninst
  want "uninstall: exit 0 (got $status)" test "$status" -eq 0
  want "the home as it was" test "$(tree "$h")" = "$before"
}

# --prefix DIR, DIR missing: everything under DIR, nothing in the home; the
# uninstall (--prefix DIR) leaves no folder of DIR behind.
case_prefix_fresh() {
  new_case prefix_fresh
  inst --prefix "$c/opt/velk/"
  want "install: exit 0 (got $status)" test "$status" -eq 0
  want "velk-cli in DIR/bin" test -x "$c/opt/velk/bin/velk-cli"
  want "the man page in DIR/share" test -s "$c/opt/velk/share/man/man1/velk.1"
  want "the home untouched" test ! -e "$h"
  rm -rf "$f"
  status=0
  HOME=$h "$c/opt/velk/lib/velk/uninstall.sh" --prefix "$c/opt/velk" >"$out" 2>&1 || status=$?
  want "uninstall: exit 0 (got $status)" test "$status" -eq 0
  want "no folder of DIR left" test ! -e "$c/opt"
}

# Installed twice: one install, each path recorded once, no file left
# beside the ones written; the menu entry starts the link.
case_twice() {
  new_case twice
  inst && inst
  want "exit 0 (got $status)" test "$status" -eq 0
  want "each path recorded once" \
    test -z "$(sed 's/^[^ ]* [^ ]* //' "$h/.local/lib/velk/installed-files" | sort | uniq -d)"
  want "every file of the folder recorded with its hash" \
    test "$(grep -c "^file [0-9a-f]\{64\} $h/.local/lib/velk/" "$h/.local/lib/velk/installed-files")" \
         -eq "$(cd "$base" && find . -type f | wc -l)"
  want "no file beside those written" test -z "$(find "$h" -name '.*.??????')"
  want "the menu entry starts the link" \
    grep -qx "Exec=$h/.local/bin/velk %f" "$h/.local/share/applications/org.velk.velk.desktop"
  uninst
  want "nothing left" test -z "$(paths "$h")"
}

# A newer version installed over an older one: its files replace the
# older's, a file it no longer has goes, and its uninstall leaves nothing.
case_newer_version() {
  new_case newer_version
  inst
  rm "$f/share/man/man1/velk-cli.1" "$f/README"
  echo "VELK 2.0" >"$f/README"
  echo "new in 2.0" >"$f/share/man/man1/velk-demo.1"
  inst
  want "install: exit 0 (got $status)" test "$status" -eq 0
  want "the newer README" grep -qx "VELK 2.0" "$h/.local/lib/velk/README"
  want "its new man page" test -s "$h/.local/share/man/man1/velk-demo.1"
  want "the dropped man page gone" test ! -e "$h/.local/share/man/man1/velk-cli.1"
  want "the dropped man page gone from the folder" test ! -e "$h/.local/lib/velk/share/man/man1/velk-cli.1"
  uninst
  want "nothing left ($(paths "$h" | head -n3 | tr '\n' ' '))" test -z "$(paths "$h")"
}

# An install stopped halfway (a file that cannot be copied): the next
# install finishes it, and the uninstall leaves nothing.
case_stopped_halfway() {
  new_case stopped_halfway
  mkdir -p "$c/bin"
  printf '#!/bin/sh\ncase "$*" in *libQt6Core*) echo "cp: no room" >&2; exit 1 ;; esac\nexec %s "$@"\n' \
    "$(command -v cp)" >"$c/bin/cp"
  chmod 755 "$c/bin/cp"
  PATH=$c/bin:$PATH inst
  want "the stopped install: exit 1 (got $status)" test "$status" -eq 1
  want "the stopped install named the file" said "could not write $h/.local/lib/velk/lib/libQt6Core.so.6"
  inst
  want "the next install: exit 0 (got $status)" test "$status" -eq 0
  uninst
  want "nothing left ($(paths "$h" | head -n3 | tr '\n' ' '))" test -z "$(paths "$h")"
}

# A home with a blank: the menu entry quotes the link's path.
case_blank_in_home() {
  new_case blank_in_home
  h="$c/the home"
  inst
  want "exit 0 (got $status)" test "$status" -eq 0
  want "the menu entry quotes the path" \
    grep -qx "Exec=\"$h/.local/bin/velk\" %f" "$h/.local/share/applications/org.velk.velk.desktop"
}

# XDG_DATA_HOME takes the menu entry and the icons; the uninstall.sh of the
# unpacked folder removes everything.
case_xdg_data_home() {
  new_case xdg_data_home
  status=0
  HOME=$h XDG_DATA_HOME=$h/data "$f/install.sh" >"$out" 2>&1 || status=$?
  want "exit 0 (got $status)" test "$status" -eq 0
  want "the menu entry and the icons in XDG_DATA_HOME" \
    test -s "$h/data/applications/org.velk.velk.desktop" -a -s "$h/data/icons/hicolor/48x48/apps/org.velk.velk.png"
  status=0
  HOME=$h XDG_DATA_HOME=$h/data "$f/uninstall.sh" >"$out" 2>&1 || status=$?
  want "uninstall: exit 0 (got $status)" test "$status" -eq 0
  want "nothing left" test -z "$(paths "$h")"
}

# installed-files not in the form install.sh writes (a list of bare paths of
# an earlier version, a record split by a newline): install.sh and
# uninstall.sh refuse it, named, and change nothing.
case_records_refused() {
  local row records before script n=0
  for row in "an earlier version's list of paths|$nl.local/bin/velk$nl.local/precious" \
             "a record split by a newline|file 0000 .local/op${nl}.local/precious"; do
    n=$((n + 1))
    new_case "records_$n"
    inst
    records=$h/.local/lib/velk/installed-files
    echo precious >"$h/.local/precious"
    row=${row#*|}
    printf '%s\n' "${row//.local/$h/.local}" >"$records"
    before=$(tree "$h")
    for script in install uninstall; do
      if [ $script = install ]; then inst; else
        status=0
        HOME=$h XDG_DATA_HOME='' "$h/.local/lib/velk/uninstall.sh" >"$out" 2>&1 || status=$?
      fi
      want "$script: exit 1 (got $status)" test "$status" -eq 1
      want "$script: named" said "$records is"
      want "$script: nothing changed" test "$(tree "$h")" = "$before"
    done
  done
}

cases=(
  "prefix_refused     a --prefix with a newline, a tab, an escape, relative or empty is refused"
  "in_the_way         a file, link or folder of another program where install writes is refused"
  "changed_kept       what the user changed or put in place of VELK's is kept by uninstall, named"
  "own_files_in_lib   the user's own files in ~/.local/lib/velk are kept by reinstall and uninstall"
  "fresh_home         an install into a home without ~/.local and its uninstall leave no folder"
  "folders_kept       folders that were there before stay; those install made go"
  "prefix_fresh       --prefix DIR and its uninstall leave no folder of DIR"
  "twice              installed twice: one install, each file recorded once with its hash"
  "newer_version      a newer version replaces the older's files; one it dropped goes"
  "stopped_halfway    an install stopped halfway is finished by the next and undone by uninstall"
  "blank_in_home      a home with a blank: the menu entry quotes the path"
  "xdg_data_home      XDG_DATA_HOME takes the menu entry; the unpacked uninstall.sh removes all"
  "records_refused    installed-files of another form is refused by install and uninstall"
)
for row in "${cases[@]}"; do
  name=${row%% *}
  what=${row#"$name"}
  what=${what#"${what%%[! ]*}"}
  case_failed=0
  "case_$name"
  check "$what" test "$case_failed" -eq 0
  rm -rf "$work"/case-*
done
checks_done
