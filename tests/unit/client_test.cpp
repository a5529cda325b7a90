// Client start and stop: the steps in their order, every failure with its box,
// and what the stop then calls in the library. Test thread.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/client.h"
#include "audio/audio_callback.h"
#include "panel/panel.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

// The name is copied with sizeof below, so its terminating zero counts: 44 characters and the zero
// take 45 of the buffer's 64 bytes. The in-use box shows this same text when the library leaves
// the buffer untouched.
const char CLIENT_NAME[] = "Harlune-Audio Pre-Fader Input Player Example";
const char IN_USE_PREFIX[] = "Ondalux Input Insert already in use by:\n";

// This is the filter for CallMark::Since: a call outside the list does not appear in the compared
// sequences. The last entry is a text, not an export; a call recorded under it enters the sequence
// and breaks the comparison.
const std::vector<std::string> LIBRARY_CALLS = {
    "OLXR_Login",
    "OLXR_Logout",
    "OLXR_IsParametersDirty",
    "OLXR_GetOndaluxType",
    "OLXR_AudioCallbackRegister",
    "OLXR_AudioCallbackStart",
    "OLXR_AudioCallbackStop",
    "OLXR_AudioCallbackUnregister",
    "unexpected call of an export the program never uses",
};

// A made-up handle: it only has to be non-null and equal to itself when the box's owner and
// app.window.hwnd are compared.
HWND TestWindow() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7100));
}

// The library answers 1 to the registration and writes these bytes, if any, over the name buffer.
std::function<void()> InsertHeldBy(std::optional<std::string> written) {
    return [written] {
        InstallFakeMixer();
        g_fakeMixer.registerResult = 1;
        // No value and an empty string are different cases: without a value the flag is false and
        // the buffer keeps the client's own name.
        g_fakeMixer.writesClientName = written.has_value();
        if (written) {
            // The iterators carry the whole string, so bytes behind an embedded zero reach the
            // fake as well; copying from c_str() would stop after "Other Player".
            g_fakeMixer.clientNameWritten.assign(written->begin(), written->end());
        }
    };
}

// The library answers the login with `answer`.
std::function<void()> LoginAnswers(int32_t answer) {
    return [answer] {
        InstallFakeMixer();
        g_fakeMixer.loginResult = answer;
    };
}

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcess();
    }

    void TearDown() override {
        // StopClient leaves the wave table alone, so a test that opened the stream relies on this
        // line to release it. The drawing resources may already be gone through StopClient, so
        // deleting them a second time has to be harmless.
        FreeWaveTable(&app);
        DeleteDrawingResources(&app);
    }

    AppState app{};
};

