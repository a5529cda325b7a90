// Finding the install directory through the registry and binding the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_mixer.h"
#include "fake_win32_control.h"
#include "host/remote_api.h"

namespace {

using fake::RegistryView;

// Expected paths are built as directory, backslash, then this name, so an empty directory gives
// "\OndaluxRemote.dll".
const std::string LIBRARY = "OndaluxRemote.dll";

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Adds the closing zero that a REG_SZ value normally stores, so the byte count is one more than
// the text length. Zeros inside the text are kept, because the copy follows the string's length;
// the case whose text ends at its first zero depends on that.
std::vector<uint8_t> Terminated(const std::string& text) {
    std::vector<uint8_t> bytes = Bytes(text);
    bytes.push_back(0);
    return bytes;
}

// The 26 slots as an array, in table order.
std::vector<void*> Slots() {
    std::vector<void*> slots(26);
    // Copies straight across struct members, so it is right only while the 26 function pointers
    // lie next to each other from OLXR_Login on. The layout test below pins both ends of that
    // range.
    std::memcpy(slots.data(), &g_remoteApi.OLXR_Login, 26 * sizeof(void*));
    return slots;
}

class BindingTest : public ::testing::Test {
protected:
    // Besides running before each test, this is called by hand inside the table-driven loops, so
    // that registry content, call records and bound slots of one case do not leak into the next.
    void SetUp() override {
        fake::Reset();
        ResetFakeMixer();
        g_remoteApi = RemoteApi{};
    }
};

// Counted in pointers: the module handle is at 0, the functions at 1 to 26, the reserved entries
// at 27 to 29, which makes 30. With 4-byte pointers the struct is 120 bytes. Slots() and the tests
// that index by slot number rely on this order.
TEST_F(BindingTest, SlotsAreTheTwentySixFunctionsThenThreeReservedInTableOrder) {
    EXPECT_EQ(offsetof(RemoteApi, OLXR_Login), sizeof(void*));
    EXPECT_EQ(offsetof(RemoteApi, OLXR_AudioCallbackUnregister), 26 * sizeof(void*));
    EXPECT_EQ(offsetof(RemoteApi, reserved), 27 * sizeof(void*));
    EXPECT_EQ(sizeof(RemoteApi), 30 * sizeof(void*));
}

// The cut is made in place and removes the last backslash with all that follows it. Without a
// backslash the text stays whole, and a trailing backslash costs only itself: "C:\Ondalux\"
// becomes "C:\Ondalux", not "C:".
TEST(CutLastPathElement, CutsAtTheLastBackslashOnly) {
    struct Case {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Ondalux\\uninst.exe", "C:\\Program Files\\Ondalux"},
        {"uninst.exe", "uninst.exe"},
        {"", ""},
        {"\\uninst.exe", ""},
        {"C:\\Ondalux\\", "C:\\Ondalux"},
        {"\\\\", "\\"},
    };
    for (const Case& c : cases) {
        // Must hold the longest given text and its zero; that is now 35 characters plus one.
        char path[64];
        std::strcpy(path, c.given);
        CutLastPathElement(path);
        EXPECT_STREQ(path, c.expected) << "given " << c.given;
    }
}

// What one registry view holds.
struct ViewContent {
    bool hasKey;
    // Set only together with hasKey, since a value cannot exist without its key.
    bool hasValue;
    DWORD type;
    std::vector<uint8_t> bytes;
};

// The two constants differ in how the search goes on: a missing key makes the program try its next
// open, while a key without the value opens successfully and ends the search as not installed.
const ViewContent NO_KEY = {false, false, REG_NONE, {}};
const ViewContent KEY_WITHOUT_VALUE = {true, false, REG_NONE, {}};

ViewContent Value(DWORD type, const std::vector<uint8_t>& bytes) {
    return {true, true, type, bytes};
}

ViewContent String(const std::string& text) {
    return Value(REG_SZ, Terminated(text));
}

// An unterminated REG_SZ value of byteCount bytes: "C:\", y's, and a backslash last.
ViewContent Unterminated(size_t byteCount) {
    // Three bytes go to "C:\" and one to the last backslash, so 512 bytes hold 508 y's. byteCount
    // must be at least 4, or the unsigned subtraction wraps round.
    return Value(REG_SZ, Bytes("C:\\" + std::string(byteCount - 4, 'y') + "\\"));
}

// What the registry holds, and the library path the program then asks for
// (empty: it asks for none and answers BIND_ERR_NOT_INSTALLED). The fake fills
// the offered buffer beyond a value with nonzero bytes and backslashes. A path
// that is not fully qualified (relative, from the root of the current drive,
// or starting with a quote) Windows refuses to load with the search flags the
// program uses: the start then fails as for a library that is not there.
struct RegistryCase {
    const char* name;
    ViewContent defaultView;
    ViewContent nativeView;
    std::string expectedLibraryPath;
    bool loads = true;
};

constexpr bool REFUSED = false;

std::vector<RegistryCase> RegistryCases() {
    const std::string directory600(600, 'd');
    const std::string longValue = "C:\\" + directory600 + "\\uninst.exe";
    return {
        {"default view", String("C:\\Mixer\\uninst.exe"), NO_KEY, "C:\\Mixer\\" + LIBRARY},
        {"key without the value", KEY_WITHOUT_VALUE, NO_KEY, ""},
        {"expandable string", Value(REG_EXPAND_SZ, Terminated("%ProgramFiles%\\Mixer\\uninst.exe")), NO_KEY, ""},
        {"binary value", Value(REG_BINARY, Terminated("C:\\Mixer\\uninst.exe")), NO_KEY, ""},
        {"longer than 1024 bytes", String("C:\\" + std::string(1100, 'x') + "\\u.exe"), NO_KEY, ""},
        {"no terminating zero: the text ends at the byte count", Value(REG_SZ, Bytes("C:\\Mixer\\uninst.exe")), NO_KEY,
         "C:\\Mixer\\" + LIBRARY},
        {"no terminating zero in all 1024 bytes", Value(REG_SZ, Bytes("C:\\" + std::string(1014, 'y') + "\\uninst")),
         NO_KEY, "C:\\" + std::string(508, 'y') + "\\" + LIBRARY},
        // Unterminated values that end in a backslash: a text cut one byte
        // short loses that backslash, and the cut then takes the directory too.
        {"no terminating zero, 9 bytes ending in a backslash", Value(REG_SZ, Bytes("C:\\Mixer\\")), NO_KEY,
         "C:\\Mixer\\" + LIBRARY},
        {"no terminating zero, 512 bytes ending in a backslash", Unterminated(512), NO_KEY,
         "C:\\" + std::string(508, 'y') + "\\" + LIBRARY},
        {"no terminating zero, 1023 bytes ending in a backslash", Unterminated(1023), NO_KEY,
         "C:\\" + std::string(508, 'y') + "\\" + LIBRARY},
        {"no terminating zero, all 1024 bytes ending in a backslash", Unterminated(1024), NO_KEY,
         "C:\\" + std::string(508, 'y') + "\\" + LIBRARY},
        {"zero bytes: an empty text", Value(REG_SZ, {}), NO_KEY, "\\" + LIBRARY, REFUSED},
        {"text ends at its first zero", String(std::string("C:\\Mixer\\u.exe") + '\0' + "C:\\Other\\x"), NO_KEY,
         "C:\\Mixer\\" + LIBRARY},
        {"no backslash", String("uninst.exe"), NO_KEY, "uninst.exe\\" + LIBRARY, REFUSED},
        {"only a leading backslash", String("\\uninst.exe"), NO_KEY, "\\" + LIBRARY, REFUSED},
        {"empty string", String(""), NO_KEY, "\\" + LIBRARY, REFUSED},
        {"600-character directory is cut to 511", String(longValue), NO_KEY, longValue.substr(0, 511) + "\\" + LIBRARY},
    };
}

// Does nothing for NO_KEY, so both views can be passed without checking which one is in use.
void PutIntoRegistry(RegistryView view, const ViewContent& content) {
    if (content.hasKey) {
        fake::AddRegistryKey(view, UNINSTALL_KEY_PATH);
    }
    if (content.hasValue) {
        fake::SetRegistryValue(view, UNINSTALL_KEY_PATH, "UninstallString", content.type, content.bytes);
    }
}

// Binds with a library at the expected path, if there is one; an empty path
// means the registry must give nothing to load. A library at a path that is
// not fully qualified is there, but the load refuses it.
void BindAndExpectLibrary(const std::string& expectedLibraryPath, bool loads = true) {
    if (!expectedLibraryPath.empty()) {
        fake::AddLibrary(expectedLibraryPath, FakeMixerExports());
    }

    int32_t result = BindRemoteLibrary();

    if (expectedLibraryPath.empty()) {
        EXPECT_EQ(result, BIND_ERR_NOT_INSTALLED);
        EXPECT_TRUE(fake::LoadLibraryPaths().empty());
    } else {
        EXPECT_EQ(result, loads ? 0 : BIND_ERR_LOAD_FAILED);
        EXPECT_EQ(fake::LoadLibraryPaths(), std::vector<std::string>{expectedLibraryPath});
        EXPECT_EQ(g_remoteApi.libraryModule != nullptr, loads);
    }
}

// Each case runs as given and, when its native view is empty, once more with
// the default view's content in the native view alone: the third open reads
// the value by the same rules.
TEST_F(BindingTest, RegistryDecidesTheLibraryPath) {
    std::vector<RegistryCase> cases;
    for (const RegistryCase& c : RegistryCases()) {
        cases.push_back(c);
        if (!c.nativeView.hasKey) {
            cases.push_back({c.name, NO_KEY, c.defaultView, c.expectedLibraryPath, c.loads});
        }
    }
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.defaultView.hasKey ? "" : ", in the native view"));
        SetUp();
        PutIntoRegistry(RegistryView::Default, c.defaultView);
        PutIntoRegistry(RegistryView::Native, c.nativeView);
        BindAndExpectLibrary(c.expectedLibraryPath, c.loads);
        EXPECT_EQ(fake::OpenRegistryKeys(), 0) << "the key is closed whatever the query gave";
        for (const fake::RegistryQueryRecord& query : fake::RegistryQueries()) {
            EXPECT_EQ(query.valueName, "UninstallString");
            EXPECT_EQ(query.bufferSize, 1024u);
        }
    }
}

