#!/usr/bin/env bash
# Builds the libraries that the Windows edgescope links statically, from
# Debian's own source packages, with mingw-w64: libjpeg-turbo, libpng (over
# the zlib of libz-mingw-w64-dev), OpenCV's core, imgproc, imgcodecs and
# highgui with its Win32 windows and its own pthreads thread pool, Google
# Benchmark and GoogleTest.
# For PROCESSOR, x86_64 or i686 (the toolchain file cmake/windows-PROCESSOR.cmake).
# Installs them into PREFIX, once: a PREFIX that is complete is left alone.
# Usage: cmake/windows-dependencies.sh PROCESSOR PREFIX
set -euo pipefail
source "$(dirname "$0")/dependency-build.sh"
processor=$1
start_dependency_build "$2"
debian_sources "$work" opencv libjpeg-turbo libpng1.6 benchmark googletest

install=$prefix  # the libraries' configurations record where they are
configure=(cmake)
cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install"
       -DCMAKE_TOOLCHAIN_FILE="$here/windows-$processor.cmake"
       -DEDGESCOPE_WINDOWS_PREFIX="$install")
zlib=(-DZLIB_INCLUDE_DIR="/usr/$processor-w64-mingw32/include"
      -DZLIB_LIBRARY="/usr/$processor-w64-mingw32/lib/libz.a")

build libjpeg-turbo "$(source_of libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=ON -DWITH_TURBOJPEG=OFF -DCMAKE_ASM_NASM_COMPILER=/usr/bin/nasm
# libpng looks for x86 as "^i?86", which no processor's name matches (i686
# among them), and leaves its SSE2 code out.
sed -i 's/"\^i?86"/"^i.86"/' "$(source_of libpng1.6)/CMakeLists.txt"
build libpng "$(source_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF "${zlib[@]}"
build benchmark "$(source_of benchmark)" -DGIT_VERSION=0.0.0 -DBENCHMARK_ENABLE_TESTING=OFF \
  -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBUILD_SHARED_LIBS=OFF
build googletest "$(source_of googletest)" -DBUILD_GMOCK=OFF -DBUILD_SHARED_LIBS=OFF

keep_imgproc_parts "$(source_of opencv)"

# Debian's OpenCV source has no bundled libraries, so none is built.
off=()
for option in BUILD_ZLIB BUILD_TIFF BUILD_OPENJPEG BUILD_JASPER BUILD_JPEG BUILD_PNG \
    BUILD_OPENEXR BUILD_WEBP BUILD_TBB BUILD_IPP_IW BUILD_ITT BUILD_PROTOBUF \
    BUILD_TESTS BUILD_PERF_TESTS BUILD_EXAMPLES BUILD_opencv_apps BUILD_DOCS \
    BUILD_JAVA BUILD_opencv_python2 BUILD_opencv_python3 BUILD_opencv_js \
    WITH_IPP WITH_ITT WITH_OPENCL WITH_TBB WITH_FFMPEG WITH_GSTREAMER WITH_DSHOW \
    WITH_MSMF WITH_QT WITH_GTK WITH_OPENGL WITH_TIFF WITH_WEBP WITH_OPENJPEG \
    WITH_JASPER WITH_OPENEXR WITH_EIGEN WITH_LAPACK WITH_PROTOBUF WITH_ADE \
    WITH_VTK WITH_1394 WITH_GDAL WITH_GDCM WITH_OBSENSOR WITH_DIRECTX WITH_VA \
    WITH_VA_INTEL WITH_LIBREALSENSE WITH_OPENVX WITH_OPENNI2 WITH_CUDA WITH_QUIRC \
    WITH_FLATBUFFERS; do
  off+=("-D$option=OFF")
done
# OpenCV leaves its precompiled headers off when cross-compiling; they give
# the same code and take a quarter off its build. Their command passes each
# library's folder with -isystem, which for the compiler's own folder, where
# zlib.h is, breaks the C++ headers' #include_next: so zlib's two headers go
# beside the other libraries'.
cp "/usr/$processor-w64-mingw32/include/"{zlib.h,zconf.h} "$install/include/"
# parallel_for_ runs on OpenCV's own pthreads pool, whose workers wait
# actively for the next job; OpenCV sets HAVE_PTHREAD for Unix targets only.
build opencv "$(source_of opencv)" "${off[@]}" -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_LIST=core,imgproc,imgcodecs,highgui -DWITH_WIN32UI=ON \
  -DWITH_OPENMP=OFF -DWITH_PTHREADS_PF=ON -DHAVE_PTHREAD=ON \
  -DENABLE_PRECOMPILED_HEADERS=ON \
  -DWITH_JPEG=ON -DWITH_PNG=ON -DOPENCV_GENERATE_PKGCONFIG=OFF \
  -DJPEG_INCLUDE_DIR="$install/include" -DJPEG_LIBRARY="$install/lib/libjpeg.a" \
  -DPNG_PNG_INCLUDE_DIR="$install/include" -DPNG_LIBRARY="$install/lib/libpng16.a" \
  -DZLIB_INCLUDE_DIR="$install/include" -DZLIB_LIBRARY="/usr/$processor-w64-mingw32/lib/libz.a"
grep -A 3 "Parallel framework" "$work/opencv.log" >&2 || true

finish_dependency_build
