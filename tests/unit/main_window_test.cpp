// The main window: message dispatch, the start command, the mixer poll, window
// creation and destruction, WinMain from start to exit, and one click from the
// panel to the audio buffer. Test thread.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "app/client.h"
#include "audio/audio_callback.h"
#include "panel/panel.h"
#include "shell_test_support.h"
#include "tone_reference.h"

namespace {

using namespace shell_test;

// A made-up handle that is not null: the normal run checks that WinMain passes this same value on
// to both the window class and the window.
HINSTANCE TestInstance() {
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

// A started program: the mixer installed (type 2 unless a test says otherwise)
// and the main window created, with its client started inside WM_CREATE.
class MainWindowTest : public ::testing::Test {
protected:
    // The window is not created here, because some tests must first change what the mixer or
    // SetTimer will answer during WM_CREATE. They call Start when that is done.
    void SetUp() override {
        ResetProcess();
        InstallFakeMixer();
    }

    // The window is closed here unless the test did so itself, as a second WM_DESTROY would run
    // the shutdown again. A test that never stored a window has nothing to close.
    void TearDown() override {
        if (window != nullptr && !destroyed) {
            Send(window, WM_DESTROY);
        }
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }

    // Creation runs the client's start and posts the start command, but that command stays in the
    // queue: no callback is started until a test calls DispatchQueued or sends the command itself.
    void Start() {
        window = CreateMainWindowForTest();
        ASSERT_NE(window, nullptr);
    }

    // The handle is kept after the destruction so that a test can still compare it with the
    // recorded calls; the flag is what tells TearDown to leave it alone.
    void Destroy() {
        Send(window, WM_DESTROY);
        destroyed = true;
    }

    HWND window = nullptr;
    bool destroyed = false;
};

TEST_F(MainWindowTest, EachMessageReachesItsHandlerAndNothingElseReachesTheDefault) {
    Start();
    g_app.link.mixerType = 0;  // the start command then only waits
    const CallMark started;
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<std::string> calls;
        LRESULT result = 0;
    };
    const std::vector<std::string> observed = {"Sleep", "OLXR_IsParametersDirty", "BeginPaint", "EndPaint",
                                               "GetDC", "DefWindowProcA",         "KillTimer",  "PostQuitMessage"};
    const Case cases[] = {
        {"the start command", WM_COMMAND, CommandParam(CMD_START_AUDIO), 0, {"Sleep"}},
        {"the start command with high bits and an lParam",
         WM_COMMAND,
         CommandParam(CMD_START_AUDIO, 0xFFFF),
         0x1234,
         {"Sleep"}},
        {"another command returns at once", WM_COMMAND, CommandParam(CMD_START_AUDIO + 1), 0, {}},
        {"200 in the high bits only", WM_COMMAND, CommandParam(0, CMD_START_AUDIO), 0, {}},
        {"the poll timer", WM_TIMER, IDT_PARAM_POLL, 0, {"OLXR_IsParametersDirty"}},
        {"another timer does nothing", WM_TIMER, IDT_PARAM_POLL + 1, 0, {}},
        {"the poll identifier with a high bit set", WM_TIMER, IDT_PARAM_POLL | 0x10000, 0, {}},
        {"paint", WM_PAINT, 0, 0, {"BeginPaint", "EndPaint"}},
        {"a click in the gap", WM_LBUTTONDOWN, 0, PointParam(100, 30), {}},
        {"any other message gets the default's answer", 0x0400, 7, 9, {"DefWindowProcA"}, fake::DefaultAnswer(0x0400)},
        {"so does the first message of a creation, which fails on 0",
         WM_NCCREATE,
         0,
         0,
         {"DefWindowProcA"},
         fake::DefaultAnswer(WM_NCCREATE)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const CallMark mark;
        EXPECT_EQ(Send(window, each.message, each.wParam, each.lParam), each.result);
        EXPECT_EQ(mark.Since(observed), each.calls);
    }
    std::vector<std::string> defaultArguments;
    for (const fake::Call& call : started.CallsSince()) {
        if (call.function == "DefWindowProcA") {
            defaultArguments.push_back(call.detail);
        }
    }
    EXPECT_EQ(defaultArguments, (std::vector<std::string>{"1024 7 9", "129 0 0"}))
        << "the default gets the same four arguments";
    EXPECT_EQ(fake::Sleeps(), (std::vector<DWORD>{50, 50}));
}

// The halves of lParam are signed: a point left of or above the client area
// must not turn into one far to the right or below. A client area that starts
// above and left of the origin puts the first button over negative coordinates.
TEST_F(MainWindowTest, ClickCoordinatesAreSignExtendedHalvesOfLParam) {
    Start();
    fake::SetClientRect({-40, -40, 740, 121});
    Send(window, WM_PAINT);
    ASSERT_EQ(HitTestStrip(&g_app, 5, -1), STRIP_ID_BASE) << "(5, -1) lies in the first button";
    struct Case {
        LPARAM lParam;
        int32_t selected;
    };
    const Case cases[] = {
        {static_cast<LPARAM>(0xFFFF0005u), 0},  // x 5, y -1
        {PointParam(-10, 5), 0},
        {PointParam(-29, -29), 0},
        {PointParam(100, 5), 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.lParam);
        g_app.link.selectedStrip.store(3);
        Send(window, WM_LBUTTONDOWN, 0, each.lParam);
        EXPECT_EQ(g_app.link.selectedStrip.load(), each.selected);
    }
}

TEST_F(MainWindowTest, StartCommandWaitsThenStartsTheCallbackOnlyWhenAMixerTypeIsKnown) {
    Start();
    struct Case {
        const char* name;
        WPARAM wParam;
        int32_t mixerType;
        bool startBound;
        std::vector<DWORD> sleeps;
        int starts;
    };
    const Case cases[] = {
        {"a mixer with strips", CommandParam(CMD_START_AUDIO), 2, true, {50}, 1},
        {"notification bits do not matter", CommandParam(CMD_START_AUDIO, 0x8001), 2, true, {50}, 1},
        {"a mixer type without strips", CommandParam(CMD_START_AUDIO), TYPE_WITHOUT_STRIPS, true, {50}, 1},
        {"no mixer known", CommandParam(CMD_START_AUDIO), 0, true, {50}, 0},
        {"the start function is not bound", CommandParam(CMD_START_AUDIO), 2, false, {50}, 0},
        {"another command", CommandParam(201), 2, true, {}, 0},
    };
    const OLXR_AudioCallbackStartProc bound = g_remoteApi.OLXR_AudioCallbackStart;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        g_app.link.mixerType = each.mixerType;
        g_remoteApi.OLXR_AudioCallbackStart = each.startBound ? bound : nullptr;
        const size_t sleepsBefore = fake::Sleeps().size();
        const int startsBefore = g_fakeMixer.callbackStarts;
        OnCommand(&g_app, window, each.wParam, 0);
        const std::vector<DWORD> sleeps = fake::Sleeps();
        EXPECT_EQ(std::vector<DWORD>(sleeps.begin() + static_cast<std::ptrdiff_t>(sleepsBefore), sleeps.end()),
                  each.sleeps);
        EXPECT_EQ(g_fakeMixer.callbackStarts - startsBefore, each.starts);
    }
    g_remoteApi.OLXR_AudioCallbackStart = bound;
}

TEST_F(MainWindowTest, PollMovesBetweenNoMixerAndAMixerOnlyWhenTheAnswerCrossesZero) {
    enum class Before { NoMixer, WithStrips, WithoutStrips };
    struct Case {
        const char* name;
        Before before;
        int32_t answer;
        int32_t typeResult;
        int32_t type;
        int32_t mixerType;
        int32_t stripCount;
        size_t invalidations;
        size_t starts;
    };
    const Case cases[] = {
        {"no mixer, answer 0, type 2", Before::NoMixer, 0, 0, 2, 2, 5, 1, 1},
        {"no mixer, answer 1, type 1", Before::NoMixer, 1, 0, 1, 1, 3, 1, 1},
        {"no mixer, answer 0, type 3", Before::NoMixer, 0, 0, 3, 3, 8, 1, 1},
        {"no mixer, answer 0, a type without strips", Before::NoMixer, 0, 0, TYPE_WITHOUT_STRIPS, TYPE_WITHOUT_STRIPS,
         0, 1, 0},
        {"no mixer, answer 0, type 0 is still no mixer", Before::NoMixer, 0, 0, 0, 0, 0, 0, 0},
        {"no mixer, answer 0, the type cannot be read", Before::NoMixer, 0, -1, 2, 0, 0, 0, 0},
        {"no mixer, answer -1", Before::NoMixer, -1, 0, 2, 0, 0, 0, 0},
        {"strips, answer 0", Before::WithStrips, 0, 0, 3, 2, 5, 0, 0},
        {"strips, answer 1", Before::WithStrips, 1, 0, 3, 2, 5, 0, 0},
        // The mixer usually keeps its type: a tick that read it again would
        // find it unchanged and leave the layout emptied.
        {"strips, answer 0, the same type", Before::WithStrips, 0, 0, 2, 2, 5, 0, 0},
        {"strips, answer 1, the same type", Before::WithStrips, 1, 0, 2, 2, 5, 0, 0},
        {"strips, answer -1 forgets the mixer", Before::WithStrips, -1, 0, 2, 0, 0, 1, 0},
        {"no strips, answer 0", Before::WithoutStrips, 0, 0, 2, TYPE_WITHOUT_STRIPS, 0, 0, 0},
        {"no strips, answer -1 forgets the mixer", Before::WithoutStrips, -1, 0, 2, 0, 0, 1, 0},
    };
    // The posted start goes to the window the client stored, the repaint to the
    // window the timer message came with; make them differ to tell them apart.
    const HWND stored = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7200));
    const HWND timerWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7300));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        InstallFakeMixer();
        ASSERT_EQ(BindRemoteLibrary(), 0);
        g_app.window.hwnd = stored;
        if (each.before == Before::WithStrips) {
            g_app.link.mixerType = 2;
            InstallLayout(&g_app, STRIP_LAYOUT_TYPE2);
        } else if (each.before == Before::WithoutStrips) {
            g_app.link.mixerType = TYPE_WITHOUT_STRIPS;
            g_app.link.stripFirstChannel.store(STRIP_LAYOUT_TYPE1.stripFirstChannel);
        }
        g_app.link.selectedStrip.store(3);
        const char* const* labelsBefore = g_app.link.stripLabels;
        const int32_t* firstChannelsBefore = g_app.link.stripFirstChannel.load();
        g_fakeMixer.dirtyAnswers = {each.answer};
        g_fakeMixer.typeResult = each.typeResult;
        g_fakeMixer.type = each.type;

        EXPECT_EQ(Send(timerWindow, WM_TIMER, IDT_PARAM_POLL), 0);

        EXPECT_EQ(g_app.link.mixerType, each.mixerType);
        EXPECT_EQ(g_app.link.stripCount.load(), each.stripCount);
        const std::vector<fake::InvalidateRecord> invalidations = fake::Invalidations();
        ASSERT_EQ(invalidations.size(), each.invalidations);
        for (const fake::InvalidateRecord& invalidation : invalidations) {
            EXPECT_EQ(invalidation.window, timerWindow);
            EXPECT_TRUE(invalidation.wholeClientArea);
            EXPECT_TRUE(invalidation.erase);
        }
        const std::vector<fake::PostRecord> starts = StartAudioPosts();
        ASSERT_EQ(starts.size(), each.starts);
        for (const fake::PostRecord& start : starts) {
            EXPECT_EQ(start.window, stored);
            EXPECT_EQ(start.lParam, 0);
        }
        EXPECT_EQ(fake::Posts().size(), each.starts) << "the poll posts nothing else";
        EXPECT_EQ(fake::CallNamesAmong({"OLXR_GetOndaluxType"}).size(),
                  each.before == Before::NoMixer && each.answer >= 0 ? 1u : 0u)
            << "the type is read only while no mixer is known";
        EXPECT_EQ(g_app.link.selectedStrip.load(), 3);
        if (each.mixerType == 0 && each.before != Before::NoMixer) {
            EXPECT_EQ(g_app.link.stripLabels, labelsBefore) << "forgetting keeps the labels";
            EXPECT_EQ(g_app.link.stripFirstChannel.load(), firstChannelsBefore) << "and the first channels";
        }
    }
}