// An uninstaller's path in quotes, with or without arguments after it: the
// path is what stands between the first two quotes when the value starts with
// one; every other value is read whole, as one without quotes is. Each case
// gives the directory found, and the library path then asked for is that
// directory's (whether Windows loads from it is another matter: a directory
// that is not fully qualified it refuses).
struct QuotedCase {
    const char* name;
    ViewContent value;
    std::string expectedDirectory;
};

std::vector<QuotedCase> QuotedCases() {
    const std::string mixer = "C:\\Program Files\\Ondalux";
    const std::string quoted = "\"" + mixer + "\\uninst.exe\"";
    const std::string directory600 = "C:\\" + std::string(600, 'd');
    return {
        {"quoted, no arguments", String(quoted), mixer},
        {"quoted, one argument", String(quoted + " /S"), mixer},
        {"quoted, arguments holding backslashes", String(quoted + " /S /D=C:\\Program Files\\Ondalux"), mixer},
        {"quoted, an argument naming a file", String(quoted + " /S /log=C:\\Temp\\u.log"), mixer},
        {"quoted, no space before the argument", String(quoted + "/S"), mixer},
        {"a third quote after the pair", String(quoted + "\" /x=\"C:\\Other\\\""), mixer},
        {"quoted, without a backslash: taken whole", String("\"uninst.exe\" /S"), "uninst.exe"},
        {"quoted, only a leading backslash", String("\"\\uninst.exe\" /S"), ""},
        {"an empty pair of quotes", String("\"\""), ""},
        {"an empty pair of quotes, then arguments", String("\"\" /S /D=C:\\Mixer"), ""},
        {"quoted, without a terminating zero", Value(REG_SZ, Bytes(quoted + " /S")), mixer},
        {"quoted, a 600-character directory is cut to 511", String("\"" + directory600 + "\\uninst.exe\" /S"),
         directory600.substr(0, 511)},
        // Read as a value without quotes: cut at its last backslash, wherever it stands.
        {"an unclosed quote", String("\"" + mixer + "\\uninst.exe /S"), "\"" + mixer},
        {"an unclosed quote, arguments holding backslashes", String("\"" + mixer + "\\uninst.exe /D=C:\\Mixer"),
         "\"" + mixer + "\\uninst.exe /D=C:"},
        {"a lone quote", String("\""), "\""},
        {"the closing quote beyond the text's first zero",
         String("\"" + mixer + "\\uninst.exe" + std::string(1, '\0') + "\" /S"), "\"" + mixer},
        {"a quote that does not come first", String("C:\\Program Files\\\"Ondalux\"\\uninst.exe"),
         "C:\\Program Files\\\"Ondalux\""},
        {"a space before the opening quote", String(" " + quoted + " /S"), " \"" + mixer},
        {"quotes around an argument only", String(mixer + "\\uninst.exe \"/S\""), mixer},
    };
}

