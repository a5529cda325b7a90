# The exe's manifest and version resource: app/PlaybackInOndalux.rc, with the
# version of project() as the file and product version.
enable_language(RC)

set(resource_script ${CMAKE_CURRENT_SOURCE_DIR}/app/PlaybackInOndalux.rc)
target_sources(PlaybackInOndalux PRIVATE ${resource_script})
# The resource compiler finds the version header and the manifest on its
# include path; a change of either compiles the resource again (the build
# does not scan a resource script for what it includes), so a new
# project(VERSION) reaches the exe.
set_source_files_properties(${resource_script} PROPERTIES
    INCLUDE_DIRECTORIES "${GENERATED_DIR};${CMAKE_CURRENT_SOURCE_DIR}/app"
    OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/app/PlaybackInOndalux.manifest;${GENERATED_DIR}/product_version.h")

if(MSVC)
    # The manifest comes from the .rc; without this the linker would add its own.
    target_link_options(PlaybackInOndalux PRIVATE /MANIFEST:NO)
endif()
