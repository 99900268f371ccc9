#!/usr/bin/env bash
# Writes the Debian package's changelog from NEWS on standard output:
#
#   bash dist/debian/changelog.sh NEWS "NAME <MAIL>"
#
# Each release of NEWS ("VELK X.Y.Z" over a line of "=") becomes one entry,
# its paragraphs and points the entry's points. An entry's date is the time
# of the commit that added the release's heading to NEWS; outside a git
# checkout it is SOURCE_DATE_EPOCH, else the time NEWS was last changed.
set -euo pipefail
news=$1
maintainer=$2
dir=$(dirname "$news")

release_date() {  # release_date VERSION: seconds since the epoch
  local t=""
  if git -C "$dir" rev-parse --git-dir >/dev/null 2>&1; then
    t=$(git -C "$dir" log --format=%ct -S "VELK $1" -- "$(basename "$news")" | tail -n1)
  fi
  [ -n "$t" ] || t=${SOURCE_DATE_EPOCH:-$(stat -c %Y "$news")}
  echo "$t"
}

dates=""
for v in $(sed -nE 's/^VELK ([0-9][0-9A-Za-z.+~-]*)$/\1/p' "$news"); do
  dates+="$v=$(LC_ALL=C date -u -R -d "@$(release_date "$v")")|"
done

LC_ALL=C awk -v maintainer="$maintainer" -v dates="$dates" '
  function close_entry() {
    if (version != "") printf "\n -- %s  %s\n", maintainer, date[version]
  }
  BEGIN {
    n = split(dates, pairs, "|")
    for (i = 1; i <= n; i++) {
      eq = index(pairs[i], "=")
      date[substr(pairs[i], 1, eq - 1)] = substr(pairs[i], eq + 1)
    }
  }
  /^VELK [0-9]/ { heading = $2; next }
  /^=+$/ && heading != "" {
    close_entry()
    if (version != "") print ""
    version = heading; heading = ""
    printf "velk (%s) unstable; urgency=medium\n\n", version
    para = 0
    next
  }
  version == "" { next }
  /^[[:space:]]*$/ { para = 0; next }
  /^\* / { printf "  %s\n", $0; para = 1; next }
  /^  / { printf "  %s\n", $0; next }
  {
    # A paragraph of its own: a point of the entry.
    if (para) printf "    %s\n", $0
    else printf "  * %s\n", $0
    para = 1
  }
  END { close_entry() }
' "$news"
