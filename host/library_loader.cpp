// Every DLL the program loads, and from where. Window thread.
#include "host/library_loader.h"

#include <cstring>

OleaccApi g_oleaccApi;

namespace {

const char KERNEL32[] = "kernel32.dll";
const char OLEACC_FILE[] = "\\oleacc.dll";

typedef BOOL(WINAPI* SetDefaultDllDirectoriesProc)(DWORD directoryFlags);
typedef void*(WINAPI* AddDllDirectoryProc)(const WCHAR* directory);

// Microsoft's documented test for a loader that knows the LOAD_LIBRARY_SEARCH_
// flags (Windows 8 and later, Vista and 7 with their 2011 loader update):
// kernel32 exports AddDllDirectory. Without it LoadLibraryExA refuses them.
bool LoaderKnowsSearchFlags(void) {
    AddDllDirectoryProc addDllDirectory = nullptr;
    LookUp(GetModuleHandleA(KERNEL32), "AddDllDirectory", &addDllDirectory);
    return addDllDirectory != nullptr;
}

// A library by its full path, its own imports from its folder and the system
// folder. LoadLibraryA would search the program's folder for those imports,
// and find a planted copy there first. Without the search flags,
// LOAD_WITH_ALTERED_SEARCH_PATH also puts the library's folder in the
// program's place.
HMODULE LoadByFullPath(const char* path) {
    const DWORD flags = LoaderKnowsSearchFlags() ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                                                 : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExA(path,
                          nullptr,  // no file handle: reserved
                          flags);
}

}  // namespace

void RestrictDllSearch(void) {
    SetDefaultDllDirectoriesProc setDefaultDllDirectories = nullptr;
    LookUp(GetModuleHandleA(KERNEL32), "SetDefaultDllDirectories", &setDefaultDllDirectories);
    if (setDefaultDllDirectories != nullptr && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return;
    }
    // The old loader keeps the program's folder first; this at least takes
    // the current directory out of the search.
    SetDllDirectoryA("");
}

HMODULE LoadMixerLibrary(const char* path) {
    return LoadByFullPath(path);
}

bool BindOleacc(void) {
    if (!g_oleaccApi.loadTried) {
        g_oleaccApi.loadTried = true;
        char path[MAX_PATH + sizeof OLEACC_FILE];
        const UINT length = GetSystemDirectoryA(path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            return false;
        }
        std::memcpy(path + length, OLEACC_FILE, sizeof OLEACC_FILE);
        g_oleaccApi.module = LoadByFullPath(path);
        if (g_oleaccApi.module == nullptr) {
            return false;
        }
        LookUp(g_oleaccApi.module, "LresultFromObject", &g_oleaccApi.LresultFromObject);
        LookUp(g_oleaccApi.module, "CreateStdAccessibleObject", &g_oleaccApi.CreateStdAccessibleObject);
    }
    return g_oleaccApi.LresultFromObject != nullptr && g_oleaccApi.CreateStdAccessibleObject != nullptr;
}
