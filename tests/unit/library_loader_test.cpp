// Where every DLL comes from: the search restricted first, the mixer's library
// with its imports from its own folder, oleacc.dll from the system folder when
// a screen reader first asks.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "shell_test_support.h"

namespace {

using namespace shell_test;

// The tests compare recorded loads with these full paths character for character, so the library
// must be asked for in the very folder that the installation or the uninstall entry names.
const std::string MIXER_DIRECTORY = "C:\\Program Files\\Harlune\\Ondalux";
const std::string MIXER_LIBRARY = MIXER_DIRECTORY + "\\OndaluxRemote.dll";
const std::string SYSTEM_OLEACC = "C:\\Windows\\system32\\oleacc.dll";

// The first flag lets a library find its imports in the folder it was itself loaded from, and
// Windows accepts it only with a full path; the second adds the system folder.
constexpr DWORD FROM_ITS_FOLDER_AND_SYSTEM32 = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// The two loaders a user may have: Windows 8 and later (or 7 with its 2011
// update), and Windows 7 without that update, whose kernel32 lacks both.
struct Loader {
    const char* name;
    // When false, UseLoader takes away the kernel32 exports that come with the LOAD_LIBRARY_SEARCH
    // flags, and libraryFlags must then be the older flag.
    bool searchFlags;
    DWORD libraryFlags;  // what a library loaded by its full path must get
};
// The order matters: the WinMain test picks its cases by index, 0 for the loader with the search
// flags and 1 for the one without.
const Loader LOADERS[] = {
    {"current loader", true, FROM_ITS_FOLDER_AND_SYSTEM32},
    {"Windows 7 without its loader update", false, LOAD_WITH_ALTERED_SEARCH_PATH},
};

// GoogleTest finds this overload by the argument's type and prints the name for a parameter,
// instead of the bytes of the struct.
void PrintTo(const Loader& loader, std::ostream* out) {
    *out << loader.name;
}

// Call it after ResetProcess and before the window is made or WinMain runs, as the tests here do,
// so that the program's lookups already meet the chosen kernel32.
void UseLoader(const Loader& loader) {
    if (!loader.searchFlags) {
        fake::RemoveKernel32Export("SetDefaultDllDirectories");
        fake::RemoveKernel32Export("AddDllDirectory");
    }
}

// Matches the exact path only, failed loads included. A load of the same DLL under another path is
// not found here, which is why the tests also check the size of the whole load list.
std::vector<fake::LoadRecord> LoadsOf(const std::string& path) {
    std::vector<fake::LoadRecord> loads;
    for (const fake::LoadRecord& load : fake::LibraryLoads()) {
        if (load.path == path) {
            loads.push_back(load);
        }
    }
    return loads;
}

TEST(LibraryLoader, WinMainRestrictsTheSearchBeforeAnythingElseAndLoadsOnlyTheMixersLibrary) {
    struct Case {
        Loader loader;
        std::vector<std::string> restriction;  // the calls before the mutex
        DWORD defaultDirectories;
        std::string dllDirectory;  // SetDllDirectoryA's argument, empty when not called
    };
    const Case cases[] = {
        {LOADERS[0],
         {"GetModuleHandleA", "GetProcAddress", "SetDefaultDllDirectories"},
         LOAD_LIBRARY_SEARCH_SYSTEM32,
         ""},
        {LOADERS[1], {"GetModuleHandleA", "GetProcAddress", "SetDllDirectoryA"}, 0, "\"\""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.loader.name);
        ResetProcess();
        UseLoader(each.loader);
        // With oleacc.dll present, its absence from the loads below means that the program did not
        // ask for it.
        fake::AddSystemOleacc();
        InstallFakeMixer(MIXER_DIRECTORY);

        EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOW), 0);

