# Fails when the exe built with UNICODE and _UNICODE (ACTUAL) differs from the
# product (EXPECTED): some call, constant or resource follows those macros.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "${ACTUAL}, built with UNICODE and _UNICODE, differs from ${EXPECTED}: "
                        "a generic Win32 name follows UNICODE; name the A function or the id explicitly")
endif()
message(STATUS "built with UNICODE and _UNICODE, the exe is the same: ${ACTUAL}")
