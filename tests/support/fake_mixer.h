// A fake of the mixer's remote-control library for host tests: all 26 exports,
// answers set by each test, every call recorded among the fake Win32 calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/remote_api.h"
#include "panel/strip_layout.h"

// A mixer type the program has no layout for: the first after the known ones.
inline constexpr int32_t TYPE_WITHOUT_STRIPS = KNOWN_MIXER_TYPES + 1;

struct FakeMixer {
    int32_t loginResult = 0;
    // OLXR_IsParametersDirty answers these in turn, then keeps answering dirtyAfter.
    std::deque<int32_t> dirtyAnswers;
    int32_t dirtyAfter = 0;
    int32_t typeResult = 0;
    int32_t type = 2;
    int32_t registerResult = 0;
    // When registration answers 1 and this is set, these bytes (up to 64) are
    // written over the client-name buffer, as the library does.
    bool writesClientName = false;
    std::vector<char> clientNameWritten;

    // What the program handed over.
    int32_t registeredMode = 0;
    OLXR_AudioCallbackProc registeredCallback = nullptr;
    void* registeredUser = nullptr;
    std::vector<char> clientNameSeen;  // all 64 bytes as they arrived
    int callbackStarts = 0;
};

extern FakeMixer g_fakeMixer;

// The 26 export names in table order.
extern const char* const REMOTE_EXPORT_NAMES[26];

// Answers back to their defaults, nothing recorded.
void ResetFakeMixer();

// The fake's exports, less the names in `missing`.
std::map<std::string, FARPROC> FakeMixerExports(const std::set<std::string>& missing = {});

// What an installed mixer leaves behind: the uninstall key with its
// UninstallString "<directory>\uninst.exe" in the default view and the library
// at "<directory>\OndaluxRemote.dll".
void InstallFakeMixer(const std::string& directory = "C:\\Program Files\\Harlune\\Ondalux",
                      const std::set<std::string>& missing = {});

extern const char* const UNINSTALL_KEY_PATH;
