# Fails when EXE imports a DLL outside the Windows system set.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...) in script mode
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
# oleacc.dll answers a screen reader's request with the window's accessible
# object (LresultFromObject) and oleaut32.dll makes the texts it reads
# (SysAllocString); both are part of every Windows since 2000.
set(allowed kernel32.dll user32.dll gdi32.dll advapi32.dll msvcrt.dll oleacc.dll oleaut32.dll)
# ole32.dll sets up COM on the window thread (CoInitializeEx); a KnownDLL.
list(APPEND allowed ole32.dll)
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST allowed AND NOT dll MATCHES "^api-ms-win-")
        message(FATAL_ERROR "${EXE} imports ${dll}, which is not a Windows system DLL")
    endif()
endforeach()
string(REPLACE "DLL Name: " "" names "${imports}")
message(STATUS "imports of ${EXE}: ${names}")