        const std::vector<fake::Call> calls = fake::Calls();
        // Collects the calls up to the mutex, in order, so that an extra call before it fails the
        // test as much as a missing one.
        std::vector<std::string> beforeMutex;
        for (const fake::Call& call : calls) {
            if (call.function == "CreateMutexA") {
                break;
            }
            beforeMutex.push_back(call.function);
        }
        // An ASSERT, because the next line reads calls[1]: a match guarantees at least three
        // calls. Either loader is asked for the same name there, and only the answer decides which
        // restriction follows.
        ASSERT_EQ(beforeMutex, each.restriction);
        EXPECT_EQ(calls[1].detail, "SetDefaultDllDirectories");
        EXPECT_EQ(fake::DefaultDllDirectories(), each.defaultDirectories);
        // Looks at the whole run, not just at the part before the mutex, so a later second call
        // would show too.
        std::vector<std::string> dllDirectories;
        for (const fake::Call& call : calls) {
            if (call.function == "SetDllDirectoryA") {
                dllDirectories.push_back(call.detail);
            }
        }
        EXPECT_EQ(dllDirectories,
                  each.dllDirectory.empty() ? std::vector<std::string>{} : std::vector<std::string>{each.dllDirectory});
        const std::vector<fake::LoadRecord> loads = fake::LibraryLoads();
        ASSERT_EQ(loads.size(), 1u) << "oleacc.dll is not loaded at start, nor anything else";
        EXPECT_EQ(loads[0].path, MIXER_LIBRARY);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }
}

// Whatever the loader, a library that loads binds and one that does not gives
// the same box as before.
TEST(LibraryLoader, TheMixersLibraryGetsItsOwnFolderForItsImportsOnEitherLoader) {
    for (const Loader& loader : LOADERS) {
        for (bool installed : {true, false}) {
            SCOPED_TRACE(std::string(loader.name) + (installed ? ", library present" : ", library missing"));
            ResetProcess();
            UseLoader(loader);
            if (installed) {
                InstallFakeMixer(MIXER_DIRECTORY);
            } else {
                // The registry still names the folder but no library is installed in it, so the
                // path is worked out as usual and it is the load itself that fails.
                fake::SetRegistryString(fake::RegistryView::Default, UNINSTALL_KEY_PATH, "UninstallString",
                                        MIXER_DIRECTORY + "\\uninst.exe");
            }

            const HWND window = CreateMainWindowForTest();

            const std::vector<fake::LoadRecord> loads = fake::LibraryLoads();
            ASSERT_EQ(loads.size(), 1u);
            EXPECT_EQ(loads[0].path, MIXER_LIBRARY);
            EXPECT_EQ(loads[0].flags, loader.libraryFlags);
            // A failed load is recorded as well, with a null result, so the path and flags above
            // are checked in both cases.
            EXPECT_EQ(loads[0].result != nullptr, installed);
            if (installed) {
                EXPECT_NE(window, nullptr);
                EXPECT_TRUE(fake::MessageBoxes().empty());
                Send(window, WM_DESTROY);
            } else {
                EXPECT_EQ(window, nullptr);
                ASSERT_EQ(fake::MessageBoxes().size(), 1u);
                // Creation failed, so the caller has no handle; the box is still owned by the
                // window that was being made, which the fake remembers.
                ExpectErrorBox(fake::MessageBoxes()[0], fake::LastWindow(), "Failed To Link To OndaluxRemote.dll",
                               "Init Error");
            }
        }
    }
}

// A started window on either loader, with or without oleacc.dll in the system folder.
class OleaccTest : public ::testing::TestWithParam<Loader> {
protected:
    // Returns void because ASSERT_NE leaves the function with a plain return. The reset comes
    // first, then the loader and the DLLs, then the window that uses them.
    void Start(bool oleaccPresent) {
        ResetProcess();
        UseLoader(GetParam());
        if (oleaccPresent) {
            fake::AddSystemOleacc();
        }
        InstallFakeMixer(MIXER_DIRECTORY);
        window = CreateMainWindowForTest();
        ASSERT_NE(window, nullptr);
        Send(window, WM_PAINT);
    }

    void TearDown() override {
        // Null when no window was made, or when a test has already destroyed its own.
        if (window != nullptr) {
            Send(window, WM_DESTROY);
        }
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }

