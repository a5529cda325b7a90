# Cross-build for 32-bit Windows with mingw-w64's GCC.
include(${CMAKE_CURRENT_LIST_DIR}/i686-windows-target.cmake)

set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++)