// Each case is read from the default view and, alone, from the native view:
// the third open reads the value by the same rules.
TEST_F(BindingTest, AQuotedUninstallerPathIsTakenFromBetweenItsQuotes) {
    for (const QuotedCase& c : QuotedCases()) {
        for (RegistryView view : {RegistryView::Default, RegistryView::Native}) {
            SCOPED_TRACE(std::string(c.name) + (view == RegistryView::Native ? ", in the native view" : ""));
            SetUp();
            PutIntoRegistry(view, c.value);
            char directory[1024];
            ASSERT_EQ(FindInstallDirectory(directory), 1);
            EXPECT_EQ(std::string(directory), c.expectedDirectory);
            BindRemoteLibrary();
            EXPECT_EQ(fake::LoadLibraryPaths(), std::vector<std::string>{c.expectedDirectory + "\\" + LIBRARY});
            EXPECT_EQ(fake::OpenRegistryKeys(), 0);
        }
    }
}

// The directory's limit counts bytes. A letter of UTF-8 takes two to four of
// them (the process reads the registry in UTF-8 where its code page is
// UTF-8): a directory within 511 bytes comes through whole whatever its
// letters, and the cut of a longer one keeps exactly its first 511 bytes.
// No backslash or quote byte lies inside such a letter, so neither cut nor
// quote can fall within one.
TEST_F(BindingTest, TheDirectoryLimitCountsBytesNotLetters) {
    const std::string three = "\xE9\x9F\xB3";  // one letter of three bytes in UTF-8
    std::string letters;
    for (int i = 0; i < 169; ++i) {
        letters += three;
    }
    const std::string fitting = "C:\\a" + letters;    // 511 bytes, its last letter whole
    const std::string overlong = "C:\\ab" + letters;  // 512 bytes
    const std::string cyrillic = "C:\\\xD0\x9C\xD0\xB8\xD0\xBA\xD1\x88\xD0\xB5\xD1\x80 \xC3\xBF";  // C:\Микшер ÿ
    ASSERT_EQ(fitting.size(), 511u);
    struct Case {
        const char* name;
        std::string value;
        std::string expectedDirectory;
    } cases[] = {
        {"two-byte letters", cyrillic + "\\uninst.exe", cyrillic},
        {"two-byte letters in quotes", "\"" + cyrillic + "\\uninst.exe\" /S", cyrillic},
        {"511 bytes of three-byte letters, whole", fitting + "\\uninst.exe", fitting},
        {"512 bytes: cut after its 511th byte", overlong + "\\uninst.exe", overlong.substr(0, 511)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::SetRegistryString(RegistryView::Default, UNINSTALL_KEY_PATH, "UninstallString", c.value);
        char directory[1024];
        std::memset(directory, '#', sizeof directory);
        ASSERT_EQ(FindInstallDirectory(directory), 1);
        EXPECT_EQ(std::string(directory), c.expectedDirectory);
    }
}

// Where the uninstall entry sits, as this 32-bit program sees the registry,
// what it finds there and which opens it makes: on 64-bit Windows the first
// two opens both read the 32-bit view and only the third reaches the native
// one; on 32-bit Windows every open reads the one view, so an entry is found
// whichever view its installer named.
struct ViewCase {
    const char* name;
    bool windows32;
    ViewContent view32;               // where a 32-bit installer writes
    ViewContent native;               // where a 64-bit installer writes
    std::string expectedLibraryPath;  // empty: BIND_ERR_NOT_INSTALLED, nothing loaded
    // In the order the opens are made, ending with the one that succeeds, or all three if none
    // does.
    std::vector<REGSAM> expectedOpens;
};

// No view is named here, so Windows picks the one that matches the process: for a 32-bit program
// on 64-bit Windows, the 32-bit view.
const REGSAM OPEN_DEFAULT = KEY_READ;
const REGSAM OPEN_32 = KEY_READ | KEY_WOW64_32KEY;
const REGSAM OPEN_64 = KEY_READ | KEY_WOW64_64KEY;

// The same entry is placed in different views with different directories, so the library path
// shows which view was read. A key that opens without the value ends the search even when the
// native view holds a good entry.
std::vector<ViewCase> ViewCases() {
    const ViewContent mixer32 = String("C:\\Program Files (x86)\\Ondalux\\uninst.exe");
    const ViewContent mixer64 = String("C:\\Program Files\\Ondalux\\uninst.exe");
    const std::string library32 = "C:\\Program Files (x86)\\Ondalux\\" + LIBRARY;
    const std::string library64 = "C:\\Program Files\\Ondalux\\" + LIBRARY;
    const std::vector<REGSAM> all = {OPEN_DEFAULT, OPEN_32, OPEN_64};
    return {
        {"64-bit Windows, only in the 32-bit view: the first open finds it",
         false,
         mixer32,
         NO_KEY,
         library32,
         {OPEN_DEFAULT}},
        {"64-bit Windows, only in the native view: the third open finds it", false, NO_KEY, mixer64, library64, all},
        {"64-bit Windows, in both views with different values: the first open's wins",
         false,
         mixer32,
         mixer64,
         library32,
         {OPEN_DEFAULT}},
        {"64-bit Windows, in neither view: not installed", false, NO_KEY, NO_KEY, "", all},
        {"64-bit Windows, the 32-bit key without the value: the native view is not asked",
         false,
         KEY_WITHOUT_VALUE,
         mixer64,
         "",
         {OPEN_DEFAULT}},
        {"64-bit Windows, the native key without the value: not installed", false, NO_KEY, KEY_WITHOUT_VALUE, "", all},
        {"32-bit Windows, written by a 32-bit installer: found by the first open",
         true,
         mixer32,
         NO_KEY,
         library32,
         {OPEN_DEFAULT}},
        {"32-bit Windows, written naming the native view: the same one view, found by the first open",
         true,
         NO_KEY,
         mixer64,
         library64,
         {OPEN_DEFAULT}},
        {"32-bit Windows, no entry: not installed", true, NO_KEY, NO_KEY, "", all},
    };
}

TEST_F(BindingTest, EveryRegistryViewIsReadInTurnUntilAnOpenSucceeds) {
    for (const ViewCase& c : ViewCases()) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.windows32) {
            fake::UseWindows32Bit();
        }
        PutIntoRegistry(RegistryView::Default, c.view32);
        PutIntoRegistry(RegistryView::Native, c.native);
        BindAndExpectLibrary(c.expectedLibraryPath);
        std::vector<REGSAM> accesses;
        for (const fake::RegistryOpenRecord& open : fake::RegistryOpens()) {
            EXPECT_EQ(open.path, UNINSTALL_KEY_PATH);
            accesses.push_back(open.access);
        }
        EXPECT_EQ(accesses, c.expectedOpens);
        EXPECT_EQ(fake::OpenRegistryKeys(), 0) << "the key is closed right after the query";
        // Some open reaches a key wherever one is: then the value is asked for
        // once, right after the open that found it; without a key, never.
        std::vector<std::string> expectedCalls(c.expectedOpens.size(), "RegOpenKeyExA");
        if (c.view32.hasKey || c.native.hasKey) {
            expectedCalls.push_back("RegQueryValueExA");
        }
        EXPECT_EQ(fake::CallNamesAmong({"RegOpenKeyExA", "RegQueryValueExA"}), expectedCalls)
            << "one query, of the first key that opened";
    }
}

