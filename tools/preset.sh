# Sourced by the scripts that build VELK: they configure and build through
# the presets of CMakePresets.json (cmake --list-presets), each preset in its
# own folder at the repository's root, build-PRESET. A script's override of
# the folder (VELK_BUILD_DIR and the like) configures the same preset in that
# folder instead.
#
#   preset_configure PRESET DIR          cmake --preset PRESET
#   preset_build PRESET DIR [ARGS...]    cmake --build --preset PRESET ARGS...
#   build_jobs                           JOBS when set, else every CPU
#
# The builds run build_jobs jobs at once: on a machine shared with others,
# JOBS=6 bash tools/test.sh.

velk_root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")

build_jobs() { echo "${JOBS:-$(nproc)}"; }

# Whether DIR is PRESET's own folder (binaryDir in CMakePresets.json).
preset_own_dir() { [ "$(realpath -m "$2")" = "$velk_root/build-$1" ]; }

preset_configure() {
  local preset=$1 dir=$2
  if preset_own_dir "$preset" "$dir"; then
    (cd "$velk_root" && cmake --preset "$preset")
  else
    dir=$(realpath -m "$dir")
    (cd "$velk_root" && cmake --preset "$preset" -B "$dir")
  fi
}

preset_build() {
  local preset=$1 dir=$2
  shift 2
  if preset_own_dir "$preset" "$dir"; then
    (cd "$velk_root" && cmake --build --preset "$preset" -j"$(build_jobs)" "$@")
  else
    cmake --build "$dir" -j"$(build_jobs)" "$@"
  fi
}
