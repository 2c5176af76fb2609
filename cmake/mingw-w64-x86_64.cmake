# Cross-builds Nocturo for 64-bit Windows with mingw-w64 on Linux; the Windows
# test executables then run under wine through cmake/wine-run.
#
#   scripts/build-windows [build-dir]   (or: cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NOCTURO_MINGW_TRIPLET x86_64-w64-mingw32)
# The -posix compilers: GoogleTest needs std::thread and friends, which the
# win32 thread model of mingw-w64 lacks.
set(CMAKE_C_COMPILER ${NOCTURO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NOCTURO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NOCTURO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NOCTURO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the executables need no libstdc++/libgcc/winpthread DLL beside
# them, neither on Windows nor in the wine prefix.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")
# One small file to copy: unused functions and data dropped (and -Os, CMakeLists.txt).
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")

# ctest and gtest_discover_tests run the test executables through wine, in a
# prefix of this build tree (stop its server with: WINEPREFIX=<it> wineserver -k).
set(NOCTURO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the Windows tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run --prefix ${NOCTURO_WINEPREFIX})