TEST_F(BindingTest, AFailedQueryCountsAsNotInstalled) {
    // A complete installation is needed here. With an empty registry the same code would come back
    // because the key is missing, and the forced query error would prove nothing.
    InstallFakeMixer();
    fake::ForceQueryValueResult(ERROR_ACCESS_DENIED);

    EXPECT_EQ(BindRemoteLibrary(), BIND_ERR_NOT_INSTALLED);
    EXPECT_EQ(fake::OpenRegistryKeys(), 0);
}

TEST_F(BindingTest, FindInstallDirectoryWritesAtMost512BytesAndNothingOnFailure) {
    // Twice the 512 bytes the function may write, filled with a marker, so that a write past the
    // limit lands in this array and shows.
    char directory[1024];
    std::memset(directory, '#', sizeof directory);
    EXPECT_EQ(FindInstallDirectory(directory), 0);
    EXPECT_EQ(std::string(directory, sizeof directory), std::string(1024, '#')) << "untouched when not found";

    // Cutting the file name leaves 900 z's. Of these 511 are kept and the terminating zero takes
    // index 511, so indexes 512 to 1023 must still hold the marker.
    fake::SetRegistryString(RegistryView::Default, UNINSTALL_KEY_PATH, "UninstallString",
                            std::string(900, 'z') + "\\uninst.exe");
    EXPECT_EQ(FindInstallDirectory(directory), 1);
    EXPECT_EQ(std::string(directory), std::string(511, 'z'));
    EXPECT_EQ(std::string(directory + 512, 512), std::string(512, '#')) << "nothing written past byte 512";
}

