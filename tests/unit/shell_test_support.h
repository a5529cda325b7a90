// Helpers for the shell and panel tests: a fresh process, realistic window
// messages, and a started main window on the fake Win32 layer. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "audio/tone.h"
#include "fake_mixer.h"
#include "fake_win32_control.h"
#include "host/library_loader.h"
#include "host/remote_api.h"
#include "panel/strip_layout.h"

namespace shell_test {

inline const RECT CLIENT_780 = {0, 0, 780, 161};

// Back to the zeroed record of a process start; a wave table left by a test is freed.
inline void ResetAppState(AppState* app) {
    FreeWaveTable(app);
    std::destroy_at(app);
    std::construct_at(app);
}

// What a new process starts with: zeroed globals, an empty machine (no
// oleacc.dll either: fake::AddSystemOleacc puts one in the system folder).
inline void ResetProcess() {
    fake::Reset();
    ResetFakeMixer();
    g_remoteApi = RemoteApi{};
    g_oleaccApi = OleaccApi{};
    ResetAppState(&g_app);
}

// lParam of a mouse message: x in the low 16 bits, y in the high 16 bits.
inline LPARAM PointParam(int x, int y) {
    const uint32_t packed = static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    return static_cast<LPARAM>(packed);
}

// wParam of WM_COMMAND: the identifier low, the notification code high.
inline WPARAM CommandParam(int id, int notification = 0) {
    return static_cast<WPARAM>(static_cast<uint16_t>(id) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(notification)) << 16));
}

inline LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return MainWndProc(window, message, wParam, lParam);
}

inline LRESULT Click(HWND window, int x, int y) {
    return Send(window, WM_LBUTTONDOWN, 0, PointParam(x, y));
}

inline void InstallLayout(AppState* app, const StripLayout& layout) {
    app->link.stripLabels = layout.stripLabels;
    app->link.stripFirstChannel.store(layout.stripFirstChannel, std::memory_order_release);
    app->link.stripCount.store(layout.stripCount, std::memory_order_release);
}

// The main window class as WinMain registers it, then the window, whose
// WM_CREATE runs the client start against whatever mixer the test installed.
inline HWND CreateMainWindowForTest() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.lpszClassName = "MainWindowClass";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "MainWindowClass", "test", 0, 0, 0, 800, 200, nullptr, nullptr, nullptr, nullptr);
}

// Marks a point in the call record; Since() then gives the names of the later calls among `functions`.
class CallMark {
public:
    CallMark() : start_(fake::Calls().size()) {}

    std::vector<std::string> Since(const std::vector<std::string>& functions) const {
        std::vector<std::string> names;
        const std::vector<fake::Call> calls = fake::Calls();
        for (size_t i = start_; i < calls.size(); ++i) {
            for (const std::string& function : functions) {
                if (calls[i].function == function) {
                    names.push_back(function);
                }
            }
        }
        return names;
    }

    std::vector<fake::Call> CallsSince() const {
        const std::vector<fake::Call> calls = fake::Calls();
        return {calls.begin() + static_cast<std::ptrdiff_t>(start_), calls.end()};
    }

private:
    size_t start_;
};

// A message box as the user sees it: always the error icon with one OK button,
// application-modal, nothing else. The whole flags are compared: a warning icon,
// a second button or a modality would each change them.
inline void ExpectErrorBox(const fake::MessageBoxRecord& box, HWND owner, const std::string& text,
                           const std::string& caption) {
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.flags, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_APPLMODAL)) << "flags " << box.flags;
}

// Posted CMD_START_AUDIO commands, wherever they went.
inline std::vector<fake::PostRecord> StartAudioPosts() {
    std::vector<fake::PostRecord> starts;
    for (const fake::PostRecord& post : fake::Posts()) {
        if (post.message == WM_COMMAND && post.wParam == static_cast<WPARAM>(CMD_START_AUDIO)) {
            starts.push_back(post);
        }
    }
    return starts;
}

// Takes the messages queued so far off the queue and dispatches them, as the
// message loop would; what they post in turn waits for the next call.
inline void DispatchQueued() {
    size_t pending = fake::QueuedMessages().size();
    while (pending-- > 0) {
        MSG message;
        if (GetMessageA(&message, nullptr, 0, 0)) {
            DispatchMessageA(&message);
        }
    }
}

}  // namespace shell_test
