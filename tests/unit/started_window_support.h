// A started program for the tests of the keys, the focus rectangle and the
// accessible object: its window painted once, its client area at a point of
// the screen, and what a screen reader reads and hears. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <oleacc.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shell_test_support.h"
#include "tone_reference.h"

namespace shell_test {

inline constexpr POINT CLIENT_ORIGIN = {300, 400};

// Strips are focusable and selectable; the playing one is checked and selected too.
inline constexpr LONG STRIP_STATE = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
inline constexpr LONG PLAYING_STATE = STRIP_STATE | STATE_SYSTEM_CHECKED | STATE_SYSTEM_SELECTED;

struct ReleaseObject {
    void operator()(IUnknown* object) const {
        object->Release();
    }
};
using Accessible = std::unique_ptr<IAccessible, ReleaseObject>;

inline VARIANT Child(LONG id) {
    VARIANT child = {};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

struct Event {
    DWORD event;
    LONG childId;
    bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& event, std::ostream* out) {
    *out << std::hex << "{0x" << event.event << ", " << std::dec << event.childId << "}";
}

// The events raised since the mark, each checked to be about the window's client.
inline std::vector<Event> ClientEventsSince(HWND window, size_t mark) {
    const std::vector<fake::WinEventRecord> all = fake::WinEvents();
    std::vector<Event> events;
    for (size_t i = mark; i < all.size(); ++i) {
        EXPECT_EQ(all[i].window, window);
        EXPECT_EQ(all[i].objectId, OBJID_CLIENT);
        events.push_back({all[i].event, all[i].childId});
    }
    return events;
}

// WM_CHANGEUISTATE clearing UISF_HIDEFOCUS, as sent or as handed to the default handling.
inline bool IsFocusCueRequest(const fake::Call& call) {
    const std::string request =
        std::to_string(WM_CHANGEUISTATE) + " " + std::to_string(MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS)) + " 0";
    return (call.function == "SendMessageA" || call.function == "DefWindowProcA") && call.detail == request;
}

// A started program with its window painted once, its client area at
// CLIENT_ORIGIN on the screen, playing the tests' tone (220 Hz, -20.0 dB).
class StartedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcess();
        fake::AddSystemOleacc();
        InstallFakeMixer();
        fake::SetClientOrigin(CLIENT_ORIGIN);
        window = CreateMainWindowForTest();
        ASSERT_NE(window, nullptr);
        UseTestTone(&g_app);
        Send(window, WM_PAINT);
    }

    void TearDown() override {
        if (!destroyed) {
            Send(window, WM_DESTROY);
        }
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
        EXPECT_EQ(fake::LiveStrings(), 0) << "every text a client read was freed, and no other made";
    }

    // The layout (null: none) and selection a case starts from.
    void Show(const StripLayout* layout, int32_t selected) {
        g_app.link.stripCount.store(0);
        g_app.link.stripLabels = nullptr;
        if (layout != nullptr) {
            InstallLayout(&g_app, *layout);
        }
        g_app.link.selectedStrip.store(selected);
    }

    // The client object as a screen reader gets it: WM_GETOBJECT, then the object behind the answer.
    Accessible ClientObject() {
        const LRESULT answer = Send(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
        return Accessible(fake::TakeAccessible(answer));
    }

    HWND window = nullptr;
    bool destroyed = false;
};

}  // namespace shell_test