// The module of an earlier binding must not survive a load that failed.
TEST_F(BindingTest, ALibraryThatCannotBeLoadedLeavesTheModuleAndEverySlotNull) {
    // The entry is there but no library is added at its path, so the search succeeds and the load
    // is the step that fails.
    fake::SetRegistryString(RegistryView::Default, UNINSTALL_KEY_PATH, "UninstallString", "C:\\Gone\\uninst.exe");
    // A made-up, non-null handle that is only compared, never used. Starting from null, the test
    // could not tell a cleared module from an untouched one.
    g_remoteApi.libraryModule = reinterpret_cast<HMODULE>(0x9abc);

    EXPECT_EQ(BindRemoteLibrary(), BIND_ERR_LOAD_FAILED);
    EXPECT_EQ(fake::LoadLibraryPaths(), std::vector<std::string>{"C:\\Gone\\OndaluxRemote.dll"});
    EXPECT_EQ(g_remoteApi.libraryModule, nullptr);
    for (void* slot : Slots()) {
        EXPECT_EQ(slot, nullptr);
    }
}

TEST_F(BindingTest, EarlierSlotsAreClearedButTheModuleIsKept) {
    // The first function slot and the last reserved slot are the two ends of the cleared range, so
    // clearing that starts late or stops early is caught.
    g_remoteApi.OLXR_Login = reinterpret_cast<OLXR_LoginProc>(0x1234);
    g_remoteApi.reserved[2] = reinterpret_cast<FARPROC>(0x5678);
    g_remoteApi.libraryModule = reinterpret_cast<HMODULE>(0x9abc);

    EXPECT_EQ(BindRemoteLibrary(), BIND_ERR_NOT_INSTALLED);
    EXPECT_EQ(g_remoteApi.OLXR_Login, nullptr);
    EXPECT_EQ(g_remoteApi.reserved[2], nullptr);
    // Unlike a failed load, which sets the module to null, a failed registry search returns before
    // the handle is touched.
    EXPECT_EQ(g_remoteApi.libraryModule, reinterpret_cast<HMODULE>(0x9abc));
}