// The first tick whose poll finds a mixer that was not known reads its type,
// installs the layout and queues another start command, which starts the
// callback: a mixer that was away and comes back, and one that was not ready
// at the start (its first poll answered 1, so the command queued by WM_CREATE
// started nothing).
TEST_F(MainWindowTest, TheTickThatFindsTheMixerInstallsItsLayoutAndStartsTheCallback) {
    struct Case {
        const char* name;
        std::deque<int32_t> dirtyAnswers;  // from the start's first poll on
        int32_t typeAtStart;
        int32_t typeFound;
        int32_t stripCount;
        std::vector<int32_t> typesAfterEachTick;
        int startsBefore;  // callback starts before the ticks
    };
    const Case cases[] = {
        {"back after it was away", {0, -1, 0}, 2, 3, 8, {0, 3}, 1},
        {"not ready at the start", {1, 0}, 0, 2, 5, {2}, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        InstallFakeMixer();
        g_fakeMixer.dirtyAnswers = each.dirtyAnswers;
        Start();
        EXPECT_EQ(g_app.link.mixerType, each.typeAtStart);
        DispatchQueued();
        ASSERT_EQ(g_fakeMixer.callbackStarts, each.startsBefore);
        EXPECT_EQ(fake::Sleeps(), std::vector<DWORD>{50}) << "the command queued by WM_CREATE";
        g_fakeMixer.type = each.typeFound;

        for (int32_t type : each.typesAfterEachTick) {
            Send(window, WM_TIMER, IDT_PARAM_POLL);
            EXPECT_EQ(g_app.link.mixerType, type);
        }

        EXPECT_EQ(g_app.link.stripCount.load(), each.stripCount);
        DispatchQueued();
        EXPECT_EQ(g_fakeMixer.callbackStarts, each.startsBefore + 1);
        Destroy();
    }
}

TEST_F(MainWindowTest, SuccessfulCreationStartsThePollTimerAndQueuesTheStartCommand) {
    fake::SetTimerResult(77);
    Start();
    const std::vector<fake::TimerRecord> timers = fake::Timers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_TRUE(timers[0].set);
    EXPECT_EQ(timers[0].window, window);
    EXPECT_EQ(timers[0].id, IDT_PARAM_POLL);
    EXPECT_EQ(timers[0].elapse, 500u);
    EXPECT_FALSE(timers[0].hasTimerProc);
    EXPECT_EQ(g_app.window.timerId, 77u) << "the timer is known by what SetTimer answered";
    const std::vector<fake::PostRecord> starts = StartAudioPosts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].window, g_app.window.hwnd);
    EXPECT_EQ(starts[0].lParam, 0);
    EXPECT_EQ(fake::CallNamesAmong({"OLXR_AudioCallbackRegister", "SetTimer", "PostMessageA"}),
              (std::vector<std::string>{"OLXR_AudioCallbackRegister", "SetTimer", "PostMessageA"}));

    const CallMark mark;
    Destroy();
    std::vector<std::string> expected = {"KillTimer", "OLXR_Logout", "OLXR_AudioCallbackUnregister"};
    expected.insert(expected.end(), 10, "DeleteObject");  // the font, three tools' pens and brushes, three outlines
    expected.push_back("PostQuitMessage");
    EXPECT_EQ(
        mark.Since({"KillTimer", "OLXR_Logout", "OLXR_AudioCallbackUnregister", "DeleteObject", "PostQuitMessage"}),
        expected);
    EXPECT_EQ(fake::Timers().back().id, 77u);
    EXPECT_EQ(fake::Timers().back().window, window);
    EXPECT_EQ(g_app.window.timerId, 0u);
    EXPECT_EQ(fake::QueuedMessages().back().message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(fake::QueuedMessages().back().wParam, 0u);
}

