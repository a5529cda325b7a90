# The exe's manifest and version resource: app/PlaybackInOndalux.rc, with the
# version of project() as the file and product version.
enable_language(RC)

string(REGEX MATCHALL "[0-9]+" version_numbers "${PROJECT_VERSION}.0.0.0")
list(SUBLIST version_numbers 0 4 version_numbers)
list(JOIN version_numbers "," PRODUCT_VERSION_NUMBERS)
set(generated_dir ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/app/product_version.h.in ${generated_dir}/product_version.h @ONLY)

set(resource_script ${CMAKE_CURRENT_SOURCE_DIR}/app/PlaybackInOndalux.rc)
target_sources(PlaybackInOndalux PRIVATE ${resource_script})
# The resource compiler finds the manifest on its include path.
target_include_directories(PlaybackInOndalux PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${generated_dir};${CMAKE_CURRENT_SOURCE_DIR}/app>)
set_property(SOURCE ${resource_script} APPEND PROPERTY
    OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/PlaybackInOndalux.manifest)

if(MSVC)
    # The manifest comes from the .rc; without this the linker would add its own.
    target_link_options(PlaybackInOndalux PRIVATE /MANIFEST:NO)
endif()