struct MissingExportCase {
    std::set<std::string> missing;
    int32_t expected;
};

std::vector<MissingExportCase> MissingExportCases() {
    // Indexed by slot in the order of REMOTE_EXPORT_NAMES. The codes cannot be worked out from the
    // index: slots 1 and 2 share -2, slot 10 gives -15, and slot 11 goes on with -10.
    const int32_t singleCodes[26] = {-1,  -2,  -2,  -3,  -4,  -5,  -6,  -7,  -8,  -9,  -15, -10, -11,
                                     -12, -13, -14, -30, -31, -32, -33, -34, -35, -40, -41, -42, -43};
    std::vector<MissingExportCase> cases;
    for (int slot = 0; slot < 26; ++slot) {
        cases.push_back({{REMOTE_EXPORT_NAMES[slot]}, singleCodes[slot]});
    }
    // With two exports missing, one code is still returned. For the last slot, -43 alone, together
    // with the first, -1 alone, the answer is -1.
    cases.push_back({{"OLXR_Logout", "OLXR_RunOndalux"}, -2});
    cases.push_back({{"OLXR_GetMidiMessage", "OLXR_SetParameterStringW"}, -14});
    cases.push_back({{"OLXR_AudioCallbackUnregister", "OLXR_Login"}, -1});
    cases.push_back({{"OLXR_Input_GetDeviceDescW", "OLXR_AudioCallbackRegister"}, -35});
    // With nothing missing the result is 0, which shows that the failures above come from the
    // withheld names and not from the setup.
    cases.push_back({{}, 0});
    return cases;
}

