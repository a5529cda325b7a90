# Fails when EXE imports a DLL that is not a KnownDLL.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...) in script mode
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
# Only KnownDLLs: Windows maps these from the system folder whatever lies
# beside the exe. Any other DLL it imported would be searched for first in the
# exe's own folder, often Downloads, where a web page can drop a file; such
# DLLs (oleacc.dll) are loaded at run time from the system folder instead.
set(allowed kernel32.dll user32.dll gdi32.dll advapi32.dll msvcrt.dll ole32.dll oleaut32.dll)
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST allowed)
        message(FATAL_ERROR "${EXE} imports ${dll}, which is not a KnownDLL")
    endif()
endforeach()
string(REPLACE "DLL Name: " "" names "${imports}")
message(STATUS "imports of ${EXE}: ${names}")