// The stop goes by which functions were bound, not by how far the start came: after a refused
// login it still logs out and unregisters, and with no library loaded it calls nothing.
TEST_F(ClientTest, EachFailedStartTellsWhyAndTheStopCallsOnlyWhatWasBound) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string text;
        std::vector<std::string> startCalls;
        std::vector<std::string> stopCalls;
    };
    const std::vector<std::string> loginOnly = {"OLXR_Login"};
    const std::vector<std::string> throughRegistration = {"OLXR_Login", "OLXR_IsParametersDirty", "OLXR_GetOndaluxType",
                                                          "OLXR_AudioCallbackRegister"};
    const std::vector<std::string> logoutThenUnregister = {"OLXR_Logout", "OLXR_AudioCallbackUnregister"};
    // Two cases lack one stop function each and still expect the other to be called, so binding
    // has to go on past a missing name: ending at the first gap would lose whichever is looked up
    // later. In the insert cases the name is read up to its zero or to byte 64, whichever comes
    // first: 24 bytes with a zero at index 12 give "Other Player", and 64 X's give all 64.
    const Case cases[] = {
        {"the mixer is not installed", [] {}, "Ondalux is not installed", {}, {}},
        {"the library cannot be loaded",
         [] {
             // The registry names an installation but no library was put there, so the lookup
             // succeeds and the load fails. That separates this box from the one for a mixer that
             // is not installed.
             fake::SetRegistryString(fake::RegistryView::Default, UNINSTALL_KEY_PATH, "UninstallString",
                                     "C:\\Gone\\uninst.exe");
         },
         "Failed To Link To OndaluxRemote.dll",
         {},
         {}},
        {"the library lacks only the unregistration",
         [] { InstallFakeMixer("C:\\Ondalux", {"OLXR_AudioCallbackUnregister"}); },
         "Failed To Link To OndaluxRemote.dll",
         {},
         {"OLXR_Logout"}},
        {"the library lacks only the logout",
         [] { InstallFakeMixer("C:\\Ondalux", {"OLXR_Logout"}); },
         "Failed To Link To OndaluxRemote.dll",
         {},
         {"OLXR_AudioCallbackUnregister"}},
        {"the library lacks a function the program never calls",
         [] { InstallFakeMixer("C:\\Ondalux", {"OLXR_GetOndaluxVersion"}); },
         "Failed To Link To OndaluxRemote.dll",
         {},
         logoutThenUnregister},
        {"the login answers -1", LoginAnswers(-1), "Failed To Login", loginOnly, logoutThenUnregister},
        {"the login answers -2", LoginAnswers(-2), "Failed To Login", loginOnly, logoutThenUnregister},
        {"the login answers the lowest value", LoginAnswers(std::numeric_limits<int32_t>::min()), "Failed To Login",
         loginOnly, logoutThenUnregister},
        {"another client holds the insert and names itself", InsertHeldBy(std::string("Other Player\0stale bytes", 24)),
         std::string(IN_USE_PREFIX) + "Other Player", throughRegistration, logoutThenUnregister},
        {"another client holds the insert and leaves the buffer as it was", InsertHeldBy(std::nullopt),
         std::string(IN_USE_PREFIX) + CLIENT_NAME, throughRegistration, logoutThenUnregister},
        {"another client fills all 64 bytes without a terminating zero", InsertHeldBy(std::string(64, 'X')),
         std::string(IN_USE_PREFIX) + std::string(64, 'X'), throughRegistration, logoutThenUnregister},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // One AppState serves all the cases, so both resets come first and the arrangement after
        // them. The empty arrangement of the first case relies on a reset process having no mixer.
        ResetProcess();
        ResetAppState(&app);
        each.arrange();

        const CallMark start;
        EXPECT_EQ(StartClient(&app, TestWindow()), 0);
        EXPECT_EQ(start.Since(LIBRARY_CALLS), each.startCalls);
        const std::vector<fake::MessageBoxRecord> boxes = fake::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        ExpectErrorBox(boxes[0], TestWindow(), each.text, "Init Error");

        const CallMark stop;
        // The stop answers 1 after a failed start too, so its result says nothing about whether
        // the client ran.
        EXPECT_EQ(StopClient(&app), 1);
        EXPECT_EQ(stop.Since(LIBRARY_CALLS), each.stopCalls);
        EXPECT_EQ(fake::LiveGdiObjects(), 0) << "the drawing resources are deleted after any failure";
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }
}

TEST_F(ClientTest, StartRunsItsStepsInOrderAndRegistersTheCallbackLast) {
    InstallFakeMixer();
    g_fakeMixer.type = 3;
    app.link.selectedStrip.store(5);

    const CallMark mark;
    EXPECT_EQ(StartClient(&app, TestWindow()), 1);
    // MessageBoxA is in the filter though absent from the expected list, so a stray box fails the
    // comparison. InvalidateRect stands before the registration because the first poll installs
    // the layout and asks for a redraw.
    EXPECT_EQ(mark.Since({"CreateFontIndirectA", "CreateBrushIndirect", "LoadLibraryExA", "OLXR_Login",
                          "OLXR_IsParametersDirty", "OLXR_GetOndaluxType", "InvalidateRect",
                          "OLXR_AudioCallbackRegister", "MessageBoxA"}),
              (std::vector<std::string>{"CreateFontIndirectA", "CreateBrushIndirect", "CreateBrushIndirect",
                                        "CreateBrushIndirect", "LoadLibraryExA", "OLXR_Login", "OLXR_IsParametersDirty",
                                        "OLXR_GetOndaluxType", "InvalidateRect", "OLXR_AudioCallbackRegister"}));

    EXPECT_EQ(app.window.hwnd, TestWindow());
    EXPECT_EQ(std::bit_cast<uint32_t>(app.tone.toneFrequency), std::bit_cast<uint32_t>(TONE_FREQUENCY_HZ))
        << "the start sets the tone";
    EXPECT_EQ(app.link.selectedStrip.load(), 0) << "the start selects the first strip";
    EXPECT_EQ(app.link.mixerType, 3);
    EXPECT_EQ(app.link.stripCount.load(), 8) << "the first layout is in place before the callback can run";

    EXPECT_EQ(g_fakeMixer.registeredMode, AUDIO_MODE_INPUT_INSERT);
    EXPECT_EQ(g_fakeMixer.registeredCallback, &AudioCallback);
    EXPECT_EQ(g_fakeMixer.registeredUser, &app);
    std::vector<char> expectedName(64, '\0');
    std::memcpy(expectedName.data(), CLIENT_NAME, sizeof CLIENT_NAME);
    EXPECT_EQ(g_fakeMixer.clientNameSeen, expectedName) << "the name, its zero, and zeros up to byte 64";
}