TEST_F(MainWindowTest, TimerThatCouldNotBeMadeIsNotKilled) {
    // SetTimer reports failure with 0. The creation must still succeed; the program then merely
    // runs without its poll.
    fake::SetTimerResult(0);
    Start();
    Destroy();
    // The single record is the failed SetTimer; a KillTimer would have added a second one.
    EXPECT_EQ(fake::Timers().size(), 1u);
    EXPECT_EQ(fake::CallNamesAmong({"PostQuitMessage"}).size(), 1u);
}

// As Windows does, the fake destroys a window whose WM_CREATE answered -1.
TEST_F(MainWindowTest, FailedStartFailsTheCreationAndTheDestructionStillStopsTheClient) {
    g_fakeMixer.loginResult = -1;
    EXPECT_EQ(CreateMainWindowForTest(), nullptr);
    // WM_DESTROY runs the full shutdown even though the login failed, so OLXR_Logout is called all
    // the same. No timer and no start command were made, hence no SetTimer, KillTimer or
    // PostMessageA.
    EXPECT_EQ(fake::CallNamesAmong({"SetTimer", "KillTimer", "PostMessageA", "OLXR_Logout",
                                    "OLXR_AudioCallbackUnregister", "PostQuitMessage"}),
              (std::vector<std::string>{"OLXR_Logout", "OLXR_AudioCallbackUnregister", "PostQuitMessage"}));
    EXPECT_EQ(fake::LiveGdiObjects(), 0);
    destroyed = true;
}

