# Sourced by the scripts that run the program or its tests.
# isolate_home DIR: makes DIR/home and the XDG directories beside it, points
# HOME and XDG_*_HOME there and drops WINEPREFIX, so that nothing run
# afterwards reads or writes the real home (start-up searches the home for
# the game; the file dialog keeps its settings there).
isolate_home() {
  local dir=$1
  mkdir -p "$dir"/{home,config,data,cache,runtime}
  chmod 700 "$dir/runtime"
  export HOME="$dir/home"
  export XDG_CONFIG_HOME="$dir/config"
  export XDG_DATA_HOME="$dir/data"
  export XDG_CACHE_HOME="$dir/cache"
  export XDG_RUNTIME_DIR="$dir/runtime"
  unset WINEPREFIX
}