// Only a negative login answer is a failure: 1 means the mixer is not running
// yet, and the program waits for it behind the banner.
TEST_F(ClientTest, LoginAnswersOfZeroAndAboveStartTheClient) {
    const std::vector<std::string> throughRegistration = {"OLXR_Login", "OLXR_IsParametersDirty", "OLXR_GetOndaluxType",
                                                          "OLXR_AudioCallbackRegister"};
    for (const int32_t answer : {0, 1, 2, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(answer);
        ResetProcess();
        ResetAppState(&app);
        LoginAnswers(answer)();

        const CallMark start;
        EXPECT_EQ(StartClient(&app, TestWindow()), 1);
        EXPECT_EQ(start.Since(LIBRARY_CALLS), throughRegistration);
        EXPECT_EQ(fake::MessageBoxes().size(), 0u);
        // Stopping inside the loop deletes the drawing objects before the next round resets the
        // AppState that holds their handles.
        StopClient(&app);
    }
}

TEST_F(ClientTest, OnlyARegistrationAnswerOfOneFailsTheStart) {
    struct Case {
        int32_t answer;
        int started;
    };
    // Unlike the login, a negative answer passes here: the check is for exactly 1, so 2 and the
    // lowest int32_t start the client just as 0 does.
    const Case cases[] = {{0, 1}, {-1, 1}, {2, 1}, {std::numeric_limits<int32_t>::min(), 1}, {1, 0}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.answer);
        ResetProcess();
        ResetAppState(&app);
        InstallFakeMixer();
        g_fakeMixer.registerResult = each.answer;
        EXPECT_EQ(StartClient(&app, TestWindow()), each.started);
        EXPECT_EQ(fake::MessageBoxes().size(), each.started == 1 ? 0u : 1u);
        StopClient(&app);
    }
}

TEST_F(ClientTest, FirstPollReadsTheTypeOnlyWhenItAnswersZero) {
    struct Case {
        const char* name;
        int32_t answer;
        // Preset to 7 where the poll does not answer 0, so the expected type 0 proves a clearing
        // and not a field left untouched.
        int32_t typeBefore;
        int32_t mixerType;
        int32_t stripCount;
        size_t invalidations;
    };
    const Case cases[] = {
        {"answer 0 installs the eight-strip layout", 0, 0, 3, 8, 1},
        {"answer 1 leaves no mixer known", 1, 7, 0, 0, 0},
        {"answer -2 leaves no mixer known", -2, 7, 0, 0, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        ResetAppState(&app);
        app.link.mixerType = each.typeBefore;  // a non-zero answer must clear whatever was there
        InstallFakeMixer();
        g_fakeMixer.dirtyAnswers = {each.answer};
        g_fakeMixer.type = 3;

        EXPECT_EQ(StartClient(&app, TestWindow()), 1);
        EXPECT_EQ(app.link.mixerType, each.mixerType);
        EXPECT_EQ(app.link.stripCount.load(), each.stripCount);
        EXPECT_EQ(fake::Invalidations().size(), each.invalidations);
        EXPECT_EQ(fake::CallNamesAmong({"OLXR_GetOndaluxType"}).size(), each.answer == 0 ? 1u : 0u);
        EXPECT_EQ(fake::CallNamesAmong({"OLXR_AudioCallbackRegister"}).size(), 1u);
        StopClient(&app);
    }
}

TEST_F(ClientTest, StopLogsOutThenUnregistersThenDeletesTheDrawingResourcesAndNothingElse) {
    InstallFakeMixer();
    ASSERT_EQ(StartClient(&app, TestWindow()), 1);
    AudioInfo info = {48000};
    // The test plays the library's part and opens the stream by hand. This allocates the wave
    // table that the stop must leave in place.
    AudioCallback(&app, AUDIO_CMD_OPEN, &info, 0);
    ASSERT_NE(app.tone.waveTable, nullptr);
    const int32_t mixerType = app.link.mixerType;
    const int32_t stripCount = app.link.stripCount.load();

    const CallMark mark;
    EXPECT_EQ(StopClient(&app), 1);
    std::vector<std::string> names = LIBRARY_CALLS;
    names.push_back("DeleteObject");
    std::vector<std::string> expected = {"OLXR_Logout", "OLXR_AudioCallbackUnregister"};
    // 1 + 3 x 2 + 3 = 10, so a tool or an outline added to the panel changes this number. The
    // library calls stand first: the resources go only after the callback has been unregistered.
    expected.insert(expected.end(), 10, "DeleteObject");  // the font, three tools' pens and brushes, three outlines
    EXPECT_EQ(mark.Since(names), expected);
    EXPECT_EQ(fake::LiveGdiObjects(), 0);
    EXPECT_NE(app.tone.waveTable, nullptr) << "only the stream's close frees the table";
    EXPECT_EQ(app.link.mixerType, mixerType);
    EXPECT_EQ(app.link.stripCount.load(), stripCount);
    EXPECT_NE(g_remoteApi.libraryModule, nullptr) << "the library stays loaded";
}

}  // namespace