// Another instance holds the mutex: the handle is given back and the program
// ends, showing nothing. A mutex that cannot be made ends it the same way,
// with nothing to give back.
TEST(WinMain, WithoutTheMutexToItselfTheProgramEndsAtOnceWithMinusOneAndShowsNothing) {
    struct Case {
        const char* name;
        fake::MutexBehaviour mutex;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a second instance", fake::MutexBehaviour::AlreadyExists, {"CreateMutexA", "ReleaseMutex"}},
        {"a mutex that cannot be made", fake::MutexBehaviour::Fails, {"CreateMutexA"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        fake::SetMutexBehaviour(each.mutex);
        EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOW), -1);
        EXPECT_EQ(fake::CallNamesAmong({"CreateMutexA", "ReleaseMutex", "WaitForSingleObject", "RegisterClassA",
                                        "CreateWindowExA", "MessageBoxA"}),
                  each.calls);
    }
}

TEST(WinMain, ClassOrWindowThatCannotBeMadeIsReportedWithoutOwnerAndEndsWithZero) {
    struct Case {
        void (*fail)();
        const char* text;
    };
    const Case cases[] = {
        {fake::FailRegisterClass, "Failed to register main class..."},
        {fake::FailCreateWindowBeforeCreate, "Failed to create window..."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        ResetProcess();
        // The failure is armed after ResetProcess, so that it belongs to this case alone.
        each.fail();
        EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOW), 0);
        const std::vector<fake::MessageBoxRecord> boxes = fake::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The owner is null because no window exists at this point. The exit code is 0 here,
        // unlike the -1 of the two mutex failures.
        ExpectErrorBox(boxes[0], nullptr, each.text, "Sorry");
        EXPECT_EQ(fake::CallNamesAmong({"ShowWindow", "GetMessageA"}), std::vector<std::string>{});
    }
}

