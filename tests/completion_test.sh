#!/usr/bin/env bash
# velk-cli's shell completions. The bash one is loaded into bash and asked
# what it offers, as bash asks it while a player types: the commands, each
# command's options, the lists after --to and --from, and the car names of
# the game named with --game. The zsh and fish ones must parse, and fish
# must offer the commands, where those shells are installed.
#
#   bash tests/completion_test.sh VELK_CLI COMPLETIONS_DIR
set -uo pipefail
cli=$1 completions=$2
passes=0 failures=0
expect() {  # expect DESCRIPTION ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    printf 'FAILED: %s\n  got:      %s\n  expected: %s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../tools/isolate-home.sh"
isolate_home "$work/scratch"

# velk-cli as a player has it on the PATH.
mkdir -p "$work/bin"
ln -s "$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")" "$work/bin/velk-cli"
PATH="$work/bin:$PATH"

# A game of three cars: two installed, one available.
car() {  # car INDEX NAME: one block of a list file
  printf '// OPPONENT  %s\r\nDriver\r\nDrv\r\n%s\r\n1\r\n1000\r\n1\r\ncar.txt\r\n8\r\n9\r\n10\r\n11\r\n \r\n \r\n' "$1" "$2"
}
mkdir -p "$work/game/data"
printf 'MZ' >"$work/game/carma2.exe"
{ printf '2\r\n'; car 0 'Eagle 3'; car 1 'Ironclad'; } >"$work/game/data/opponent.txt"
{ printf '1\r\n'; car 0 'Go Kart'; } >"$work/game/data/available.txt"

# shellcheck source=/dev/null
source "$completions/velk-cli.bash"
expect "the bash completion is registered for velk-cli" \
  "$(complete -p velk-cli 2>/dev/null)" "complete -F _velk_cli velk-cli"

offered() {  # offered WORD...: what the completion offers for the last word, sorted
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velk_cli
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ' -
}

expect "the commands and the options of every command" "$(offered velk-cli '')" \
  "--game --help --json --lock-wait --version check delete help history import install installed list move restore saves show uninstall unpack"
expect "a command from its first letters" "$(offered velk-cli re)" "restore"
expect "the commands after --game PATH" "$(offered velk-cli --game "$work/game" h)" "help history"
expect "move's options" "$(offered velk-cli move --)" \
  "--all --dry-run --game --help --json --lock-wait --no-history --saves --strict --to"
expect "restore's options" "$(offered velk-cli restore --)" \
  "--dry-run --first --game --help --json --lock-wait --no-history --saves --strict"
expect "the modes of move's --saves" "$(offered velk-cli move --saves '')" "leave step"
expect "the modes after --saves=" "$(offered velk-cli delete --saves =)" "leave step"
expect "a mode after --saves= from its first letters" \
  "$(offered velk-cli delete --saves = le)" "leave"
expect "restore's modes of --saves" "$(offered velk-cli restore --saves = '')" "kept leave step"
expect "the cars after --saves=MODE" \
  "$(offered velk-cli --game "$work/game" delete --saves = leave --from installed I)" 'Ironclad'
expect "saves takes only the options of every command" "$(offered velk-cli saves --)" \
  "--game --help --json --lock-wait"
expect "list's options" "$(offered velk-cli list --m)" "--match"
expect "check's options" "$(offered velk-cli check --v)" "--verbose"
expect "unpack's option" "$(offered velk-cli unpack --k)" "--keep-archive"
expect "the lists after --to" "$(offered velk-cli move --to '')" "available installed"
expect "the lists after --from" "$(offered velk-cli delete --from a)" "available"
expect "the lists list shows" "$(offered velk-cli list '')" "available installed"
expect "help's commands" "$(offered velk-cli help im)" "import"
expect "install's options" "$(offered velk-cli install --)" \
  "--dry-run --force --game --help --json --lock-wait --no-history --replace --strict --to"
expect "uninstall's options" "$(offered velk-cli uninstall --)" \
  "--dry-run --game --help --json --lock-wait --no-history --strict --unpacked"
expect "the lists after install's --to" "$(offered velk-cli install --to i)" "installed"
touch "$work/addon.zip"
expect "install takes files" "$(cd "$work" && offered velk-cli install add)" "addon.zip"
expect "the cars of both lists uninstall takes" \
  "$(offered velk-cli --game "$work/game" uninstall '')" 'Eagle\ 3 Go\ Kart Ironclad'
expect "car names for uninstall from their first letters" \
  "$(offered velk-cli --game "$work/game" uninstall go)" 'Go\ Kart'
expect "the installed cars a move to available takes, quoted for the shell" \
  "$(offered velk-cli --game "$work/game" move --to available '')" 'Eagle\ 3 Ironclad'
expect "car names from their first letters, letter case ignored" \
  "$(offered velk-cli --game "$work/game" move --to available ea)" 'Eagle\ 3'
expect "the available cars a move to installed takes" \
  "$(offered velk-cli --game "$work/game" move --to installed '')" 'Go\ Kart'
expect "the cars of the list a delete names" \
  "$(offered velk-cli --game "$work/game" delete --from installed I)" 'Ironclad'
expect "the cars of both lists that show takes" \
  "$(offered velk-cli --game "$work/game" show '')" 'Eagle\ 3 Go\ Kart Ironclad'

if command -v zsh >/dev/null; then
  zsh -n "$completions/_velk-cli"
  expect "the zsh completion parses" "$?" 0
else
  echo "skipped: the zsh completion (zsh is not installed)"
fi
if command -v fish >/dev/null; then
  fish -n "$completions/velk-cli.fish"
  expect "the fish completion parses" "$?" 0
  expect "fish offers the commands" \
    "$(fish --no-config -c "source '$completions/velk-cli.fish'; complete -C 'velk-cli '" |
      cut -f1 | LC_ALL=C sort | paste -sd ' ' -)" \
    "check delete help history import install installed list move restore saves show uninstall unpack"
else
  echo "skipped: the fish completion (fish is not installed)"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
