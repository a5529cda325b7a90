# Cross-build for 32-bit Windows with clang 22, on mingw-w64's headers and
# libraries and GCC's libstdc++, linked by GNU ld like the GCC build.
include(${CMAKE_CURRENT_LIST_DIR}/i686-windows-target.cmake)

set(CMAKE_C_COMPILER clang-22)
set(CMAKE_CXX_COMPILER clang++-22)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_SYSROOT /usr/${MINGW_TRIPLE})

# clang does not find the libstdc++ headers and libgcc of the mingw-w64 GCC by itself.
set(MINGW_GCC_DIR /usr/lib/gcc/${MINGW_TRIPLE}/12-win32)
string(APPEND CMAKE_CXX_FLAGS_INIT
    " -isystem ${MINGW_GCC_DIR}/include/c++ -isystem ${MINGW_GCC_DIR}/include/c++/${MINGW_TRIPLE}")
foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT
        " -fuse-ld=bfd -B/usr/bin/${MINGW_TRIPLE}- -L${MINGW_GCC_DIR}")
endforeach()
