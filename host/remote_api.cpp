// Finding the mixer's install directory and binding its remote-control library.
// Window thread, once, before the audio callback is registered.
#include "host/remote_api.h"

#include <cstdio>
#include <cstring>

#include "host/library_loader.h"

RemoteApi g_remoteApi;

namespace {

constexpr size_t KEY_PATH_SIZE = 256;
constexpr size_t VALUE_SIZE = 1024;
constexpr size_t DIRECTORY_SIZE = 1024;
constexpr size_t DIRECTORY_MAX_WRITTEN = 512;

// The first of the views, in their order, whose key opens.
bool OpenUninstallKey(const char* keyPath, HKEY* key) {
    for (REGSAM access : UNINSTALL_KEY_VIEWS) {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, access, key) == ERROR_SUCCESS) {
            return true;
        }
    }
    return false;
}

// An uninstaller's path in quotes, as installers write a path with spaces,
// often followed by its arguments: "C:\Program Files\...\uninst.exe" /S. A
// value that opens a quote at its first character and closes it stands for
// the text between the two quotes; any other value stays as it is, an
// unclosed quote and everything after a closing one included. No path holds
// a quote, so no folder is lost by this.
void TakeQuotedPath(char* value) {
    if (value[0] != '"') {
        return;
    }
    const char* closing = std::strchr(value + 1, '"');
    if (closing == nullptr) {
        return;
    }
    const size_t length = static_cast<size_t>(closing - (value + 1));
    std::memmove(value, value + 1, length);
    value[length] = '\0';
}