TEST_F(BindingTest, AMissingExportGivesItsCodeAndTheOtherSlotsStayBound) {
    for (const MissingExportCase& c : MissingExportCases()) {
        std::string names;
        for (const std::string& name : c.missing) {
            names += name + " ";
        }
        SCOPED_TRACE("missing: " + names);
        SetUp();
        InstallFakeMixer("C:\\Mixer", c.missing);
        // Built with the same missing set as the installed library, so it serves as the list of
        // addresses each slot should hold.
        std::map<std::string, FARPROC> exports = FakeMixerExports(c.missing);

        EXPECT_EQ(BindRemoteLibrary(), c.expected);

        // An incomplete library stays loaded and bound; the negative code reports the gap but
        // undoes nothing.
        EXPECT_NE(g_remoteApi.libraryModule, nullptr);
        const std::vector<std::string> loadThenLookUps = fake::CallNamesAmong({"LoadLibraryExA", "GetProcAddress"});
        // Counting starts at the load, so lookups made before it, in other modules, do not disturb
        // the total.
        const auto load = std::find(loadThenLookUps.begin(), loadThenLookUps.end(), "LoadLibraryExA");
        ASSERT_NE(load, loadThenLookUps.end());
        // One load plus 26 lookups. The number is the same when the very first export is missing,
        // so a null result does not stop the lookups.
        EXPECT_EQ(loadThenLookUps.end() - load, 27) << "every lookup is made before any check";
        std::vector<void*> slots = Slots();
        for (int slot = 0; slot < 26; ++slot) {
            auto found = exports.find(REMOTE_EXPORT_NAMES[slot]);
            // A withheld name must give null in its own slot, while its neighbours keep their
            // addresses and do not shift.
            void* expected = found == exports.end() ? nullptr : reinterpret_cast<void*>(found->second);
            EXPECT_EQ(slots[slot], expected) << REMOTE_EXPORT_NAMES[slot];
        }
        for (FARPROC reserved : g_remoteApi.reserved) {
            EXPECT_EQ(reserved, nullptr);
        }
    }
}

TEST_F(BindingTest, ExportsBeyondTheTwentySixChangeNothing) {
    std::map<std::string, FARPROC> exports = FakeMixerExports();
    // Borrows a valid address, since only the unknown name matters. The library is registered by
    // hand below because this export map is not the standard one.
    exports["OLXR_SomethingNewer"] = exports["OLXR_Login"];
    fake::SetRegistryString(RegistryView::Default, UNINSTALL_KEY_PATH, "UninstallString", "C:\\Mixer\\uninst.exe");
    fake::AddLibrary("C:\\Mixer\\OndaluxRemote.dll", exports);

    EXPECT_EQ(BindRemoteLibrary(), 0);
}

}  // namespace
