// A DLL as a web page might drop it into the Downloads folder beside the
// program, under the name of one the program or the mixer's library imports.
// It does nothing but leave a trace: when it is loaded, its DllMain appends
// its own path and the process's to the file that PLANTED_DLL_MARKER names.
// It exports stubs of the functions those importers bind, so that a loader
// which picks it up finishes loading and runs it. Loader thread.
#include <windows.h>

namespace {

void AppendLine(HANDLE file, const char* text) {
    DWORD written = 0;
    WriteFile(file, text, lstrlenA(text), &written, nullptr);
}

void LeaveMarker(HINSTANCE self) {
    char markerPath[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("PLANTED_DLL_MARKER", markerPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    HANDLE file = CreateFileA(markerPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    char modulePath[MAX_PATH];
    GetModuleFileNameA(self, modulePath, MAX_PATH);
    AppendLine(file, modulePath);
    AppendLine(file, " loaded into ");
    GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
    AppendLine(file, modulePath);
    AppendLine(file, "\r\n");
    CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        LeaveMarker(self);
    }
    return TRUE;
}

// As oleacc.dll: a screen reader's request finds no object here.
extern "C" LRESULT WINAPI LresultFromObject(const GUID*, WPARAM, IUnknown*) {
    return 0;
}

extern "C" HRESULT WINAPI CreateStdAccessibleObject(HWND, LONG, const GUID*, void** object) {
    *object = nullptr;
    return E_FAIL;
}

// As the simulator's helper DLL.
extern "C" int SimHelperAnswer(void) {
    return 0;
}