// Copies at most limit - 1 bytes and always terminates. It counts bytes, not
// letters: a directory that fits is copied whole, whatever its letters.
void CopyTruncated(char* target, const char* source, size_t limit) {
    size_t length = strnlen(source, limit - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

void LookUpAll(HMODULE module, RemoteApi* api) {
    LookUp(module, "OLXR_Login", &api->OLXR_Login);
    LookUp(module, "OLXR_Logout", &api->OLXR_Logout);
    LookUp(module, "OLXR_RunOndalux", &api->OLXR_RunOndalux);
    LookUp(module, "OLXR_GetOndaluxType", &api->OLXR_GetOndaluxType);
    LookUp(module, "OLXR_GetOndaluxVersion", &api->OLXR_GetOndaluxVersion);
    LookUp(module, "OLXR_IsParametersDirty", &api->OLXR_IsParametersDirty);
    LookUp(module, "OLXR_GetParameterFloat", &api->OLXR_GetParameterFloat);
    LookUp(module, "OLXR_GetParameterStringA", &api->OLXR_GetParameterStringA);
    LookUp(module, "OLXR_GetParameterStringW", &api->OLXR_GetParameterStringW);
    LookUp(module, "OLXR_GetLevel", &api->OLXR_GetLevel);
    LookUp(module, "OLXR_GetMidiMessage", &api->OLXR_GetMidiMessage);
    LookUp(module, "OLXR_SetParameterFloat", &api->OLXR_SetParameterFloat);
    LookUp(module, "OLXR_SetParameters", &api->OLXR_SetParameters);
    LookUp(module, "OLXR_SetParametersW", &api->OLXR_SetParametersW);
    LookUp(module, "OLXR_SetParameterStringA", &api->OLXR_SetParameterStringA);
    LookUp(module, "OLXR_SetParameterStringW", &api->OLXR_SetParameterStringW);
    LookUp(module, "OLXR_Output_GetDeviceNumber", &api->OLXR_Output_GetDeviceNumber);
    LookUp(module, "OLXR_Output_GetDeviceDescA", &api->OLXR_Output_GetDeviceDescA);
    LookUp(module, "OLXR_Output_GetDeviceDescW", &api->OLXR_Output_GetDeviceDescW);
    LookUp(module, "OLXR_Input_GetDeviceNumber", &api->OLXR_Input_GetDeviceNumber);
    LookUp(module, "OLXR_Input_GetDeviceDescA", &api->OLXR_Input_GetDeviceDescA);
    LookUp(module, "OLXR_Input_GetDeviceDescW", &api->OLXR_Input_GetDeviceDescW);
    LookUp(module, "OLXR_AudioCallbackRegister", &api->OLXR_AudioCallbackRegister);
    LookUp(module, "OLXR_AudioCallbackStart", &api->OLXR_AudioCallbackStart);
    LookUp(module, "OLXR_AudioCallbackStop", &api->OLXR_AudioCallbackStop);
    LookUp(module, "OLXR_AudioCallbackUnregister", &api->OLXR_AudioCallbackUnregister);
}

// The codes run from -1 down to -43; the MIDI reader's code (-15) sits after
// the setters' (-10 ... -14), so it is checked after them.
int32_t FirstMissingFunction(const RemoteApi& api) {
    if (api.OLXR_Login == nullptr)
        return -1;
    if (api.OLXR_Logout == nullptr)
        return -2;
    if (api.OLXR_RunOndalux == nullptr)
        return -2;
    if (api.OLXR_GetOndaluxType == nullptr)
        return -3;
    if (api.OLXR_GetOndaluxVersion == nullptr)
        return -4;
    if (api.OLXR_IsParametersDirty == nullptr)
        return -5;
    if (api.OLXR_GetParameterFloat == nullptr)
        return -6;
    if (api.OLXR_GetParameterStringA == nullptr)
        return -7;
    if (api.OLXR_GetParameterStringW == nullptr)
        return -8;
    if (api.OLXR_GetLevel == nullptr)
        return -9;
    if (api.OLXR_SetParameterFloat == nullptr)
        return -10;
    if (api.OLXR_SetParameters == nullptr)
        return -11;
    if (api.OLXR_SetParametersW == nullptr)
        return -12;
    if (api.OLXR_SetParameterStringA == nullptr)
        return -13;
    if (api.OLXR_SetParameterStringW == nullptr)
        return -14;
    if (api.OLXR_GetMidiMessage == nullptr)
        return -15;
    if (api.OLXR_Output_GetDeviceNumber == nullptr)
        return -30;
    if (api.OLXR_Output_GetDeviceDescA == nullptr)
        return -31;
    if (api.OLXR_Output_GetDeviceDescW == nullptr)
        return -32;
    if (api.OLXR_Input_GetDeviceNumber == nullptr)
        return -33;
    if (api.OLXR_Input_GetDeviceDescA == nullptr)
        return -34;
    if (api.OLXR_Input_GetDeviceDescW == nullptr)
        return -35;
    if (api.OLXR_AudioCallbackRegister == nullptr)
        return -40;
    if (api.OLXR_AudioCallbackStart == nullptr)
        return -41;
    if (api.OLXR_AudioCallbackStop == nullptr)
        return -42;
    if (api.OLXR_AudioCallbackUnregister == nullptr)
        return -43;
    return 0;
}

void ClearSlots(RemoteApi* api) {
    HMODULE module = api->libraryModule;
    *api = RemoteApi{};
    api->libraryModule = module;
}

}  // namespace

void CutLastPathElement(char* path) {
    for (size_t index = std::strlen(path); index > 0; --index) {
        if (path[index - 1] == '\\') {
            path[index - 1] = '\0';
            return;
        }
    }
}

int FindInstallDirectory(char* directory) {
    char keyPath[KEY_PATH_SIZE];
    std::snprintf(keyPath, sizeof keyPath, "%s\\%s", UNINSTALL_ROOT, UNINSTALL_ENTRY);

    HKEY key = nullptr;
    if (!OpenUninstallKey(keyPath, &key)) {
        return 0;
    }

    // One byte more than the registry may fill, so that a value that fills
    // the whole buffer without a terminating zero still ends inside it.
    char value[VALUE_SIZE + 1];
    value[0] = '\0';
    DWORD type = REG_NONE;
    DWORD byteCount = VALUE_SIZE;
    LSTATUS status = RegQueryValueExA(key, UNINSTALL_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(value), &byteCount);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return 0;
    }

    value[byteCount <= VALUE_SIZE ? byteCount : VALUE_SIZE] = '\0';
    TakeQuotedPath(value);
    CutLastPathElement(value);
    CopyTruncated(directory, value, DIRECTORY_MAX_WRITTEN);
    return 1;
}

int32_t BindRemoteLibrary(void) {
    ClearSlots(&g_remoteApi);

    char path[DIRECTORY_SIZE];
    if (FindInstallDirectory(path) == 0) {
        return BIND_ERR_NOT_INSTALLED;
    }
    // The directory takes at most 512 bytes of the buffer, so the name always fits.
    std::snprintf(path + std::strlen(path), sizeof path - std::strlen(path), "\\%s", LIBRARY_FILE_NAME);

    g_remoteApi.libraryModule = LoadMixerLibrary(path);
    if (g_remoteApi.libraryModule == nullptr) {
        return BIND_ERR_LOAD_FAILED;
    }
    LookUpAll(g_remoteApi.libraryModule, &g_remoteApi);
    return FirstMissingFunction(g_remoteApi);
}