// Without the mixer: the start's own box, then WM_DESTROY (nothing to kill, the
// client stopped, quit posted), then the box of the failed creation; exit 0
// without entering the loop. On Windows that box is asked for while the quit
// is pending, and a pending WM_QUIT ends every modal loop: it closes at once,
// before the user can read it, and leaves the quit queued. Under Wine 8 the
// destruction sends no WM_DESTROY: no quit is pending, and the box waits for
// the user. The boxes asked for and the exit code are the same on both.
TEST(WinMain, FailedStartShowsItsReasonThenTheCreationFailureAndEndsWithZero) {
    struct Case {
        const char* name;
        bool destroySendsWmDestroy;
        std::vector<std::string> calls;
        bool creationBoxEndsAtOnce;
    };
    const Case cases[] = {
        {"Windows", true, {"MessageBoxA", "PostQuitMessage", "MessageBoxA"}, true},
        {"Wine", false, {"MessageBoxA", "MessageBoxA"}, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        fake::SetDestroyAfterFailedCreate(each.destroySendsWmDestroy);
        EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOW), 0);
        const std::vector<fake::MessageBoxRecord> boxes = fake::MessageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        ExpectErrorBox(boxes[0], fake::LastWindow(), "Ondalux is not installed", "Init Error");
        ExpectErrorBox(boxes[1], nullptr, "Failed to create window...", "Sorry");
        EXPECT_FALSE(boxes[0].endedByPendingQuit) << "the reason waits for the user";
        EXPECT_EQ(boxes[1].endedByPendingQuit, each.creationBoxEndsAtOnce);
        EXPECT_EQ(fake::CallNamesAmong({"MessageBoxA", "KillTimer", "PostQuitMessage", "GetMessageA", "OLXR_Logout",
                                        "OLXR_AudioCallbackUnregister"}),
                  each.calls);
        const std::vector<MSG> queued = fake::QueuedMessages();
        EXPECT_EQ(!queued.empty() && queued.back().message == WM_QUIT, each.creationBoxEndsAtOnce)
            << "the box leaves the quit in the queue";
    }
}

TEST(WinMain, NormalRunRegistersCreatesStartsAndEndsWithZeroWhenTheWindowCloses) {
    ResetProcess();
    InstallFakeMixer();
    EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, 3), 0);

    // Only the restriction of the DLL search comes before the mutex (the loader's tests look at it).
    const std::vector<fake::Call> calls = fake::Calls();
    const auto mutex = std::find_if(calls.begin(), calls.end(),
                                    [](const fake::Call& call) { return call.function == "CreateMutexA"; });
    ASSERT_NE(mutex, calls.end());
    EXPECT_EQ(mutex->detail, "attributes=0 initialOwner=1 name=Harlune-AudioPlaybackInOndaluxExample");
    ASSERT_NE(mutex, calls.begin());
    EXPECT_EQ(std::prev(mutex)->function, "SetDefaultDllDirectories");
    for (const fake::Call& call : calls) {
        if (call.function == "WaitForSingleObject") {
            EXPECT_NE(call.detail.find("timeout=4294967295"), std::string::npos) << "INFINITE";
        }
        if (call.function == "ShowWindow") {
            EXPECT_EQ(call.detail.substr(call.detail.find(' ')), " 3") << "the show command given";
        }
    }

    const std::vector<fake::ClassRecord> classes = fake::RegisteredClasses();
    ASSERT_EQ(classes.size(), 1u);
    const WNDCLASSA& windowClass = classes[0].windowClass;
    EXPECT_EQ(classes[0].className, "MainWindowClass");
    EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(windowClass.lpfnWndProc, &MainWndProc);
    EXPECT_EQ(windowClass.cbClsExtra, 0);
    EXPECT_EQ(windowClass.cbWndExtra, 0);
    EXPECT_EQ(windowClass.hInstance, TestInstance());
    EXPECT_NE(windowClass.hIcon, nullptr);
    EXPECT_NE(windowClass.hCursor, nullptr);
    EXPECT_EQ(windowClass.lpszMenuName, nullptr);
    const fake::GdiObjectInfo* background = fake::GdiObject(windowClass.hbrBackground);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->kind, fake::GdiKind::Stock);
    EXPECT_EQ(background->style, BLACK_BRUSH);
    std::vector<std::string> systemResources;
    for (const fake::Call& call : calls) {
        if (call.function == "LoadIconA" || call.function == "LoadCursorA") {
            systemResources.push_back(call.function + " " + call.detail);
        }
    }
    EXPECT_EQ(systemResources, (std::vector<std::string>{"LoadIconA 0 0x7f00", "LoadCursorA 0 0x7f00"}))
        << "the system's icon and arrow, both number 32512, one of each";

    const std::vector<fake::CreateWindowRecord> windows = fake::CreatedWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].exStyle, 0u);
    EXPECT_EQ(windows[0].className, "MainWindowClass");
    EXPECT_EQ(windows[0].title, "Harlune-Audio Playback in Ondalux - Example -");
    EXPECT_EQ(windows[0].style, 0x00CB0000u) << "made hidden, shown once it has its size";
    EXPECT_EQ(windows[0].x, CW_USEDEFAULT);
    EXPECT_EQ(windows[0].y, CW_USEDEFAULT);
    EXPECT_EQ(windows[0].width, 800);
    EXPECT_EQ(windows[0].height, 200);
    EXPECT_EQ(windows[0].parent, nullptr);
    EXPECT_EQ(windows[0].menu, nullptr);
    EXPECT_EQ(windows[0].instance, TestInstance());
    EXPECT_EQ(windows[0].param, nullptr);

    EXPECT_EQ(
        fake::CallNamesAmong({"CreateMutexA", "WaitForSingleObject", "ReleaseMutex", "RegisterClassA",
                              "CreateWindowExA", "SetTimer", "ShowWindow", "UpdateWindow", "OLXR_AudioCallbackStart",
                              "KillTimer", "OLXR_Logout", "OLXR_AudioCallbackUnregister", "PostQuitMessage",
                              "MessageBoxA"}),
        (std::vector<std::string>{"CreateMutexA", "WaitForSingleObject", "RegisterClassA", "CreateWindowExA",
                                  "SetTimer", "ShowWindow", "UpdateWindow", "OLXR_AudioCallbackStart", "KillTimer",
                                  "OLXR_Logout", "OLXR_AudioCallbackUnregister", "PostQuitMessage"}));
    EXPECT_EQ(fake::LiveGdiObjects(), 0);
    EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
}

