// The mixer's remote-control library as the program sees it: the signatures of
// its 26 exports, the table they are bound into, and the binding itself.
// Window thread only.
#pragma once

#include <windows.h>

#include <cstdint>

// The library calls this on its own audio thread; see audio/audio_callback.h.
typedef int32_t(WINAPI* OLXR_AudioCallbackProc)(void* user, int32_t command, void* data, int32_t reserved);

typedef int32_t(WINAPI* OLXR_LoginProc)(void);
typedef int32_t(WINAPI* OLXR_LogoutProc)(void);
typedef int32_t(WINAPI* OLXR_RunOndaluxProc)(void);
typedef int32_t(WINAPI* OLXR_GetOndaluxTypeProc)(int32_t* type);
typedef int32_t(WINAPI* OLXR_GetOndaluxVersionProc)(int32_t* version);
typedef int32_t(WINAPI* OLXR_IsParametersDirtyProc)(void);
typedef int32_t(WINAPI* OLXR_GetParameterFloatProc)(const char* name, float* value);
typedef int32_t(WINAPI* OLXR_GetParameterStringAProc)(const char* name, char* text, int32_t textSize);
typedef int32_t(WINAPI* OLXR_GetParameterStringWProc)(const char* name, WCHAR* text, int32_t textSize);
typedef int32_t(WINAPI* OLXR_GetLevelProc)(int32_t levelType, int32_t channel, float* level);
typedef int32_t(WINAPI* OLXR_GetMidiMessageProc)(unsigned char* message, int32_t messageSize);
typedef int32_t(WINAPI* OLXR_SetParameterFloatProc)(const char* name, float value);
typedef int32_t(WINAPI* OLXR_SetParametersProc)(const char* script);
typedef int32_t(WINAPI* OLXR_SetParametersWProc)(const WCHAR* script);
typedef int32_t(WINAPI* OLXR_SetParameterStringAProc)(const char* name, const char* text);
typedef int32_t(WINAPI* OLXR_SetParameterStringWProc)(const char* name, const WCHAR* text);
typedef int32_t(WINAPI* OLXR_GetDeviceNumberProc)(void);
typedef int32_t(WINAPI* OLXR_GetDeviceDescAProc)(int32_t index, int32_t* deviceType, char* name, char* hardwareId);
typedef int32_t(WINAPI* OLXR_GetDeviceDescWProc)(int32_t index, int32_t* deviceType, WCHAR* name, WCHAR* hardwareId);
typedef int32_t(WINAPI* OLXR_AudioCallbackRegisterProc)(int32_t mode, OLXR_AudioCallbackProc callback, void* user,
                                                        char* clientName);
typedef int32_t(WINAPI* OLXR_AudioCallbackStartProc)(void);
typedef int32_t(WINAPI* OLXR_AudioCallbackStopProc)(void);
typedef int32_t(WINAPI* OLXR_AudioCallbackUnregisterProc)(void);

// Where the mixer's installer leaves its folder: the value UNINSTALL_VALUE of
// the key UNINSTALL_ROOT\UNINSTALL_ENTRY under HKEY_LOCAL_MACHINE, the full
// path of its uninstaller; the library lies in that folder.
inline constexpr char UNINSTALL_ROOT[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char UNINSTALL_ENTRY[] = "Harlune:Ondalux {5E2C08B9-4471-2093}";
inline constexpr char UNINSTALL_VALUE[] = "UninstallString";
inline constexpr char LIBRARY_FILE_NAME[] = "OndaluxRemote.dll";

// The registry views the key is looked for in, in this order, and read from
// the first that has it. This 32-bit program on 64-bit Windows reads the
// 32-bit view (WOW6432Node) with both of the first two opens: Windows
// redirects its default-view open there, where a 32-bit installer writes.
// Only KEY_WOW64_64KEY reaches the native view, where a 64-bit installer
// writes. The second open matters for a 64-bit build, whose default view is
// the native one. On 32-bit Windows there is one view and the flags change
// nothing.
inline constexpr REGSAM UNINSTALL_KEY_VIEWS[] = {KEY_READ, KEY_READ | KEY_WOW64_32KEY, KEY_READ | KEY_WOW64_64KEY};

constexpr int32_t BIND_ERR_NOT_INSTALLED = -100;
constexpr int32_t BIND_ERR_LOAD_FAILED = -101;

// Slots in the library's table order; a null slot is a function that is not bound.
struct RemoteApi {
    HMODULE libraryModule;
    OLXR_LoginProc OLXR_Login;
    OLXR_LogoutProc OLXR_Logout;
    OLXR_RunOndaluxProc OLXR_RunOndalux;
    OLXR_GetOndaluxTypeProc OLXR_GetOndaluxType;
    OLXR_GetOndaluxVersionProc OLXR_GetOndaluxVersion;
    OLXR_IsParametersDirtyProc OLXR_IsParametersDirty;
    OLXR_GetParameterFloatProc OLXR_GetParameterFloat;
    OLXR_GetParameterStringAProc OLXR_GetParameterStringA;
    OLXR_GetParameterStringWProc OLXR_GetParameterStringW;
    OLXR_GetLevelProc OLXR_GetLevel;
    OLXR_GetMidiMessageProc OLXR_GetMidiMessage;
    OLXR_SetParameterFloatProc OLXR_SetParameterFloat;
    OLXR_SetParametersProc OLXR_SetParameters;
    OLXR_SetParametersWProc OLXR_SetParametersW;
    OLXR_SetParameterStringAProc OLXR_SetParameterStringA;
    OLXR_SetParameterStringWProc OLXR_SetParameterStringW;
    OLXR_GetDeviceNumberProc OLXR_Output_GetDeviceNumber;
    OLXR_GetDeviceDescAProc OLXR_Output_GetDeviceDescA;
    OLXR_GetDeviceDescWProc OLXR_Output_GetDeviceDescW;
    OLXR_GetDeviceNumberProc OLXR_Input_GetDeviceNumber;
    OLXR_GetDeviceDescAProc OLXR_Input_GetDeviceDescA;
    OLXR_GetDeviceDescWProc OLXR_Input_GetDeviceDescW;
    OLXR_AudioCallbackRegisterProc OLXR_AudioCallbackRegister;
    OLXR_AudioCallbackStartProc OLXR_AudioCallbackStart;
    OLXR_AudioCallbackStopProc OLXR_AudioCallbackStop;
    OLXR_AudioCallbackUnregisterProc OLXR_AudioCallbackUnregister;
    FARPROC reserved[3];
};

extern RemoteApi g_remoteApi;

// Drops everything from the last backslash on; a string without one stays as it is.
void CutLastPathElement(char* path);

// Writes the mixer's install directory, zero-terminated, into directory (at least
// 512 bytes, at most 512 written) and returns 1; returns 0 and leaves it untouched
// when the directory cannot be found. The directory is the uninstaller's path,
// taken from between its quotes when the value quotes it, without its last
// element.
int FindInstallDirectory(char* directory);

// Loads the library from the install directory and binds all 26 functions.
// Returns 0, BIND_ERR_NOT_INSTALLED, BIND_ERR_LOAD_FAILED, or the code of the
// first missing function (-1 ... -43).
int32_t BindRemoteLibrary(void);
