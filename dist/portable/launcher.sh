#!/bin/sh
# Starts @PROGRAM@ of this portable VELK folder (tools/portable.sh made it),
# also through a link to this file (install.sh puts one in ~/.local/bin).
# The program and its libraries find each other by their run paths and
# libexec/qt.conf.
set -eu
here=$(dirname "$(readlink -f "$0")")

# The libraries here need this glibc or a newer one; without it the
# loader's message would name a symbol version, not the cause.
need=@GLIBC@
have=$(getconf GNU_LIBC_VERSION 2>/dev/null | sed -n 's/^glibc //p' || true)
if [ -n "$have" ]; then
  oldest=$(printf '%s\n%s\n' "$need" "$have" | sort -t. -k1,1n -k2,2n | head -n1)
  if [ "$oldest" != "$need" ]; then
    echo "@PROGRAM@: this build needs glibc $need or newer; this system has $have." >&2
    exit 1
  fi
fi

# The plugins of a Qt installed on the system do not fit the Qt libraries
# here: only the plugins of this folder are loaded.
unset QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
exec "$here/../libexec/@PROGRAM@" "$@"
