# Cross-compiling for Windows with Debian's mingw-w64 (posix threads), for
# the processor that the including toolchain file sets.
set(CMAKE_SYSTEM_NAME Windows)
set(windows_triple ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

set(CMAKE_C_COMPILER ${windows_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${windows_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${windows_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${windows_triple} ${EDGESCOPE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
