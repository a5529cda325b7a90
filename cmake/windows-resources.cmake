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
# The resource compiler finds the version header and the manifest on its
# include path; a change of the manifest compiles the resource again.
set_source_files_properties(${resource_script} PROPERTIES
    INCLUDE_DIRECTORIES "${generated_dir};${CMAKE_CURRENT_SOURCE_DIR}/app"
    OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/PlaybackInOndalux.manifest)

if(MSVC)
    # The manifest comes from the .rc; without this the linker would add its own.
    target_link_options(PlaybackInOndalux PRIVATE /MANIFEST:NO)
endif()
