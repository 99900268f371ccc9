# fish completion for velk-cli: the commands and each command's options, the
# lists after --to and --from, the modes of --saves, files for --game and
# import.

set -l commands list import move delete check show history restore saves unpack install uninstall installed help

complete -c velk-cli -f
complete -c velk-cli -l game -r -F -d 'The game directory or its carma2.exe'
complete -c velk-cli -l lock-wait -x -d 'Seconds to wait for another velk-cli'
complete -c velk-cli -l json -d 'Print the output as JSON'
complete -c velk-cli -s h -l help -d 'Show the help'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -s v -l version -d 'Show the version'

complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a list -d 'Show the cars'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a import -d 'Bring cars in from car and data files'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a move -d 'Move cars to the other list'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a delete -d 'Delete cars from a list'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a check -d "Report what the game's files hold amiss"
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a history -d 'List the kept versions of the lists'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a restore -d 'Put a kept version of the lists back'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a saves -d 'Show the saved games and their cars'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a show -d 'Show cars, their places, files and pictures'
complete -c velk-cli -n "__fish_seen_subcommand_from check" -l verbose -d 'Also the pictures the game finds'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a unpack -d "Unpack the game's DATA.TWT into data/"
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a install -d 'Install add-on cars from their archives'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a uninstall -d 'Take out the add-on of a car'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a installed -d 'List the add-ons installed'
complete -c velk-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'Show the help of a command'

complete -c velk-cli -n "__fish_seen_subcommand_from list" -a 'installed available'
complete -c velk-cli -n "__fish_seen_subcommand_from list" -l match -x -d 'Only cars whose name holds TEXT'
complete -c velk-cli -n "__fish_seen_subcommand_from import install" -F
complete -c velk-cli -n "__fish_seen_subcommand_from uninstall" -l unpacked -d 'The files unpacked from DATA.TWT'
complete -c velk-cli -n "__fish_seen_subcommand_from install" -l replace -d 'Replace files of other bytes'
complete -c velk-cli -n "__fish_seen_subcommand_from install" -l force -d 'Install cars the game could not race'
complete -c velk-cli -n "__fish_seen_subcommand_from install" -l to -x -a 'installed available' -d 'The list the cars join'
complete -c velk-cli -n "__fish_seen_subcommand_from import" -l allow-duplicates -d 'Also add cars of names in a list'
complete -c velk-cli -n "__fish_seen_subcommand_from import move delete restore install uninstall" -l dry-run -d 'Write nothing'
complete -c velk-cli -n "__fish_seen_subcommand_from move" -l to -x -a 'installed available' -d 'The list the cars go to'
complete -c velk-cli -n "__fish_seen_subcommand_from delete" -l from -x -a 'installed available' -d 'The list the cars leave'
complete -c velk-cli -n "__fish_seen_subcommand_from move delete" -l all -d 'Every car a name matches'
complete -c velk-cli -n "__fish_seen_subcommand_from restore" -l first -d 'The lists as first found'
complete -c velk-cli -n "__fish_seen_subcommand_from move delete" -l saves -x -a 'step leave' -d 'What becomes of the saved games'
complete -c velk-cli -n "__fish_seen_subcommand_from restore" -l saves -x -a 'step leave kept' -d 'What becomes of the saved games'
complete -c velk-cli -n "__fish_seen_subcommand_from unpack" -l keep-archive -d 'Leave DATA.TWT where it is'
complete -c velk-cli -n "__fish_seen_subcommand_from import move delete install uninstall" -l strict -d 'Write nothing the game would misread'
complete -c velk-cli -n "__fish_seen_subcommand_from restore" -l strict -d 'Refuse when the check finds an error'
complete -c velk-cli -n "__fish_seen_subcommand_from import move delete restore install uninstall" -l no-history -d 'Write without keeping the lists in the history'
complete -c velk-cli -n "__fish_seen_subcommand_from help" -a "$commands"