// COM is set up on the window thread, as a single-threaded apartment, before
// the window exists (a screen reader may ask for its object from WM_CREATE on),
// and torn down after the loop, on every way out after a set-up that succeeded
// (S_FALSE too: the thread had one already and counts one more), never after
// one that failed.
TEST(WinMain, ComIsSetUpBeforeTheWindowAndTornDownAfterTheLoop) {
    struct Case {
        const char* name;
        HRESULT setUp;
        void (*fail)();
        std::vector<std::string> calls;
    };
    // A failed class registration ends before COM is set up, so there is nothing to tear down. A
    // window that cannot be made comes after it, and CoUninitialize still follows the box. With
    // RPC_E_CHANGED_MODE the program runs on without COM and must skip CoUninitialize, which would
    // otherwise undo a set-up that it does not own.
    const Case cases[] = {
        {"a normal run",
         S_OK,
         nullptr,
         {"RegisterClassA", "CoInitializeEx", "CreateWindowExA", "PostQuitMessage", "CoUninitialize"}},
        {"the thread had an apartment already",
         S_FALSE,
         nullptr,
         {"RegisterClassA", "CoInitializeEx", "CreateWindowExA", "PostQuitMessage", "CoUninitialize"}},
        {"the thread's apartment is multithreaded",
         RPC_E_CHANGED_MODE,
         nullptr,
         {"RegisterClassA", "CoInitializeEx", "CreateWindowExA", "PostQuitMessage"}},
        {"the window cannot be made",
         S_OK,
         fake::FailCreateWindowBeforeCreate,
         {"RegisterClassA", "CoInitializeEx", "CreateWindowExA", "MessageBoxA", "CoUninitialize"}},
        {"the class cannot be registered", S_OK, fake::FailRegisterClass, {"RegisterClassA", "MessageBoxA"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        InstallFakeMixer();
        fake::SetCoInitializeResult(each.setUp);
        if (each.fail != nullptr) {
            each.fail();
        }
        // The result is 0 in every case: neither a COM set-up that fails nor one that reports
        // S_FALSE changes the exit code.
        EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOW), 0);
        EXPECT_EQ(fake::CallNamesAmong({"RegisterClassA", "CoInitializeEx", "CreateWindowExA", "PostQuitMessage",
                                        "MessageBoxA", "CoUninitialize"}),
                  each.calls);
        for (const fake::Call& call : fake::Calls()) {
            if (call.function == "CoInitializeEx") {
                EXPECT_EQ(call.detail, "0 2") << "no reserved pointer, COINIT_APARTMENTTHREADED";
            }
        }
    }
}