    // OBJID_CLIENT is the negative LONG -4, so the cast sign-extends it: the message carries -4 as
    // a 64-bit LPARAM too, not 4294967292.
    LRESULT AskForClient() {
        return Send(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    }

    HWND window = nullptr;
};

TEST_P(OleaccTest, OleaccIsLoadedOnceByItsSystemPathAtTheFirstRequestForTheClient) {
    Start(true);
    EXPECT_TRUE(LoadsOf(SYSTEM_OLEACC).empty()) << "not at start";

    EXPECT_EQ(Send(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW)), fake::DefaultAnswer(WM_GETOBJECT));
    EXPECT_TRUE(LoadsOf(SYSTEM_OLEACC).empty()) << "not for another object";

    // Set after the OBJID_WINDOW request, whose DefWindowProcA call would otherwise be counted
    // among the answers below.
    const CallMark mark;
    for (int request = 0; request < 3; ++request) {
        const LRESULT answer = AskForClient();
        // Each answer hands over a reference to the object, which has to be released for each of
        // the three requests.
        fake::TakeAccessible(answer)->Release();
    }

    const std::vector<fake::LoadRecord> loads = LoadsOf(SYSTEM_OLEACC);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].flags, GetParam().libraryFlags);
    EXPECT_NE(loads[0].result, nullptr);
    EXPECT_EQ(fake::LibraryLoads().size(), 2u) << "the mixer's library, then oleacc.dll, nothing else";
    EXPECT_EQ(mark.Since({"LresultFromObject", "DefWindowProcA"}), std::vector<std::string>(3, "LresultFromObject"));
    // The module kept for later requests is the one this single load returned, which is how three
    // requests need only one load.
    EXPECT_EQ(g_oleaccApi.module, loads[0].result);
    EXPECT_NE(g_oleaccApi.CreateStdAccessibleObject, nullptr);
}

TEST_P(OleaccTest, WithoutOleaccTheRequestGoesToDefWindowProcAndTheWindowWorksOn) {
    struct Case {
        const char* name;
        bool present;
        std::set<std::string> missing;
    };
    const Case cases[] = {
        {"no oleacc.dll in the system folder", false, {}},
        {"an oleacc.dll without LresultFromObject", true, {"LresultFromObject"}},
        {"an oleacc.dll without CreateStdAccessibleObject", true, {"CreateStdAccessibleObject"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        UseLoader(GetParam());
        if (each.present) {
            fake::AddSystemOleacc(each.missing);
        }
        InstallFakeMixer(MIXER_DIRECTORY);
        window = CreateMainWindowForTest();
        ASSERT_NE(window, nullptr);
        InstallLayout(&g_app, *FindStripLayout(2));
        Send(window, WM_PAINT);

        const CallMark mark;
        EXPECT_EQ(AskForClient(), fake::DefaultAnswer(WM_GETOBJECT));
        // The second request shows that the failure is remembered: two default answers, but a
        // single load attempt below.
        EXPECT_EQ(AskForClient(), fake::DefaultAnswer(WM_GETOBJECT));

        EXPECT_EQ(mark.Since({"LresultFromObject", "DefWindowProcA"}), std::vector<std::string>(2, "DefWindowProcA"));
        EXPECT_EQ(LoadsOf(SYSTEM_OLEACC).size(), 1u) << "tried once";
        EXPECT_EQ(g_app.accessible.object, nullptr);
        Send(window, WM_KEYDOWN, VK_END, 0);
        // Type 2 has five strips, numbered 0 to 4, so the End key selects 4.
        EXPECT_EQ(g_app.link.selectedStrip.load(), 4) << "the keys still move the tone";
        Send(window, WM_DESTROY);
        // Keeps TearDown from sending WM_DESTROY a second time to the window of the last case.
        window = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(BothLoaders, OleaccTest, ::testing::ValuesIn(LOADERS),
                         [](const ::testing::TestParamInfo<Loader>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // loader's own name, which has spaces, cannot serve; the two must
                             // also differ.
                             return info.param.searchFlags ? std::string("CurrentLoader")
                                                           : std::string("Windows7WithoutLoaderUpdate");
                         });

}  // namespace
