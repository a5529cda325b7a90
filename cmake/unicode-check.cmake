# A Visual Studio project defines UNICODE and _UNICODE by default. The product
# names every A function and every system resource id explicitly, so those two
# macros must change nothing: the product is built once more with them, with
# the same warnings as errors, and the exe has to come out the same, byte for
# byte. A generic name that slips in either fails to compile or, where it takes
# no string (GetMessage, DefWindowProc), imports the W function and differs.
# It takes the product's own options and libraries, so it is included after
# they are all set.
add_executable(product_unicode_check WIN32 ${PRODUCT_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/app/PlaybackInOndalux.rc)
foreach(property INCLUDE_DIRECTORIES COMPILE_OPTIONS LINK_OPTIONS LINK_LIBRARIES)
    get_target_property(value PlaybackInOndalux ${property})
    if(value)
        set_property(TARGET product_unicode_check PROPERTY ${property} ${value})
    endif()
endforeach()
target_compile_definitions(product_unicode_check PRIVATE UNICODE _UNICODE)
set_target_properties(product_unicode_check PROPERTIES
    OUTPUT_NAME PlaybackInOndalux
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/unicode-check)
add_dependencies(product_unicode_check PlaybackInOndalux)
add_custom_command(TARGET product_unicode_check POST_BUILD
    COMMAND ${CMAKE_COMMAND}
        -DEXPECTED=$<TARGET_FILE:PlaybackInOndalux>
        -DACTUAL=$<TARGET_FILE:product_unicode_check>
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check-unicode-build.cmake
    VERBATIM)
