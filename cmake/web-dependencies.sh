#!/usr/bin/env bash
# Builds the libraries that the web edgescope links, from Debian's own source
# packages, with Debian's emscripten: zlib, libjpeg-turbo and libpng, and
# GoogleTest for the unit tests under node, then OpenCV's core, imgproc,
# imgcodecs and highgui (with no window system) twice, both with WebAssembly
# SIMD: in PREFIX/single for pages without cross-origin isolation, and in
# PREFIX/threads with its pthreads pool, for isolated pages.
# Installs them into PREFIX, once: a PREFIX that is complete is left alone.
# Usage: cmake/web-dependencies.sh PREFIX
set -euo pipefail
source "$(dirname "$0")/dependency-build.sh"
start_dependency_build "$1"
export NODE_PATH=/usr/share/nodejs  # emcc's optimiser needs acorn from there
debian_sources "$work" opencv libjpeg-turbo libpng1.6 zlib googletest

flags="-O3 -msimd128 -fexceptions"
configure=(emcmake cmake)
# node 20 refuses emcmake's emulator flag, and its fetch cannot read files.
cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
       "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch")

# build_into NAME SOURCE INSTALL FLAGS [CMAKE OPTIONS]: one library, compiled
# with FLAGS, into INSTALL.
build_into() {
  local name=$1 source=$2 install=$3 compile=$4
  shift 4
  build "$name" "$source" -DCMAKE_INSTALL_PREFIX="$install" "-DCMAKE_C_FLAGS=$compile" \
    "-DCMAKE_CXX_FLAGS=$compile" "$@"
}

# zlib's CMake build wants files that Debian's source leaves out; it is
# fifteen C files.
echo "$script: building zlib" >&2
zlib=$(source_of zlib)
mkdir -p "$prefix/include" "$prefix/lib" "$work/build-zlib"
[[ -f "$zlib/zconf.h" ]] || cp "$zlib/zconf.h.in" "$zlib/zconf.h"
for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
    inflate inftrees trees uncompr zutil; do
  # shellcheck disable=SC2086
  emcc $flags -DHAVE_UNISTD_H -c "$zlib/$file.c" -o "$work/build-zlib/$file.o"
done
emar rcs "$prefix/lib/libz.a" "$work"/build-zlib/*.o
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
zlib_options=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")

build_into libjpeg-turbo "$(source_of libjpeg-turbo)" "$prefix" "$flags" -DENABLE_SHARED=OFF \
  -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
build_into libpng "$(source_of libpng1.6)" "$prefix" "$flags" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF "${zlib_options[@]}"
build_into googletest "$(source_of googletest)" "$prefix" "$flags" -DBUILD_GMOCK=OFF \
  -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=ON

opencv=$(source_of opencv)
keep_imgproc_parts "$opencv"

# The library's WebAssembly v_round adds 0.5 and truncates, which rounds
# halves up; every other platform rounds them to even, as cvRound does.
intrinsics=$opencv/modules/core/include/opencv2/core/hal/intrin_wasm.hpp
rounding='wasm_i32x4_trunc_saturate_f32x4(wasm_f32x4_add(a.val, h))'
grep -qF "$rounding" "$intrinsics"
sed -i "s/wasm_i32x4_trunc_saturate_f32x4(wasm_f32x4_add(a.val, h))/wasm_i32x4_trunc_saturate_f32x4(wasm_f32x4_nearest(a.val))/" \
  "$intrinsics"

# Debian's OpenCV source has no bundled libraries, so none is built.
off=()
for option in BUILD_ZLIB BUILD_TIFF BUILD_OPENJPEG BUILD_JASPER BUILD_JPEG BUILD_PNG \
    BUILD_OPENEXR BUILD_WEBP BUILD_TBB BUILD_IPP_IW BUILD_ITT BUILD_PROTOBUF \
    BUILD_TESTS BUILD_PERF_TESTS BUILD_EXAMPLES BUILD_opencv_apps BUILD_DOCS \
    BUILD_JAVA BUILD_opencv_python2 BUILD_opencv_python3 BUILD_opencv_js \
    WITH_IPP WITH_ITT WITH_OPENCL WITH_TBB WITH_FFMPEG WITH_GSTREAMER WITH_V4L \
    WITH_QT WITH_GTK WITH_OPENGL WITH_TIFF WITH_WEBP WITH_OPENJPEG WITH_JASPER \
    WITH_OPENEXR WITH_EIGEN WITH_LAPACK WITH_PROTOBUF WITH_ADE WITH_VTK WITH_1394 \
    WITH_GDAL WITH_GDCM WITH_OBSENSOR WITH_VA WITH_VA_INTEL WITH_LIBREALSENSE \
    WITH_OPENVX WITH_OPENNI2 WITH_CUDA WITH_QUIRC WITH_FLATBUFFERS WITH_IMGCODEC_HDR \
    WITH_IMGCODEC_SUNRASTER WITH_IMGCODEC_PXM WITH_IMGCODEC_PFM CV_TRACE ENABLE_PIC \
    OPENCV_GENERATE_PKGCONFIG; do
  off+=("-D$option=OFF")
done
opencv_options=("${off[@]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_LIST=core,imgproc,imgcodecs,highgui
  -DCPU_BASELINE= -DCPU_DISPATCH= -DCV_ENABLE_INTRINSICS=ON -DWITH_JPEG=ON -DWITH_PNG=ON
  -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a"
  -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a"
  "${zlib_options[@]}")
# Their configurations mostly wait for one try_compile after another, so the
# two run side by side.
build_into opencv-single "$opencv" "$prefix/single" "$flags" "${opencv_options[@]}" \
  -DWITH_PTHREADS_PF=OFF &
single=$!
build_into opencv-threads "$opencv" "$prefix/threads" "$flags -pthread" "${opencv_options[@]}" \
  -DWITH_PTHREADS_PF=ON &
threads=$!
wait "$single"
wait "$threads"
grep -h "Parallel framework" "$work"/opencv-*.log >&2 || true

finish_dependency_build
