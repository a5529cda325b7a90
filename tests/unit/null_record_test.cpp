// Every function that works on the state record and is handed none: -1 where
// it has a result, and nothing done, no system or library call. Test thread.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/client.h"
#include "panel/accessible.h"
#include "panel/panel.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

// As a float this pattern is a NaN, and a NaN is unequal even to itself. The samples are therefore
// compared as bits at the end, where a float comparison would fail on untouched buffers.
constexpr uint32_t GUARD_BITS = 0x7FC0BEEF;
constexpr int32_t SAMPLES = 16;

TEST(NullRecord, EachFunctionAnswersMinusOneWhereItHasAResultAndChangesNothing) {
    ResetProcess();
    InstallFakeMixer();
    ASSERT_EQ(BindRemoteLibrary(), 0);
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7400));
    HDC dc = GetDC(window);
    std::vector<float> left(SAMPLES, std::bit_cast<float>(GUARD_BITS));
    std::vector<float> right(SAMPLES, std::bit_cast<float>(GUARD_BITS));
    struct Case {
        const char* name;
        std::function<int()> call;
        bool hasResult;
    };
    const Case cases[] = {
        {"StartClient", [&] { return StartClient(nullptr, window); }, true},
        {"StopClient", [] { return StopClient(nullptr); }, true},
        {"OnCreate, which must not take it for a start", [&] { return static_cast<int>(OnCreate(nullptr, window)); },
         true},
        {"HitTestStrip", [] { return HitTestStrip(nullptr, 20, 20); }, true},
        {"PaintWindow",
         [&] {
             PaintWindow(nullptr, window, dc);
             return 0;
         },
         false},
        {"DrawStripRow",
         [&] {
             DrawStripRow(nullptr, dc);
             return 0;
         },
         false},
        {"OnLeftButtonDown",
         [&] {
             OnLeftButtonDown(nullptr, window, 20, 20);
             return 0;
         },
         false},
        {"SelectStrip", [&] { return SelectStrip(nullptr, window, 0); }, true},
        {"ResetStripSelection",
         [] {
             ResetStripSelection(nullptr);
             return 0;
         },
         false},
        {"OnKeyDown, for a strip key and for another",
         [&] { return static_cast<int>(OnKeyDown(nullptr, window, VK_RIGHT, 1) + OnKeyDown(nullptr, window, 'A', 1)); },
         false},
        {"OnGetObject", [&] { return static_cast<int>(OnGetObject(nullptr, window, 0, OBJID_CLIENT)); }, false},
        {"OnDpiChanged",
         [&] {
             const RECT suggested = {0, 0, 1200, 300};
             OnDpiChanged(nullptr, window, 144, &suggested);
             return 0;
         },
         false},
        {"RefreshPanelColors",
         [&] {
             RefreshPanelColors(nullptr, window);
             return 0;
         },
         false},
        {"OnEraseBackground, which erases nothing",
         [&] { return static_cast<int>(OnEraseBackground(nullptr, window, dc)); }, false},
        {"DisconnectAccessible",
         [] {
             DisconnectAccessible(nullptr);
             return 0;
         },
         false},
        {"OnCommand with the start command",
         [&] {
             OnCommand(nullptr, window, CommandParam(CMD_START_AUDIO), 0);
             return 0;
         },
         false},
        {"PollMixer",
         [&] {
             PollMixer(nullptr, window);
             return 0;
         },
         false},
        {"RenderTone",
         [&] {
             RenderTone(nullptr, left.data(), right.data(), SAMPLES);
             return 0;
         },
         false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const CallMark mark;
        const int result = each.call();
        if (each.hasResult) {
            EXPECT_EQ(result, -1);
        }
        EXPECT_EQ(mark.CallsSince().size(), 0u) << "no system or library call";
    }
    for (int32_t sample = 0; sample < SAMPLES; ++sample) {
        EXPECT_EQ(std::bit_cast<uint32_t>(left[sample]), GUARD_BITS) << "sample " << sample;
        EXPECT_EQ(std::bit_cast<uint32_t>(right[sample]), GUARD_BITS) << "sample " << sample;
    }
    ReleaseDC(window, dc);
    EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
}

}  // namespace
