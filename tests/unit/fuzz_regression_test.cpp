// Inputs the fuzz targets found to break the program, kept as plain tests so
// that every preset runs them. Test thread.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "audio/tone.h"
#include "fake_win32_control.h"
#include "panel/panel.h"
#include "panel/strip_layout.h"
#include "shell_test_support.h"

namespace {

HWND const WINDOW = reinterpret_cast<HWND>(0x5150);

class ExtremeClientRectTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test::ResetProcess();
        InitTone(&g_app);
        CreateDrawingResources(&g_app);
        shell_test::InstallLayout(&g_app, STRIP_LAYOUT_TYPE3);
    }

    void TearDown() override {
        DeleteDrawingResources(&g_app);
        EXPECT_TRUE(fake::Violations().empty());
    }

    static void Paint(RECT client) {
        fake::SetClientRect(client);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(WINDOW, &paint);
        PaintWindow(&g_app, WINDOW, dc);
        EndPaint(WINDOW, &paint);
    }
};

void ExpectRect(const RECT& actual, const RECT& expected, const std::string& what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

// A client rectangle at the ends of the 32-bit range once overflowed the
// margins (left + 10) and the row width (right - left): undefined behaviour,
// and in practice a row that wrapped to the other end of the range.
TEST_F(ExtremeClientRectTest, RowAndStatusBoxStopAtTheEndsOfTheRangeInsteadOfWrapping) {
    struct Case {
        const char* name;
        RECT client;
        RECT row;
        RECT status;
    };
    const Case cases[] = {
        {"left near the top of the range",
         {INT_MAX - 5, 0, INT_MAX, 100},
         {INT_MAX, 10, INT_MAX - 10, 60},
         {INT_MAX, 90, INT_MAX - 10, 80}},
        {"right and bottom at the bottom of the range",
         {0, 0, INT_MIN, INT_MIN},
         {10, 10, INT_MIN, 60},
         {10, 90, INT_MIN, INT_MIN}},
        {"top near the top of the range",
         {0, INT_MAX - 30, 780, INT_MAX},
         {10, INT_MAX - 20, 770, INT_MAX},
         {10, INT_MAX, 770, INT_MAX - 20}},
        {"the whole range",
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
         {INT_MIN + 10, INT_MIN + 10, INT_MAX - 10, INT_MIN + 60},
         {INT_MIN + 10, INT_MIN + 90, INT_MAX - 10, INT_MAX - 20}},
    };
    for (const Case& each : cases) {
        Paint(each.client);
        ExpectRect(g_app.view.stripRowRect, each.row, std::string(each.name) + ": row");
        ExpectRect(g_app.view.statusRect, each.status, std::string(each.name) + ": status box");
    }
}

// Over the whole range the row is 4294967275 pixels wide: slots of 536870909
// pixels, wider than any 32-bit difference of the old arithmetic could give.
TEST_F(ExtremeClientRectTest, SlotsOfARowAsWideAsTheRangeAreHitAndDrawnWhereTheyLie) {
    Paint({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    const LONG top = INT_MIN + 10;
    const LONG bottom = INT_MIN + 60;
    const LONG slot7Left = INT_MIN + 10 + 7 * 536870909LL;
    const LONG slot7Right = slot7Left + 536870909 - 10;

    std::vector<RECT> slots;
    for (const fake::DrawRecord& drawn : fake::Drawings()) {
        if (drawn.kind == fake::DrawKind::Rectangle) {
            slots.push_back(drawn.rect);
        }
    }
    ASSERT_EQ(slots.size(), 9u);  // eight slots, then the status box
    ExpectRect(slots[0], {top, top, INT_MIN + 10 + 536870909 - 10, bottom}, "slot 0");
    ExpectRect(slots[7], {slot7Left, top, slot7Right, bottom}, "slot 7");

    EXPECT_EQ(HitTestStrip(&g_app, INT_MIN + 10, top), 50);
    EXPECT_EQ(HitTestStrip(&g_app, slot7Right, bottom), 57);
    EXPECT_EQ(HitTestStrip(&g_app, slot7Right + 1, bottom), -1);
    EXPECT_EQ(HitTestStrip(&g_app, INT_MAX, top), -1);

    OnLeftButtonDown(&g_app, WINDOW, slot7Left, top);
    EXPECT_EQ(g_app.link.selectedStrip.load(), 7);
}

}  // namespace
