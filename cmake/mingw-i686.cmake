# Cross build for 32-bit Windows with Debian's mingw-w64 (i686), tests run
# under Wine:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The -posix compilers: with the default win32 thread model libstdc++ has no
# std::mutex, which GoogleTest needs.
set(WUK_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${WUK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WUK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WUK_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WUK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go into each binary, so that wuk.exe needs
# nothing beside it but wuketc_gen.dll and what every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)

# Test programs run under Wine, in a prefix of their own inside the build
# folder; wine-run.sh keeps Wine headless and quiet.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
endif()
