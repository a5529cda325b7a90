# After linking, prove the exe stands alone and loads nothing from its own
# folder: it may import the KnownDLLs only, never another system DLL, the
# MinGW runtime or the mixer's library.
if(NOT MSVC)
    find_program(MINGW_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)
    add_custom_command(TARGET PlaybackInOndalux POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -DOBJDUMP=${MINGW_OBJDUMP}
            -DEXE=$<TARGET_FILE:PlaybackInOndalux>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check-imports.cmake
        VERBATIM)
endif()
