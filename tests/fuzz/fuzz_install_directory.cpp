// Fuzz target: the install-directory lookup and the binding under any registry
// contents (per view: key, value, type, bytes of any length; on 64-bit Windows
// the 32-bit and the native view, on 32-bit Windows the one view, named either
// way), forced query failures and any library on disk. The expected directory, library path and
// result are worked out here from the registry as given; a path that is not
// fully qualified does not load, as on Windows. Runs on one thread.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_mixer.h"
#include "fake_win32_control.h"
#include "fuzz_input.h"
#include "host/remote_api.h"

namespace {

using fake::RegistryView;

constexpr size_t DIRECTORY_BUFFER = 1024;
constexpr size_t MOST_WRITTEN = 512;
constexpr size_t LONGEST_VALUE = 1100;  // past the 1024 bytes the program offers
constexpr uint8_t SENTINEL = 0xA5;

const std::string LIBRARY_NAME = "\\OndaluxRemote.dll";

// The exports in the order their absence is checked, with the result it gives.
struct ExportCode {
    const char* name;
    int32_t code;
};
const ExportCode CHECK_ORDER[] = {
    {"OLXR_Login", -1},
    {"OLXR_Logout", -2},
    {"OLXR_RunOndalux", -2},
    {"OLXR_GetOndaluxType", -3},
    {"OLXR_GetOndaluxVersion", -4},
    {"OLXR_IsParametersDirty", -5},
    {"OLXR_GetParameterFloat", -6},
    {"OLXR_GetParameterStringA", -7},
    {"OLXR_GetParameterStringW", -8},
    {"OLXR_GetLevel", -9},
    {"OLXR_SetParameterFloat", -10},
    {"OLXR_SetParameters", -11},
    {"OLXR_SetParametersW", -12},
    {"OLXR_SetParameterStringA", -13},
    {"OLXR_SetParameterStringW", -14},
    {"OLXR_GetMidiMessage", -15},
    {"OLXR_Output_GetDeviceNumber", -30},
    {"OLXR_Output_GetDeviceDescA", -31},
    {"OLXR_Output_GetDeviceDescW", -32},
    {"OLXR_Input_GetDeviceNumber", -33},
    {"OLXR_Input_GetDeviceDescA", -34},
    {"OLXR_Input_GetDeviceDescW", -35},
    {"OLXR_AudioCallbackRegister", -40},
    {"OLXR_AudioCallbackStart", -41},
    {"OLXR_AudioCallbackStop", -42},
    {"OLXR_AudioCallbackUnregister", -43},
};

bool IsDefinedResult(int32_t result) {
    return result == 0 || (result <= -1 && result >= -15) || (result <= -30 && result >= -35) ||
           (result <= -40 && result >= -43) || result == BIND_ERR_NOT_INSTALLED || result == BIND_ERR_LOAD_FAILED;
}

// What one registry view holds.
struct View {
    bool hasKey;
    bool hasValue;
    DWORD type;
    std::vector<uint8_t> bytes;
};

struct Machine {
    bool windows32;
    RegistryView oneViewNamed;  // on 32-bit Windows: the view the installer named
    View views[2];              // the 32-bit view (read by default), the native view
    bool forceQuery;
    LSTATUS forcedResult;
    std::vector<std::string> libraryPaths;
    uint32_t missingExports;  // bit i: export i of the library's table is absent
};

DWORD TakeValueType(FuzzInput* in) {
    static const int32_t types[] = {REG_SZ,     REG_SZ,   REG_SZ,        REG_EXPAND_SZ,
                                    REG_BINARY, REG_NONE, 4 /* DWORD */, 7 /* MULTI_SZ */};
    return TakeByte(in) % 8 == 7 ? TakeUint32(in) : static_cast<DWORD>(TakeOneOf(in, types));
}

// Bytes of any length up to past the program's buffer: as many as the input
// has, then a filler the input chooses (a letter, a backslash, a zero...).
std::vector<uint8_t> TakeValueBytes(FuzzInput* in) {
    static const int32_t lengths[] = {0, 1, 2, 510, 511, 512, 513, 1022, 1023, 1024, 1025};
    const size_t length = TakeByte(in) % 2 == 0 ? static_cast<size_t>(TakeOneOf(in, lengths))
                                                : static_cast<size_t>(TakeUint32(in) % (LONGEST_VALUE + 1));
    const uint8_t filler = TakeByte(in);
    const size_t given = std::min<size_t>(TakeByte(in), length);
    std::vector<uint8_t> bytes(length, filler);
    for (size_t i = 0; i < given; ++i) {
        bytes[i] = TakeByte(in);
    }
    return bytes;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The library files: at the expected place, at the same place in other
// letters (the file system ignores case), or somewhere else.
void TakeLibraries(FuzzInput* in, const std::string& expectedPath, Machine* machine) {
    const uint8_t where = TakeByte(in);
    if (where & 1) {
        machine->libraryPaths.push_back(expectedPath);
    }
    if (where & 2) {
        std::string other = expectedPath;
        for (char& c : other) {
            if (c >= 'a' && c <= 'z' && (TakeByte(in) & 1)) {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        machine->libraryPaths.push_back(other);
    }
    if (where & 4) {
        const std::vector<uint8_t> bytes = TakeValueBytes(in);
        machine->libraryPaths.emplace_back(bytes.begin(), bytes.end());
    }
}

// The directory the program should find, or false when it should find none.
// The first two opens read the 32-bit view (or the one view), the third the
// native view; the first key that opens is the only one queried.
bool ExpectedDirectory(const Machine& machine, std::string* directory) {
    const View* view = machine.views[0].hasKey   ? &machine.views[0]
                       : machine.views[1].hasKey ? &machine.views[1]
                                                 : nullptr;
    if (view == nullptr || machine.forceQuery || !view->hasValue || view->bytes.size() > 1024 || view->type != REG_SZ) {
        return false;
    }
    std::string text;
    for (uint8_t byte : view->bytes) {
        if (byte == 0) {
            break;
        }
        text.push_back(static_cast<char>(byte));
    }
    // An uninstaller's path in quotes: the text between the first two, when
    // the first character opens them.
    const size_t closingQuote = text.find('"', 1);
    if (!text.empty() && text[0] == '"' && closingQuote != std::string::npos) {
        text = text.substr(1, closingQuote - 1);
    }
    const size_t lastBackslash = text.rfind('\\');
    if (lastBackslash != std::string::npos) {
        text.erase(lastBackslash);
    }
    *directory = text.substr(0, MOST_WRITTEN - 1);
    return true;
}

Machine TakeMachine(FuzzInput* in) {
    Machine machine{};
    const uint8_t presence = TakeByte(in);
    machine.windows32 = (presence & 0x20) != 0;
    machine.oneViewNamed = (presence & 0x40) != 0 ? RegistryView::Native : RegistryView::Default;
    // 32-bit Windows has one view: the second is left empty.
    for (int v = 0; v < (machine.windows32 ? 1 : 2); ++v) {
        View& view = machine.views[v];
        view.hasKey = (presence >> (2 * v)) & 1;
        view.hasValue = view.hasKey && ((presence >> (2 * v + 1)) & 1);
        if (view.hasValue) {
            view.type = TakeValueType(in);
            view.bytes = TakeValueBytes(in);
        }
    }
    static const int32_t failures[] = {ERROR_MORE_DATA, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, 6, INT_MIN, -1};
    machine.forceQuery = (presence & 0x10) != 0;
    if (machine.forceQuery) {
        machine.forcedResult = TakeOneOf(in, failures);
    }
    machine.missingExports = TakeByte(in) % 4 == 0 ? TakeUint32(in) & ((1u << 26) - 1) : 0;
    return machine;
}

void InstallMachine(const Machine& machine) {
    if (machine.windows32) {
        fake::UseWindows32Bit();
    }
    const RegistryView views[2] = {machine.windows32 ? machine.oneViewNamed : RegistryView::Default,
                                   RegistryView::Native};
    for (int v = 0; v < 2; ++v) {
        const View& view = machine.views[v];
        if (view.hasKey) {
            fake::AddRegistryKey(views[v], UNINSTALL_KEY_PATH);
        }
        if (view.hasValue) {
            fake::SetRegistryValue(views[v], UNINSTALL_KEY_PATH, "UninstallString", view.type, view.bytes);
        }
    }
    if (machine.forceQuery) {
        fake::ForceQueryValueResult(machine.forcedResult);
    }
    std::set<std::string> missing;
    for (int i = 0; i < 26; ++i) {
        if ((machine.missingExports >> i) & 1) {
            missing.insert(REMOTE_EXPORT_NAMES[i]);
        }
    }
    for (const std::string& path : machine.libraryPaths) {
        fake::AddLibrary(path, FakeMixerExports(missing));
    }
}

// The opens in order, up to the first that succeeds: the default view, the
// 32-bit view (both the 32-bit view, or the one view), the native view.
void CheckOpens(const Machine& machine, size_t opensBefore) {
    static const REGSAM ORDER[3] = {KEY_READ, KEY_READ | KEY_WOW64_32KEY, KEY_READ | KEY_WOW64_64KEY};
    const bool firstOpens = machine.views[0].hasKey;
    const bool anyOpens = firstOpens || machine.views[1].hasKey;
    const size_t expected = firstOpens ? 1 : 3;
    const std::vector<fake::RegistryOpenRecord> opens = fake::RegistryOpens();
    Require(opens.size() == opensBefore + expected, "the views are opened in turn until one opens");
    for (size_t i = 0; i < expected && opensBefore + i < opens.size(); ++i) {
        const fake::RegistryOpenRecord& open = opens[opensBefore + i];
        Require(open.access == ORDER[i], "open " + std::to_string(i + 1) + " asks for its view");
        const bool opened = i + 1 == expected && anyOpens;
        Require((open.result == ERROR_SUCCESS) == opened,
                "only the last open succeeds, and only when a view has the key");
    }
}

void CheckLookup(const Machine& machine, bool found, const std::string& directory) {
    uint8_t buffer[DIRECTORY_BUFFER];
    std::memset(buffer, SENTINEL, sizeof buffer);
    const size_t opensBefore = fake::RegistryOpens().size();
    const int result = FindInstallDirectory(reinterpret_cast<char*>(buffer));
    Require(fake::OpenRegistryKeys() == 0, "the key is closed after the lookup");
    CheckOpens(machine, opensBefore);
    if (!found) {
        Require(result == 0, "no directory is found");
        for (uint8_t byte : buffer) {
            Require(byte == SENTINEL, "a lookup that finds nothing leaves the buffer untouched");
        }
        return;
    }
    Require(result == 1, "the directory is found");
    for (size_t i = MOST_WRITTEN; i < DIRECTORY_BUFFER; ++i) {
        Require(buffer[i] == SENTINEL, "at most 512 bytes are written, byte " + std::to_string(i) + " was");
    }
    Require(std::memchr(buffer, 0, MOST_WRITTEN) != nullptr, "the directory is zero-terminated within 512 bytes");
    Require(reinterpret_cast<const char*>(buffer) == directory,
            "the directory is the value (between its quotes) cut at its last backslash");
}

// Windows loads a library with the search flags the program uses only from a
// fully qualified path: a drive with its root, or two leading separators.
bool IsFullyQualified(const std::string& path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return (letter && path[1] == ':' && separator(path[2])) ||
           (path.size() >= 2 && separator(path[0]) && separator(path[1]));
}

int32_t ExpectedBindResult(const Machine& machine, bool found, const std::string& libraryPath) {
    if (!found) {
        return BIND_ERR_NOT_INSTALLED;
    }
    if (!IsFullyQualified(libraryPath)) {
        return BIND_ERR_LOAD_FAILED;
    }
    bool loads = false;
    for (const std::string& path : machine.libraryPaths) {
        loads = loads || Lower(path) == Lower(libraryPath);
    }
    if (!loads) {
        return BIND_ERR_LOAD_FAILED;
    }
    for (const ExportCode& entry : CHECK_ORDER) {
        for (int i = 0; i < 26; ++i) {
            if (((machine.missingExports >> i) & 1) && std::strcmp(REMOTE_EXPORT_NAMES[i], entry.name) == 0) {
                return entry.code;
            }
        }
    }
    return 0;
}

void CheckSlots(const Machine& machine, int32_t result) {
    FARPROC slots[26];
    std::memcpy(slots, &g_remoteApi.OLXR_Login, sizeof slots);
    const bool loaded = result != BIND_ERR_NOT_INSTALLED && result != BIND_ERR_LOAD_FAILED;
    for (int i = 0; i < 26; ++i) {
        const bool bound = loaded && !((machine.missingExports >> i) & 1);
        Require((slots[i] != nullptr) == bound,
                std::string("slot of ") + REMOTE_EXPORT_NAMES[i] + (bound ? " holds its function" : " is null"));
    }
    for (FARPROC reserved : g_remoteApi.reserved) {
        Require(reserved == nullptr, "the reserved slots stay null");
    }
}

void CheckBinding(const Machine& machine, bool found, const std::string& directory) {
    const std::string libraryPath = directory + LIBRARY_NAME;
    const size_t loadsBefore = fake::LoadLibraryPaths().size();
    const int32_t result = BindRemoteLibrary();
    Require(IsDefinedResult(result), "binding answers a defined result, not " + std::to_string(result));
    Require(result == ExpectedBindResult(machine, found, libraryPath),
            "binding answers " + std::to_string(ExpectedBindResult(machine, found, libraryPath)) + ", not " +
                std::to_string(result));
    const std::vector<std::string> loads = fake::LoadLibraryPaths();
    Require(loads.size() == loadsBefore + (found ? 1 : 0), "the library is loaded once, and only when found");
    Require(!found || loads.back() == libraryPath, "the library is loaded from the directory: " + libraryPath);
    Require(fake::OpenRegistryKeys() == 0, "the key is closed after the binding");
    CheckSlots(machine, result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size, 0};
    fake::Reset();
    ResetFakeMixer();
    g_remoteApi = RemoteApi{};

    Machine machine = TakeMachine(&in);
    std::string directory;
    const bool found = ExpectedDirectory(machine, &directory);
    TakeLibraries(&in, directory + LIBRARY_NAME, &machine);
    InstallMachine(machine);

    CheckLookup(machine, found, directory);
    CheckBinding(machine, found, directory);
    // A second binding starts from cleared slots and comes to the same answer.
    CheckBinding(machine, found, directory);
    Require(fake::Violations().empty(), "no misuse of the system");
    return 0;
}
