# shellcheck shell=sh
# installed-files: the record of what install.sh wrote, read by install.sh
# (an install again) and uninstall.sh, which source this file. One record a
# line, the path last, so that no name can split a record:
#
#   file SHA256 PATH   a file install.sh wrote, with the hash of its bytes
#   link SHA256 PATH   a symbolic link it made, with the hash of its target
#   dir - PATH         a folder it made
#
# Every PATH is absolute and holds no control character (options.sh refuses
# such places, install.sh such names). While an install is under way a path
# may have two records, the earlier install's and this one's: what stands at
# a path is install.sh's own when it matches either.

# velk_hash_file FILE: the SHA-256 of FILE's bytes, in hex.
velk_hash_file() {
  # shellcheck disable=SC2046  # the hash and the name it prints, split
  set -- $(sha256sum <"$1")
  printf '%s\n' "${1:-}"
}

# velk_hash_text TEXT: the SHA-256 of TEXT (no newline added), in hex.
velk_hash_text() {
  # shellcheck disable=SC2046
  set -- $(printf '%s' "$1" | sha256sum)
  printf '%s\n' "${1:-}"
}

# velk_found_all LIST WORK: for each path of the file LIST (one a line) at
# which something stands, the record of what stands there: "file HASH PATH",
# "link HASH PATH" (a link is a link, wherever it points), "dir - PATH", or
# "other - PATH" for anything else and for a file that cannot be read. The
# files are hashed in one go; WORK is a folder for a scratch file. What
# stands at a path is what records say install.sh wrote there when its
# record is among them.
velk_found_all() {
  : >"$2/to-hash"
  while IFS= read -r velk_p; do
    if [ -L "$velk_p" ]; then
      printf 'link %s %s\n' "$(velk_hash_text "$(readlink "$velk_p")")" "$velk_p"
    elif [ -d "$velk_p" ]; then
      printf 'dir - %s\n' "$velk_p"
    elif [ -f "$velk_p" ] && [ -r "$velk_p" ]; then
      case $velk_p in
        # sha256sum writes such a name escaped: hashed alone.
        *\\*) printf 'file %s %s\n' "$(velk_hash_file "$velk_p")" "$velk_p" ;;
        *) printf '%s\0' "$velk_p" >>"$2/to-hash" ;;
      esac
    elif [ -e "$velk_p" ]; then
      printf 'other - %s\n' "$velk_p"
    fi
  done <"$1"
  if [ -s "$2/to-hash" ]; then
    xargs -0 sha256sum -- <"$2/to-hash" | sed 's/^\([0-9a-f]\{64\}\)  /file \1 /'
  fi
}

# velk_path_of FILE...: the path of each record of the files (- is the
# input), one a line.
velk_path_of() { sed 's/^[^ ]* [^ ]* //' "$@"; }

# velk_check_records NAME RECORDS: whether every line of RECORDS is a record;
# otherwise NAME says which line is not, and whether the file is an earlier
# version's list of bare paths.
velk_check_records() {
  velk_bad=$(grep -nvE '^((file|link) [0-9a-f]{64}|dir -) /' "$2" | head -n1) || true
  [ -z "$velk_bad" ] && return 0
  if ! grep -qvE '^(/|$)' "$2"; then
    printf '%s\n' "$1: $2 is the list of an earlier version of VELK, which holds no hashes: what it installed cannot be told from the files of others" >&2
  else
    printf '%s\n' "$1: $2 is damaged: line ${velk_bad%%:*} is no record" >&2
  fi
  return 1
}

# velk_record_paths KINDS RECORDS: the paths of the records of KINDS (an
# extended pattern: "file|link", "dir"), each once, in byte order.
velk_record_paths() {
  grep -E "^($1) " "$2" | sed 's/^[^ ]* [^ ]* //' | LC_ALL=C sort -u
}
