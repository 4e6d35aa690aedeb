# Windows x86 (32-bit). mingw-w64 targets the Pentium Pro, whose x87
# floating point keeps 80-bit intermediates: the display's region maths
# would round otherwise than on the other builds. SSE2 gives them the same
# doubles; every processor that runs Windows 8 or later has it.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/windows-toolchain-common.cmake)
