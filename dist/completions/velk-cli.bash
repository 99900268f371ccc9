# bash completion for velk-cli: the commands, each command's options, the
# lists after --to and --from, the modes after --saves (--saves MODE or
# --saves=MODE), files for --game and import, and the names
# of the cars a move or delete can take (read from the game with
# velk-cli list).

# The car names of one list (installed or available) of the game named in
# the words typed so far, one a line.
_velk_cli_car_names() {
  local list=$1
  shift
  local line
  while IFS= read -r line; do
    [[ $line =~ ^[0-9]+:\ (.*)$ ]] && printf '%s\n' "${BASH_REMATCH[1]}"
  done < <("${COMP_WORDS[0]}" "$@" list "$list" 2>/dev/null)
}

_velk_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="list import move delete check show history restore saves unpack install uninstall installed help"
  local everywhere="--game --lock-wait --json --help"

  # The command, the list named by --to or --from, and --game as typed.
  local i word command= to= from= game=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --game) game=(--game "${COMP_WORDS[i + 1]}"); ((i++)) ;;
      --to) to=${COMP_WORDS[i + 1]}; ((i++)) ;;
      --from) from=${COMP_WORDS[i + 1]}; ((i++)) ;;
      --lock-wait | --match) ((i++)) ;;
      --saves) [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++)); ((i++)) ;;
      -*) ;;
      *) [[ -z $command ]] && command=$word ;;
    esac
  done

  # --saves=MODE reaches here as the words "--saves", "=" and MODE.
  local before=
  ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
  if [[ $cur == = && $prev == --saves ]]; then
    prev=--saves cur=
  elif [[ $prev == = && $before == --saves ]]; then
    prev=--saves
  fi

  case $prev in
    --saves)
      local modes="step leave"
      [[ $command == restore ]] && modes="step leave kept"
      COMPREPLY=($(compgen -W "$modes" -- "$cur"))
      return
      ;;
    --game)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --lock-wait | --match)
      COMPREPLY=()
      return
      ;;
    --to | --from)
      COMPREPLY=($(compgen -W "installed available" -- "$cur"))
      return
      ;;
  esac

  local options= words=
  case $command in
    "")
      COMPREPLY=($(compgen -W "$commands $everywhere --version" -- "$cur"))
      return
      ;;
    list) options="--match"; words="installed available" ;;
    import) options="--allow-duplicates --dry-run --strict --no-history" ;;
    move) options="--to --all --saves --dry-run --strict --no-history" ;;
    delete) options="--from --all --saves --dry-run --strict --no-history" ;;
    check) options="--verbose" ;;
    show | history | saves) ;;
    restore) options="--first --saves --strict --dry-run --no-history" ;;
    unpack) options="--keep-archive" ;;
    install) options="--dry-run --replace --force --to --strict --no-history" ;;
    uninstall) options="--unpacked --dry-run --strict --no-history" ;;
    installed) ;;
    help) words=$commands ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options $everywhere" -- "$cur"))
    return
  fi
  case $command in
    import | install)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      ;;
    move | delete)
      # The cars of the list they leave: the other list for move.
      local list=$from
      if [[ $command == move ]]; then
        case $to in
          installed) list=available ;;
          available) list=installed ;;
          *) list= ;;
        esac
      fi
      [[ -n $list ]] || return
      _velk_cli_offer_names "$cur" "${game[@]}" -- "$list"
      ;;
    uninstall | show)
      _velk_cli_offer_names "$cur" "${game[@]}" -- installed available
      ;;
    *)
      COMPREPLY=($(compgen -W "$words" -- "$cur"))
      ;;
  esac
}

# COMPREPLY: the car names of the lists given after "--" that begin with
# the word typed (letter case ignored), quoted for the shell; the words
# before "--" name the game.
_velk_cli_offer_names() {
  local cur=$1
  shift
  local game=()
  while [[ $# -gt 0 && $1 != -- ]]; do game+=("$1"); shift; done
  shift
  local typed=${cur//\\/}
  typed=${typed#[\"\']}
  local name list
  COMPREPLY=()
  for list in "$@"; do
    while IFS= read -r name; do
      [[ ${name,,} == "${typed,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done < <(_velk_cli_car_names "$list" "${game[@]}")
  done
}

complete -F _velk_cli velk-cli