// The loop asks for every message of the thread (a loop that asked only for
// those up to WM_TIMER would never see a click) and the keyboard reaches the
// system menu only through TranslateMessage: each message the loop takes is
// translated, then dispatched, before the next one is taken. The loop sees the
// start command posted by WM_CREATE, the paint and the click; the close then
// posts the quit that ends it.
TEST(WinMain, TheLoopTranslatesThenDispatchesEveryMessageThePaintAndThenTheUsersClick) {
    ResetProcess();
    InstallFakeMixer();
    fake::QueueWhenIdle(WM_PAINT);
    fake::QueueWhenIdle(WM_LBUTTONDOWN, 0, PointParam(240, 35));

    EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOW), 0);

    EXPECT_EQ(g_app.link.selectedStrip.load(), 2) << "the click on the third button arrived";
    std::vector<std::string> loop;
    for (const fake::Call& call : fake::Calls()) {
        if (call.function == "TranslateMessage" || call.function == "DispatchMessageA") {
            loop.push_back(call.function + " " + call.detail);
        } else if (call.function == "GetMessageA") {
            loop.push_back(call.function);
        }
    }
    std::vector<std::string> expected;
    for (const UINT message : {WM_COMMAND, WM_PAINT, WM_LBUTTONDOWN}) {
        expected.push_back("GetMessageA");
        expected.push_back("TranslateMessage " + std::to_string(message));
        expected.push_back("DispatchMessageA " + std::to_string(message));
    }
    expected.push_back("GetMessageA");  // the quit: neither translated nor dispatched
    EXPECT_EQ(loop, expected);
    EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
}

// The road of one click: type 2 installed, a paint, a click on the third button,
// and the next input buffer carries the tone in that strip's two channels.
TEST_F(MainWindowTest, ClickOnTheThirdButtonMovesTheToneIntoChannelsFourAndFive) {
    Start();
    UseTestTone(&g_app);
    ASSERT_EQ(g_app.link.stripCount.load(), 5);
    Send(window, WM_PAINT);
    ASSERT_EQ(HitTestStrip(&g_app, 240, 35), 52) << "the middle of the third button, (200, 10, 285, 60)";
    Click(window, 240, 35);
    EXPECT_EQ(g_app.link.selectedStrip.load(), 2);

    const OLXR_AudioCallbackProc callback = g_fakeMixer.registeredCallback;
    void* const user = g_fakeMixer.registeredUser;
    ASSERT_NE(callback, nullptr);
    AudioInfo info = {48000};
    callback(user, AUDIO_CMD_OPEN, &info, 0);

    constexpr int channels = 22;
    constexpr int samples = 64;
    std::vector<std::vector<float>> inputs(channels, std::vector<float>(samples));
    std::vector<std::vector<float>> outputs(channels, std::vector<float>(samples, -7.0f));
    AudioBuffer buffer = {};
    buffer.sampleCount = samples;
    buffer.channelCount = channels;
    for (int channel = 0; channel < channels; ++channel) {
        for (int j = 0; j < samples; ++j) {
            inputs[channel][j] = static_cast<float>(channel * 1000 + j);
        }
        buffer.inputs[channel] = inputs[channel].data();
        buffer.outputs[channel] = outputs[channel].data();
    }
    EXPECT_EQ(callback(user, AUDIO_CMD_INPUT, &buffer, 0), 0);

    for (int j = 0; j < samples; ++j) {
        ASSERT_TRUE(IsToneSample(outputs[4][j], TEST_TONE_GAIN, 220, 48000, j))
            << "sample " << j << ": " << outputs[4][j];
        ASSERT_EQ(std::bit_cast<uint32_t>(outputs[5][j]), std::bit_cast<uint32_t>(outputs[4][j])) << "sample " << j;
    }
    for (int channel = 0; channel < channels; ++channel) {
        if (channel == 4 || channel == 5)
            continue;
        EXPECT_EQ(outputs[channel], inputs[channel]) << "channel " << channel << " is copied";
    }
    callback(user, AUDIO_CMD_CLOSE, nullptr, 0);
}

// --- the first size, at the window's own scale

std::string SizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string ClientSize(const RECT& client) {
    return SizeText(client.right - client.left, client.bottom - client.top);
}

// The program as started from a shortcut set to run maximised, in the fake's
// frame model: the window's client area follows its outer size and the frame
// of its DPI, as on Windows.
void RunMaximised() {
    InstallFakeMixer();
    fake::UseFrameModel();
    EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOWMAXIMIZED), 0);
}

