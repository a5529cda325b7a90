// The fake mixer library. Its exports run on whichever thread calls them.
#include "fake_mixer.h"

#include <algorithm>
#include <cstring>

#include "fake_win32_control.h"

// Stands in for the mixer's remote-control library in host tests. InstallFakeMixer puts an
// uninstall entry and a library into the fake Win32 layer, with the export table that
// FakeMixerExports builds from the stubs below. The stubs share g_fakeMixer: they take their
// answers from it and leave in it what the caller handed over, while the calls themselves go to
// fake::Record. Set answers after ResetFakeMixer, which discards them.
FakeMixer g_fakeMixer;

const char* const UNINSTALL_KEY_PATH =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Harlune:Ondalux {5E2C08B9-4471-2093}";

const char* const REMOTE_EXPORT_NAMES[26] = {
    "OLXR_Login",
    "OLXR_Logout",
    "OLXR_RunOndalux",
    "OLXR_GetOndaluxType",
    "OLXR_GetOndaluxVersion",
    "OLXR_IsParametersDirty",
    "OLXR_GetParameterFloat",
    "OLXR_GetParameterStringA",
    "OLXR_GetParameterStringW",
    "OLXR_GetLevel",
    "OLXR_GetMidiMessage",
    "OLXR_SetParameterFloat",
    "OLXR_SetParameters",
    "OLXR_SetParametersW",
    "OLXR_SetParameterStringA",
    "OLXR_SetParameterStringW",
    "OLXR_Output_GetDeviceNumber",
    "OLXR_Output_GetDeviceDescA",
    "OLXR_Output_GetDeviceDescW",
    "OLXR_Input_GetDeviceNumber",
    "OLXR_Input_GetDeviceDescA",
    "OLXR_Input_GetDeviceDescW",
    "OLXR_AudioCallbackRegister",
    "OLXR_AudioCallbackStart",
    "OLXR_AudioCallbackStop",
    "OLXR_AudioCallbackUnregister",
};

namespace {

int32_t Login() {
    fake::Record("OLXR_Login");
    return g_fakeMixer.loginResult;
}

int32_t Logout() {
    fake::Record("OLXR_Logout");
    return 0;
}

int32_t IsParametersDirty() {
    int32_t answer = g_fakeMixer.dirtyAfter;
    if (!g_fakeMixer.dirtyAnswers.empty()) {
        answer = g_fakeMixer.dirtyAnswers.front();
        g_fakeMixer.dirtyAnswers.pop_front();
    }
    // The answer is recorded with the call, so the record shows what each poll was told: with 1, 1
    // queued and dirtyAfter 0, the polls read 1, 1, 0, 0.
    fake::Record("OLXR_IsParametersDirty", std::to_string(answer));
    return answer;
}

int32_t GetOndaluxType(int32_t* type) {
    fake::Record("OLXR_GetOndaluxType");
    // On any other result the caller's variable keeps its old value.
    if (g_fakeMixer.typeResult == 0) {
        *type = g_fakeMixer.type;
    }
    return g_fakeMixer.typeResult;
}

int32_t AudioCallbackRegister(int32_t mode, OLXR_AudioCallbackProc callback, void* user, char* clientName) {
    fake::Record("OLXR_AudioCallbackRegister", std::to_string(mode));
    // The arguments are kept whatever registerResult says, so a refused registration can be
    // examined too.
    g_fakeMixer.registeredMode = mode;
    g_fakeMixer.registeredCallback = callback;
    g_fakeMixer.registeredUser = user;
    // Copies 64 bytes regardless of a terminator, so the caller's buffer must be that long. It has
    // to come before the memcpy below, which may overwrite the name.
    g_fakeMixer.clientNameSeen.assign(clientName, clientName + 64);
    if (g_fakeMixer.registerResult == 1 && g_fakeMixer.writesClientName) {
        // 100 bytes are cut to 64; 5 bytes replace only the first 5, and no terminator is added.
        size_t count = std::min<size_t>(64, g_fakeMixer.clientNameWritten.size());
        std::memcpy(clientName, g_fakeMixer.clientNameWritten.data(), count);
    }
    return g_fakeMixer.registerResult;
}

int32_t AudioCallbackStart() {
    fake::Record("OLXR_AudioCallbackStart");
    ++g_fakeMixer.callbackStarts;
    return 0;
}

int32_t AudioCallbackStop() {
    fake::Record("OLXR_AudioCallbackStop");
    return 0;
}

int32_t AudioCallbackUnregister() {
    fake::Record("OLXR_AudioCallbackUnregister");
    return 0;
}

// The exports the program binds but never calls: calling one is a test failure.
int32_t NeverCalled() {
    fake::Record("unexpected call of an export the program never uses");
    return -1;
}

template <typename Function>
FARPROC AsExport(Function function) {
    // The step through void (*)() keeps GCC from warning about a cast between unlike function
    // types.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

void ResetFakeMixer() {
    g_fakeMixer = FakeMixer{};
}

std::map<std::string, FARPROC> FakeMixerExports(const std::set<std::string>& missing) {
    std::map<std::string, FARPROC> exports;
    // Every name starts as NeverCalled; the assignments below then replace 8 of the 26. The
    // erasing comes last, or they would bring a missing name back.
    for (const char* name : REMOTE_EXPORT_NAMES) {
        exports[name] = AsExport(NeverCalled);
    }
    exports["OLXR_Login"] = AsExport(Login);
    exports["OLXR_Logout"] = AsExport(Logout);
    exports["OLXR_GetOndaluxType"] = AsExport(GetOndaluxType);
    exports["OLXR_IsParametersDirty"] = AsExport(IsParametersDirty);
    exports["OLXR_AudioCallbackRegister"] = AsExport(AudioCallbackRegister);
    exports["OLXR_AudioCallbackStart"] = AsExport(AudioCallbackStart);
    exports["OLXR_AudioCallbackStop"] = AsExport(AudioCallbackStop);
    exports["OLXR_AudioCallbackUnregister"] = AsExport(AudioCallbackUnregister);
    for (const std::string& name : missing) {
        exports.erase(name);
    }
    return exports;
}

void InstallFakeMixer(const std::string& directory, const std::set<std::string>& missing) {
    // Both paths add their own backslash, so directory comes without a trailing one.
    fake::SetRegistryString(fake::RegistryView::Default, UNINSTALL_KEY_PATH, "UninstallString",
                            directory + "\\uninst.exe");
    fake::AddLibrary(directory + "\\OndaluxRemote.dll", FakeMixerExports(missing));
}
