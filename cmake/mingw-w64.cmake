# Cross toolchain: 64-bit Windows programs built with mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QO_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${QO_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QO_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${QO_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Plain -static too: without it winpthread stays a DLL import and the program dies at start.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