// Windows makes the window on a screen of its choice, whose scale need not be
// the system's (a laptop at 100 % with a screen at 150 %, or a scale changed
// without signing out), and tells the program nothing. Made hidden at the
// system's scale, the window takes the size of its own before it shows: the
// client area of 800 x 200 at 96 DPI (794 x 175 in the fake's frame) scaled,
// in the frame of its DPI. It is then shown as the program was started to show.
TEST(WindowCreation, TheClientAreaIsAtTheWindowsOwnScaleBeforeItIsShown) {
    struct Case {
        const char* name;
        int systemDpi;
        UINT windowDpi;
        std::string created;  // the outer size CreateWindowExA was given
        std::string client;   // when ShowWindow came
    };
    const Case cases[] = {
        {"a screen at 150 % while the system is at 100 %", 96, 144, "800 x 200", "1191 x 263"},
        {"a screen at 100 % while the system is at 150 %", 144, 96, "1200 x 300", "794 x 175"},
        {"a screen at 200 % while the system is at 125 %", 120, 192, "1000 x 250", "1588 x 350"},
        {"both at 100 %", 96, 96, "800 x 200", "794 x 175"},
        {"both at 150 %", 144, 144, "1200 x 300", "1191 x 263"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        fake::SetScreenDpi(each.systemDpi);
        fake::SetWindowDpi(each.windowDpi);
        RunMaximised();
        const std::vector<fake::CreateWindowRecord> created = fake::CreatedWindows();
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].style & WS_VISIBLE, 0u) << "made hidden";
        EXPECT_EQ(SizeText(created[0].width, created[0].height), each.created);
        const std::vector<fake::ShowRecord> shows = fake::Shows();
        ASSERT_EQ(shows.size(), 1u);
        EXPECT_EQ(shows[0].window, fake::LastWindow());
        EXPECT_EQ(shows[0].command, SW_SHOWMAXIMIZED) << "the show command WinMain was given";
        EXPECT_EQ(ClientSize(shows[0].client), each.client);
        const std::vector<fake::WindowPositionRecord> positions = fake::WindowPositions();
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].flags, static_cast<UINT>(SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
            << "where Windows put it, in its place among the windows, not activated";
        EXPECT_EQ(fake::CallNamesAmong({"CreateWindowExA", "SetWindowPos", "ShowWindow", "UpdateWindow"}),
                  (std::vector<std::string>{"CreateWindowExA", "SetWindowPos", "ShowWindow", "UpdateWindow"}));
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }
}

// The functions of Windows 10 1607 are looked up, never imported: before it,
// the window keeps the size it was made with for the one scale of every
// screen, and a user32 with GetDpiForWindow but no AdjustWindowRectExForDpi
// gets the outer size of 800 x 200 scaled.
TEST(WindowCreation, AnOlderWindowsKeepsTheSizeOfTheSystemsScale) {
    struct Case {
        const char* name;
        std::vector<std::string> missing;  // user32's exports taken away
        std::vector<std::string> positions;
        std::string client;
    };
    const Case cases[] = {
        {"before Windows 10 1607: no GetDpiForWindow, no AdjustWindowRectExForDpi",
         {"GetDpiForWindow", "AdjustWindowRectExForDpi", "EnableNonClientDpiScaling"},
         {},
         "1190 x 261"},
        {"GetDpiForWindow without AdjustWindowRectExForDpi",
         {"AdjustWindowRectExForDpi"},
         {"1200 x 300"},
         "1190 x 261"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ResetProcess();
        for (const std::string& name : each.missing) {
            fake::RemoveUser32Export(name);
        }
        fake::SetScreenDpi(144);
        fake::SetWindowDpi(144);
        RunMaximised();
        std::vector<std::string> positions;
        for (const fake::WindowPositionRecord& position : fake::WindowPositions()) {
            positions.push_back(SizeText(position.width, position.height));
        }
        EXPECT_EQ(positions, each.positions);
        const std::vector<fake::ShowRecord> shows = fake::Shows();
        ASSERT_EQ(shows.size(), 1u);
        EXPECT_EQ(shows[0].command, SW_SHOWMAXIMIZED);
        EXPECT_EQ(ClientSize(shows[0].client), each.client);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }
}

// On Windows 10 1607, which runs the program per-monitor v1, the title bar and
// the frame scale only when the window asks at WM_NCCREATE; the default
// handling then makes the frame. Without the function only the default runs.
TEST(WindowCreation, TheFrameIsAskedToScaleAtWmNcCreate) {
    for (const bool has : {true, false}) {
        SCOPED_TRACE(has ? "Windows 10 1607 and later" : "an older Windows");
        ResetProcess();
        InstallFakeMixer();
        if (!has) {
            fake::RemoveUser32Export("EnableNonClientDpiScaling");
        }
        HWND window = CreateMainWindowForTest();
        ASSERT_NE(window, nullptr);
        const std::vector<std::string> expected =
            has ? std::vector<std::string>{"EnableNonClientDpiScaling", "DefWindowProcA", "OLXR_Login"}
                : std::vector<std::string>{"DefWindowProcA", "OLXR_Login"};
        EXPECT_EQ(fake::CallNamesAmong({"EnableNonClientDpiScaling", "DefWindowProcA", "OLXR_Login"}), expected)
            << "asked before the default handling makes the frame, before the client starts";
        char handle[32];
        std::snprintf(handle, sizeof handle, "%#zx", reinterpret_cast<size_t>(window));
        for (const fake::Call& call : fake::Calls()) {
            if (call.function == "EnableNonClientDpiScaling") {
                EXPECT_EQ(call.detail, handle) << "for the window being made";
            }
        }
        Send(window, WM_DESTROY);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }
}

}  // namespace
