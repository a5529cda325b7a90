# Fails unless PAGE holds the whole of SOURCE, as it stands, in one block of
# C++ code: the page shows the file, not an older copy of it.
file(READ ${PAGE} page)
file(READ ${SOURCE} source)
string(FIND "${page}" "```cpp\n${source}```\n" at)
if(at EQUAL -1)
    get_filename_component(name ${SOURCE} NAME)
    message(FATAL_ERROR "${PAGE} does not show ${name} as it stands: copy the file into its cpp block")
endif()
message(STATUS "${PAGE} shows ${SOURCE} whole")
