# The options of install.sh and uninstall.sh and the places they work in.
# Both source this file from the folder they are in (install.sh copies it
# into the installed folder, beside uninstall.sh, which then runs alone).
#
#   velk_options NAME ARGS...  parses [--prefix DIR] [-h|--help]: sets
#                              prefix_given (0 or 1) and prefix to DIR
#                              without its trailing slashes; refuses a
#                              DIR that is not absolute or holds a control
#                              character (exit 2)
#   velk_places NAME           sets bindir, app and share: under the prefix,
#                              else ~/.local/bin, ~/.local/lib/velk and
#                              $XDG_DATA_HOME (~/.local/share)
#   velk_shown TEXT            prints TEXT with its control characters
#                              written out (\n, \t, \r, \xHH; \\)
#
# No path these scripts record may hold a control character: installed-files
# keeps one record a line, and a newline in a path would split its record.
#
# shellcheck shell=sh disable=SC2034  # the places are for the scripts

velk_shown() {
  printf '%s' "$1" | od -An -v -to1 | LC_ALL=C awk '
    { for (i = 1; i <= NF; i++) {
        n = substr($i, 1, 1) * 64 + substr($i, 2, 1) * 8 + substr($i, 3, 1)
        if (n == 10) s = s "\\n"; else if (n == 9) s = s "\\t"
        else if (n == 13) s = s "\\r"; else if (n == 92) s = s "\\\\"
        else if (n < 32 || n == 127) s = s sprintf("\\x%02X", n)
        else s = s sprintf("%c", n)
    } }
    END { print s }'
}

velk_usage() {
  printf '%s\n' "usage: $1 [--prefix DIR]" >&2
  exit 2
}

# velk_checked_path NAME WHAT PATH STATUS: sets velk_path to PATH without
# its trailing slashes ("/" gives ""), or NAME refuses PATH, naming WHAT,
# and exits with STATUS.
velk_checked_path() {
  case $3 in
    /*) ;;
    *) printf '%s\n' "$1: $2 must be an absolute path: $(velk_shown "$3")" >&2; exit "$4" ;;
  esac
  case $3 in
    *[[:cntrl:]]*)
      printf '%s\n' "$1: $2 holds a control character (a newline, a tab, ...): $(velk_shown "$3")" >&2
      exit "$4" ;;
  esac
  velk_path=$3
  while [ "${velk_path%/}" != "$velk_path" ]; do velk_path=${velk_path%/}; done
}

velk_options() {
  velk_name=$1
  shift
  prefix=
  prefix_given=0
  while [ $# -gt 0 ]; do
    case $1 in
      --prefix) [ $# -ge 2 ] || velk_usage "$velk_name"; prefix=$2; prefix_given=1; shift 2 ;;
      --prefix=*) prefix=${1#--prefix=}; prefix_given=1; shift ;;
      -h | --help) sed -n '2,/^set -eu/{/^set -eu/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
      *) velk_usage "$velk_name" ;;
    esac
  done
  if [ "$prefix_given" -eq 1 ]; then
    # "/" leaves nothing: the places are then /bin, /lib/velk and /share.
    velk_checked_path "$velk_name" --prefix "$prefix" 2
    prefix=$velk_path
  fi
}

velk_places() {
  if [ "$prefix_given" -eq 1 ]; then
    bindir=$prefix/bin app=$prefix/lib/velk share=$prefix/share
    return
  fi
  [ -n "${HOME:-}" ] || { printf '%s\n' "$1: HOME is not set" >&2; exit 1; }
  velk_checked_path "$1" HOME "$HOME" 1
  velk_home=$velk_path
  share=$velk_home/.local/share
  # A relative XDG_DATA_HOME is to be ignored, as the XDG base directories
  # say.
  case ${XDG_DATA_HOME:-} in
    /*)
      velk_checked_path "$1" XDG_DATA_HOME "$XDG_DATA_HOME" 1
      share=$velk_path ;;
  esac
  bindir=$velk_home/.local/bin app=$velk_home/.local/lib/velk
}
