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
#   keep_imgproc_parts SOURCE          leaves out of OpenCV's imgproc, in
#                                      SOURCE, what the program never calls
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

# What the views, the reader and the windows call, with all that it calls:
# the edge operators and their filters (with the template matching that
# filter2D's large kernels use), the colour conversions (cvtColor's table
# names them all), the threshold (its adaptive form blurs), drawing, and the
# resize that the reader uses. The rest (contours, Hough, morphology, ...)
# is a fifth to a quarter of OpenCV's build. A part is a source file's name
# up to its first dot: filter covers filter.dispatch.cpp, filter.simd.hpp
# and the instruction sets' variants.
keep_imgproc_parts() {
  local imgproc=$1/modules/imgproc file part
  for file in "$imgproc"/src/*.cpp "$imgproc"/src/*.simd.hpp; do
    part=$(basename "$file")
    part=${part%%.*}
    case $part in
      canny | deriv | filter | box_filter | templmatch | sumpixels | color | color_hsv | \
        color_lab | color_rgb | color_yuv | demosaicing | thresh | smooth | median_blur | \
        bilateral_filter | drawing | hershey_fonts | resize | tables | utils | main) ;;
      *)
        rm "$file"
        sed -i "/^ocv_add_dispatched_file($part /d" "$imgproc/CMakeLists.txt"
        ;;
    esac
  done
}

finish_dependency_build() {
  touch "$prefix/complete"
}
