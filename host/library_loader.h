// Every DLL the program loads, and from where: the search restricted to the
// system folder at start, oleacc.dll from the system folder when a screen
// reader first asks, the mixer's library with its own imports from its folder.
// Nothing else loads a library. Window thread.
#pragma once

#include <windows.h>

#include <oleacc.h>

// First thing in WinMain: from then on a DLL that is not a KnownDLL comes from
// the system folder, never from the program's folder (where a download may
// have put one beside it) or the current one.
void RestrictDllSearch(void);

// Used by BindRemoteLibrary: loads the library at `path` with its own imports
// searched in its folder and the system folder, never beside the program.
HMODULE LoadMixerLibrary(const char* path);

// oleacc.dll, from the system folder.
struct OleaccApi {
    HMODULE module;
    LRESULT(WINAPI* LresultFromObject)(REFIID riid, WPARAM wParam, LPUNKNOWN object);
    HRESULT(WINAPI* CreateStdAccessibleObject)(HWND window, LONG objectId, REFIID riid, void** object);
    bool loadTried;  // set by the first BindOleacc, whatever it gave
};
// Process-wide, zero at start, like g_remoteApi.
extern OleaccApi g_oleaccApi;

// Loads oleacc.dll by its path in the system folder and binds both functions,
// at the first call only; true when both are bound. Tests reset it with
// g_oleaccApi = OleaccApi{}.
bool BindOleacc(void);

// GetProcAddress returns one generic type for every export; the slot's type
// says what this one is. The detour through void (*)(void) tells the compiler
// the conversion is meant.
template <typename Proc>
void LookUp(HMODULE module, const char* name, Proc* slot) {
    *slot = reinterpret_cast<Proc>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}
