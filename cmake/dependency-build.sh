# Sourced by the dependency builds, after they set `configure`, the command
# that configures a CMake project, and `cross`, its options for every
# library:
#   start_dependency_build PREFIX      ends the script at once when PREFIX is
#                                      complete; otherwise empties it and
#                                      makes $work, removed on exit
#   build NAME SOURCE [CMAKE OPTIONS]  configures, builds and installs one
#                                      library, its output in $work/NAME.log,
#                                      shown in part when it fails
#   finish_dependency_build            marks PREFIX complete
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/debian-sources.sh"
script=$(basename "$0" .sh)
jobs=$(nproc)

start_dependency_build() {
  prefix=$1
  [[ -f "$prefix/complete" ]] && exit 0
  rm -rf "$prefix"  # what an interrupted build left
  work=$(mktemp -d "$(dirname "$prefix")/build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

build() {
  local name=$1 source=$2
  shift 2
  echo "$script: building $name" >&2
  "${configure[@]}" -S "$source" -B "$work/build-$name" "${cross[@]}" "$@" \
    >"$work/$name.log" 2>&1 ||
    { grep -A 12 "CMake Error" "$work/$name.log" >&2; return 1; }
  cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 ||
    { tail -n 40 "$work/$name.log" >&2; return 1; }
}

finish_dependency_build() {
  touch "$prefix/complete"
}
