// The panel at every display scale and in high contrast: the window's size, the
// font, the rectangles, the hit test, the change of scale, the system colours and
// the redraw when they change. Test thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "panel/display_scale.h"
#include "panel/panel.h"
#include "panel/panel_colors.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

HWND TestWindow() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7000));
}

// Rectangles are compared as text: RECT has no == of its own, and a failure then prints the four
// numbers. Four integers of up to 11 characters and five signs take 49 characters, so 64 bytes
// hold any rectangle of 32-bit coordinates.
std::string RectText(const RECT& rect) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", rect.left, rect.top, rect.right, rect.bottom);
    return text;
}

HINSTANCE TestInstance() {
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

// The panel at one scale: its client area, and what must come out of it, each
// length written out as Windows rounds it (MulDiv: half away from zero).
struct ScaleCase {
    int dpi;
    int windowWidth, windowHeight;
    LONG fontHeight;
    RECT client;
    RECT row;
    RECT status;
    // Each left edge is the row's left plus the slot number times an eighth of the row's width,
    // truncated. At 96 DPI 760 / 8 = 95 gives 10, 105, 200; at 144 DPI 1164 / 8 truncates to 145
    // and gives 15, 160, 305.
    LONG slotLefts[STRIP_SLOTS];
    // The slot width less a gap that equals the row's left margin: 95 - 10 = 85 at 96 DPI, 118 -
    // 13 = 105 at 120 and 191 - 20 = 171 at 192.
    LONG buttonWidth;  // right minus left of every slot
};

// The right edges and the status box's bottom depend on the client area, the other lengths on the
// scale alone. The status box ends 20 pixels of 96 DPI above the client's bottom: 161 - 20 = 141
// at 96, 201 - 25 = 176 at 120, 334 - 40 = 294 at 192. The row is 50 such pixels high, so at 120
// DPI it runs from 13 to 13 + 63 = 76.
const ScaleCase SCALES[] = {
    {96,
     800,
     200,
     24,
     {0, 0, 780, 161},
     {10, 10, 770, 60},
     {10, 90, 770, 141},
     {10, 105, 200, 295, 390, 485, 580, 675},
     85},
    // 12.5 rounds to 13, 62.5 to 63, 112.5 to 113; the slot width 949 / 8 truncates to 118.
    {120,
     1000,
     250,
     30,
     {0, 0, 975, 201},
     {13, 13, 962, 76},
     {13, 113, 962, 176},
     {13, 131, 249, 367, 485, 603, 721, 839},
     105},
    // The client area Wine gives the 1200 x 300 window at 144 DPI.
    {144,
     1200,
     300,
     36,
     {0, 0, 1194, 266},
     {15, 15, 1179, 90},
     {15, 135, 1179, 236},
     {15, 160, 305, 450, 595, 740, 885, 1030},
     130},
    {192,
     1600,
     400,
     48,
     {0, 0, 1568, 334},
     {20, 20, 1548, 120},
     {20, 180, 1548, 294},
     {20, 211, 402, 593, 784, 975, 1166, 1357},
     171},
};

class DisplayScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcess();
    }

    void TearDown() override {
        DeleteDrawingResources(&app);
        // The checks follow the deletion, so an object whose handle app lost on the way still
        // counts as live here, and a device context that was not given back counts as open.
        EXPECT_EQ(fake::LiveGdiObjects(), 0);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
        EXPECT_EQ(fake::OpenDeviceContexts(), 0);
    }

    void StartAt(int dpi) {
        // The old objects go while app still knows their handles; ResetAppState comes after. On
        // the first call of a test app is empty, and the deletion then has nothing to do.
        DeleteDrawingResources(&app);
        ResetAppState(&app);
        // The DPI has to be set before CreateDrawingResources, which makes the font and the
        // outlines for the window's scale. StartClient is not involved: the eight-strip layout is
        // installed directly.
        fake::SetWindowDpi(static_cast<UINT>(dpi));
        app.window.hwnd = TestWindow();
        InitTone(&app);
        CreateDrawingResources(&app);
        InstallLayout(&app, STRIP_LAYOUT_TYPE3);
    }

    void Paint() {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(TestWindow(), &paint);
        PaintWindow(&app, TestWindow(), dc);
        EndPaint(TestWindow(), &paint);
    }

    // The rectangles of the boxes the last paint drew, in order.
    std::vector<std::string> PaintedRects() {
        // The fake keeps a running list of drawings, so the count taken before the paint marks
        // where this paint's own records begin.
        const size_t before = fake::Drawings().size();
        Paint();
        const std::vector<fake::DrawRecord> all = fake::Drawings();
        std::vector<std::string> rects;
        for (size_t i = before; i < all.size(); ++i) {
            if (all[i].kind == fake::DrawKind::Rectangle) {
                rects.push_back(RectText(all[i].rect));
            }
        }
        return rects;
    }

    AppState app{};
};

// WinMain runs whole, from making the window to its return. The size must be settled before there
// is a window to ask for its DPI, which is why the screen's counts: 800 x 200 at 96 becomes 1000 x
// 250 at 120. The window's DPI is set to match for what is made afterwards.
TEST(DisplayScale, TheWindowIsMadeAtTheScreensScale) {
    for (const ScaleCase& each : SCALES) {
        SCOPED_TRACE(each.dpi);
        ResetProcess();
        InstallFakeMixer();
        fake::SetScreenDpi(each.dpi);
        fake::SetWindowDpi(static_cast<UINT>(each.dpi));
        EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOW), 0);
        const std::vector<fake::CreateWindowRecord> windows = fake::CreatedWindows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].width, each.windowWidth);
        EXPECT_EQ(windows[0].height, each.windowHeight);
        EXPECT_EQ(fake::OpenDeviceContexts(), 0);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }
}

TEST_F(DisplayScaleTest, FontRowStatusBoxAndSlotsFollowTheWindowsScale) {
    for (const ScaleCase& each : SCALES) {
        SCOPED_TRACE(each.dpi);
        StartAt(each.dpi);
        const fake::GdiObjectInfo* font = fake::GdiObject(app.view.labelFont);
        ASSERT_NE(font, nullptr);
        // memcmp covers the whole structure, so the fields left alone here and the bytes behind
        // "Arial" have to be zero in the panel's font as well. A positive lfHeight asks for a cell
        // height.
        LOGFONTA expected = {};
        expected.lfHeight = each.fontHeight;
        expected.lfWeight = 800;
        std::strcpy(expected.lfFaceName, "Arial");
        EXPECT_EQ(std::memcmp(&font->font, &expected, sizeof expected), 0) << "height " << font->font.lfHeight;

        fake::SetClientRect(each.client);
        std::vector<std::string> expectedRects;
        for (int slot = 0; slot < STRIP_SLOTS; ++slot) {
            const LONG left = each.slotLefts[slot];
            // Slot 1 at 96 DPI gives (105,10,190,60). The button ends short of the next slot by
            // the gap, so neighbours do not touch.
            const RECT button = {left, each.row.top, left + each.buttonWidth, each.row.bottom};
            expectedRects.push_back(RectText(button));
        }
        expectedRects.push_back(RectText(each.status));
        EXPECT_EQ(PaintedRects(), expectedRects);
        EXPECT_EQ(RectText(app.view.stripRowRect), RectText(each.row));
        EXPECT_EQ(RectText(app.view.statusRect), RectText(each.status));
        for (int slot = 0; slot < STRIP_SLOTS; ++slot) {
            EXPECT_EQ(RectText(StripButtonRect(&app, slot)), expectedRects[slot])
                << "the accessible location of " << slot;
        }
    }
}

// Inclusive bounds at every corner; one pixel beyond each edge is the gap, the
// margin, or the space above and below the row.
TEST_F(DisplayScaleTest, HitTestsMeetEachSlotsEdgesAtEveryScale) {
    for (const ScaleCase& each : SCALES) {
        SCOPED_TRACE(each.dpi);
        StartAt(each.dpi);
        fake::SetClientRect(each.client);
        // The hit test works on the rectangles that a paint stores, so without this one it would
        // have none for the new scale.
        Paint();
        for (int slot = 0; slot < STRIP_SLOTS; ++slot) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            const LONG left = each.slotLefts[slot];
            const LONG right = left + each.buttonWidth;
            const LONG top = each.row.top;
            const LONG bottom = each.row.bottom;
            // The middles keep one coordinate well inside, so a miss can only come from the other.
            // At 96 DPI slot 0 takes x from 10 to 95 and y from 10 to 60; x from 96 to 104 is the
            // gap, and 105 belongs to slot 1.
            const LONG middleX = (left + right) / 2;
            const LONG middleY = (top + bottom) / 2;
            const int id = STRIP_ID_BASE + slot;
            EXPECT_EQ(HitTestStrip(&app, left, top), id);
            EXPECT_EQ(HitTestStrip(&app, right, bottom), id);
            EXPECT_EQ(HitTestStrip(&app, left, bottom), id);
            EXPECT_EQ(HitTestStrip(&app, right, top), id);
            EXPECT_EQ(HitTestStrip(&app, left - 1, middleY), -1);
            EXPECT_EQ(HitTestStrip(&app, right + 1, middleY), -1);
            EXPECT_EQ(HitTestStrip(&app, middleX, top - 1), -1);
            EXPECT_EQ(HitTestStrip(&app, middleX, bottom + 1), -1);
        }
    }
}

TEST_F(DisplayScaleTest, TheDpiIsTheWindowsWhereWindowsTellsItElseTheScreens) {
    struct Case {
        const char* name;
        bool hasGetDpiForWindow;
        UINT windowDpi;
        int screenDpi;
        LONG fontHeight;
        std::vector<std::string> calls;
    };
    // The font height tells which DPI was used, since window and screen differ in each case: 144
    // gives 36, 120 gives 30 and 192 gives 48. A window DPI of 0 counts as no answer and falls
    // through to the screen's.
    const Case cases[] = {
        {"Windows 10 1607 and later: the window's own", true, 144, 96, 36, {"GetModuleHandleA", "GetDpiForWindow"}},
        {"an older Windows: the screen's", false, 0, 120, 30, {"GetModuleHandleA", "GetDeviceCaps"}},
        {"a window Windows does not know: the screen's",
         true,
         0,
         192,
         48,
         {"GetModuleHandleA", "GetDpiForWindow", "GetDeviceCaps"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The last case's objects are deleted before ResetProcess renews the fakes. The export is
        // removed after it, because the reset brings the export back: the third case calls it
        // again.
        DeleteDrawingResources(&app);
        ResetProcess();
        if (!each.hasGetDpiForWindow) {
            fake::RemoveUser32Export("GetDpiForWindow");
        }
        fake::SetScreenDpi(each.screenDpi);
        StartAt(static_cast<int>(each.windowDpi));
        EXPECT_EQ(fake::GdiObject(app.view.labelFont)->font.lfHeight, each.fontHeight);
        EXPECT_EQ(fake::CallNamesAmong({"GetModuleHandleA", "GetDpiForWindow", "GetDeviceCaps", "LoadLibraryA"}),
                  each.calls)
            << "user32 is looked up, never loaded";
    }
}

// The window moves to a screen of 150 %: the suggested rectangle, a font made
// for the new scale in place of the old, a redraw, and the rectangles, the hit
// test and the accessible locations of the new scale from the next paint on.
TEST_F(DisplayScaleTest, AChangeOfScaleTakesTheSuggestedRectangleAndMakesTheFontAgain) {
    ResetProcess();
    InstallFakeMixer("C:\\Mixer");
    fake::SetClientRect(SCALES[0].client);
    HWND window = CreateMainWindowForTest();
    ASSERT_NE(window, nullptr);
    Send(window, WM_PAINT);
    const HFONT oldFont = g_app.view.labelFont;
    const int liveBefore = fake::LiveGdiObjects();
    // x 240 lies in the third button of 96 DPI, from 200 to 285, so the answer is STRIP_ID_BASE +
    // 2.
    EXPECT_EQ(HitTestStrip(&g_app, 240, 35), 52);

    RECT suggested = {100, 50, 1300, 350};
    const CallMark mark;
    const size_t invalidationsBefore = fake::Invalidations().size();
    // WM_DPICHANGED carries the new DPI in both words of wParam and a pointer to the suggested
    // window rectangle in lParam. 144 is 150 % of 96. The rectangle's edges become a size by
    // subtraction: 1300 - 100 = 1200 and 350 - 50 = 300.
    EXPECT_EQ(Send(window, WM_DPICHANGED, (144u << 16) | 144u, reinterpret_cast<LPARAM>(&suggested)), 0);
    const std::vector<fake::WindowPositionRecord> positions = fake::WindowPositions();
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].window, window);
    EXPECT_EQ(positions[0].insertAfter, nullptr);
    EXPECT_EQ(positions[0].x, 100);
    EXPECT_EQ(positions[0].y, 50);
    EXPECT_EQ(positions[0].width, 1200);
    EXPECT_EQ(positions[0].height, 300);
    // The move must neither change the window's place in the stacking order nor activate it; with
    // SWP_NOZORDER the null insertAfter is ignored.
    EXPECT_EQ(positions[0].flags, static_cast<UINT>(SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_NE(g_app.view.labelFont, oldFont);
    EXPECT_TRUE(fake::GdiObject(oldFont)->deleted);
    EXPECT_EQ(fake::GdiObject(g_app.view.labelFont)->font.lfHeight, 36);
    EXPECT_EQ(fake::LiveGdiObjects(), liveBefore) << "one font in place of the other";
    const std::vector<fake::InvalidateRecord> invalidations = fake::Invalidations();
    ASSERT_EQ(invalidations.size(), invalidationsBefore + 1) << "the whole window redrawn, once";
    EXPECT_EQ(invalidations.back().window, window);
    EXPECT_TRUE(invalidations.back().wholeClientArea);
    EXPECT_TRUE(invalidations.back().erase);
    EXPECT_EQ(mark.Since({"DefWindowProcA"}), std::vector<std::string>{});

    // The client area is set by hand for the new size; the stored rectangles follow it only at the
    // WM_PAINT below.
    fake::SetClientRect(SCALES[2].client);
    Send(window, WM_PAINT);
    EXPECT_EQ(RectText(g_app.view.stripRowRect), RectText(SCALES[2].row));
    EXPECT_EQ(RectText(g_app.view.statusRect), RectText(SCALES[2].status));
    EXPECT_EQ(RectText(StripButtonRect(&g_app, 1)), "(160,15,290,90)");
    // With the rectangles of 96 DPI this click would select nothing: the row ends at y 60, and x
    // 225 would lie over the third button. At 144 DPI the second button spans x 160 to 290 and y
    // 15 to 90.
    Click(window, 225, 80);  // below the row of 100 %, inside the second button of 150 %
    EXPECT_EQ(g_app.link.selectedStrip.load(), 1);

    RECT back = {100, 50, 900, 250};
    Send(window, WM_DPICHANGED, (96u << 16) | 96u, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(fake::GdiObject(g_app.view.labelFont)->font.lfHeight, 24);
    fake::SetClientRect(SCALES[0].client);
    Send(window, WM_PAINT);
    EXPECT_EQ(RectText(g_app.view.stripRowRect), RectText(SCALES[0].row));

    Send(window, WM_DESTROY);
    EXPECT_EQ(fake::LiveGdiObjects(), 0);
    EXPECT_EQ(fake::OpenDeviceContexts(), 0);
    EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
}

// --- high contrast

// A theme in which every system colour the panel may use is a colour of its own.
const COLORREF SYSTEM_WINDOW = RGB(1, 2, 3);
const COLORREF SYSTEM_WINDOW_TEXT = RGB(250, 250, 251);
const COLORREF SYSTEM_BUTTON = RGB(4, 5, 6);
const COLORREF SYSTEM_BUTTON_TEXT = RGB(252, 253, 254);
const COLORREF SYSTEM_HIGHLIGHT = RGB(26, 235, 255);
const COLORREF SYSTEM_HIGHLIGHT_TEXT = RGB(7, 8, 9);
const COLORREF SYSTEM_GRAY_TEXT = RGB(128, 129, 130);

// This sets the colours only; whether high contrast is on is set apart. With it off the panel has
// to ignore them, and because they differ from one another a mix-up shows by name.
void SetContrastTheme() {
    fake::SetSysColor(COLOR_WINDOW, SYSTEM_WINDOW);
    fake::SetSysColor(COLOR_WINDOWTEXT, SYSTEM_WINDOW_TEXT);
    fake::SetSysColor(COLOR_BTNFACE, SYSTEM_BUTTON);
    fake::SetSysColor(COLOR_BTNTEXT, SYSTEM_BUTTON_TEXT);
    fake::SetSysColor(COLOR_HIGHLIGHT, SYSTEM_HIGHLIGHT);
    fake::SetSysColor(COLOR_HIGHLIGHTTEXT, SYSTEM_HIGHLIGHT_TEXT);
    fake::SetSysColor(COLOR_GRAYTEXT, SYSTEM_GRAY_TEXT);
}

std::string ColorName(COLORREF color) {
    struct Named {
        COLORREF color;
        const char* name;
    };
    // The first match wins, with the panel's own colours ahead of the system's, so a name is
    // telling only while the colours differ. A colour outside the table comes back as its numbers,
    // which a failed comparison then prints.
    const Named names[] = {
        {OWN_PALETTE.frame, "frame"},
        {OWN_PALETTE.strip, "strip"},
        {OWN_PALETTE.selected, "selected"},
        {OWN_PALETTE.labelText, "black"},
        {OWN_PALETTE.statusText, "grey"},
        {SYSTEM_WINDOW, "window"},
        {SYSTEM_WINDOW_TEXT, "window-text"},
        {SYSTEM_BUTTON, "button"},
        {SYSTEM_BUTTON_TEXT, "button-text"},
        {SYSTEM_HIGHLIGHT, "highlight"},
        {SYSTEM_HIGHLIGHT_TEXT, "highlight-text"},
        {SYSTEM_GRAY_TEXT, "gray-text"},
    };
    for (const Named& each : names) {
        if (each.color == color) {
            return each.name;
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

// Each box of a paint as "fill/outline text-colour", and the background's erase.
struct Look {
    std::vector<std::string> boxes;
    std::string background;
    LRESULT eraseAnswer;
};

Look LookOfWindow(HWND window) {
    const size_t before = fake::Drawings().size();
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    Look look;
    // WM_ERASEBKGND takes the device context in wParam. It is sent between BeginPaint and
    // EndPaint, where dc is valid, and ahead of the boxes, as the fill would otherwise cover them.
    look.eraseAnswer = Send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
    PaintWindow(&g_app, window, dc);
    EndPaint(window, &paint);
    const std::vector<fake::DrawRecord> all = fake::Drawings();
    look.background = "default";
    for (size_t i = before; i < all.size(); ++i) {
        const fake::DrawRecord& drawing = all[i];
        if (drawing.kind == fake::DrawKind::Fill) {
            look.background = ColorName(fake::ColorOf(drawing.brush)) + " " + RectText(drawing.rect);
        } else if (drawing.kind == fake::DrawKind::Text) {
            // A box is counted at its text: that record also carries the brush and the pen the box
            // was drawn with. Empty slots get a text record too, so they are in the list.
            look.boxes.push_back(ColorName(fake::ColorOf(drawing.brush)) + "/" + ColorName(fake::ColorOf(drawing.pen)) +
                                 " " + ColorName(drawing.textColor));
        }
    }
    return look;
}

class HighContrastTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcess();
        InstallFakeMixer("C:\\Mixer");
        SetContrastTheme();
        fake::SetClientRect(SCALES[0].client);
    }

    // Start is apart from SetUp because a case must choose its flags and colours first: the tools
    // take their colours when the window is made.
    void Start() {
        window = CreateMainWindowForTest();
        ASSERT_NE(window, nullptr);
    }

    // A new process on the machine of SetUp, before the case's own settings and Start.
    void StartAgain() {
        // The old window is destroyed before the fakes are reset, so its objects are released
        // while the fakes still know them. The null keeps TearDown from sending to a destroyed
        // window if no Start follows.
        if (window != nullptr) {
            Send(window, WM_DESTROY);
            window = nullptr;
        }
        SetUp();
    }

    void TearDown() override {
        if (window != nullptr) {
            Send(window, WM_DESTROY);
        }
        EXPECT_EQ(fake::LiveGdiObjects(), 0);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
        EXPECT_EQ(fake::OpenDeviceContexts(), 0);
    }

    HWND window = nullptr;
};

// Five strips of type 2, the second selected: each box's fill, outline and text
// colour, then the status box; and what the background is erased with.
TEST_F(HighContrastTest, TheSystemColoursWhileHighContrastIsOnThePanelsOwnOtherwise) {
    struct Case {
        const char* name;
        bool highContrast;
        bool mixer;
        std::vector<std::string> boxes;
        std::string background;
        LRESULT eraseAnswer;
    };
    const std::string own = "strip/frame black";
    const std::string ownEmpty = "frame/frame black";
    const std::string system = "button/button-text button-text";
    const std::string systemEmpty = "window/gray-text button-text";
    // With a mixer a paint has nine boxes: five strips, three empty slots to make up eight, and
    // the status box. Without one it has two, the banner and the status box. An erase answer of 1
    // tells Windows that the panel filled the background itself; DefaultAnswer stands for a
    // message passed on.
    const Case cases[] = {
        {"off: the panel's own colours",
         false,
         true,
         {own, "selected/frame black", own, own, own, ownEmpty, ownEmpty, ownEmpty, "frame/frame grey"},
         "default",
         fake::DefaultAnswer(WM_ERASEBKGND)},
        {"on: buttons, the playing strip, the empty slots, the status line and the background in the user's colours",
         true,
         true,
         {system, "highlight/button-text highlight-text", system, system, system, systemEmpty, systemEmpty, systemEmpty,
          "window/window-text window-text"},
         "window (0,0,780,161)",
         1},
        {"on, no mixer: the banner as a button",
         true,
         false,
         {system, "window/window-text window-text"},
         "window (0,0,780,161)",
         1},
        {"off, no mixer: the banner in teal",
         false,
         false,
         {own, "frame/frame grey"},
         "default",
         fake::DefaultAnswer(WM_ERASEBKGND)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        if (window != nullptr) {
            Send(window, WM_DESTROY);
        }
        ResetProcess();
        InstallFakeMixer("C:\\Mixer");
        SetContrastTheme();
        fake::SetClientRect(SCALES[0].client);
        fake::SetHighContrast(each.highContrast);
        Start();
        if (!each.mixer) {
            // The paint takes a strip count of zero for no mixer, so the banner appears without
            // arranging another library. Strip 1 is selected in this case too, yet the banner
            // keeps the ordinary strip colours.
            g_app.link.stripCount.store(0);
        }
        g_app.link.selectedStrip.store(1);
        const Look look = LookOfWindow(window);
        EXPECT_EQ(look.boxes, each.boxes);
        EXPECT_EQ(look.background, each.background);
        EXPECT_EQ(look.eraseAnswer, each.eraseAnswer);
    }
}

// The user switches high contrast on and off, or changes a colour of the theme:
// the tools are made again in the colours of now and the whole window redrawn.
TEST_F(HighContrastTest, ASettingOrColourChangeRedrawsInTheColoursOfNow) {
    Start();
    g_app.link.selectedStrip.store(1);
    // The cases run in order on one window, each from the state the last one left: the second
    // changes a colour while high contrast is already on, and the third has to lead back from the
    // system's colours to the panel's own.
    struct Case {
        const char* name;
        UINT message;
        bool highContrast;
        COLORREF highlight;
        std::string selectedBox;
    };
    const Case cases[] = {
        {"high contrast switched on", WM_SETTINGCHANGE, true, SYSTEM_HIGHLIGHT, "highlight/button-text highlight-text"},
        {"a colour of the theme changed", WM_SYSCOLORCHANGE, true, SYSTEM_WINDOW_TEXT,
         "window-text/button-text highlight-text"},
        {"high contrast switched off", WM_SETTINGCHANGE, false, SYSTEM_HIGHLIGHT, "selected/frame black"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        fake::SetHighContrast(each.highContrast);
        // In the second case COLOR_HIGHLIGHT is given the window text's value, so ColorName
        // reports the fill as window-text although the panel still asks for the highlight.
        fake::SetSysColor(COLOR_HIGHLIGHT, each.highlight);
        // The handles are copied before the message replaces them in g_app. The fake keeps the
        // record of a deleted object, which lets the test ask about it afterwards.
        const ColorTool oldSelected = g_app.view.selectedTool;
        const int liveBefore = fake::LiveGdiObjects();
        const size_t invalidationsBefore = fake::Invalidations().size();
        EXPECT_EQ(Send(window, each.message), 0);
        EXPECT_TRUE(fake::GdiObject(oldSelected.brush)->deleted);
        EXPECT_TRUE(fake::GdiObject(oldSelected.pen)->deleted);
        EXPECT_EQ(fake::LiveGdiObjects(), liveBefore);
        const std::vector<fake::InvalidateRecord> invalidations = fake::Invalidations();
        ASSERT_EQ(invalidations.size(), invalidationsBefore + 1);
        EXPECT_TRUE(invalidations.back().wholeClientArea);
        // The erase is required because the background around the boxes changes colour too;
        // painting the boxes alone would leave the old one between them.
        EXPECT_TRUE(invalidations.back().erase);
        const Look look = LookOfWindow(window);
        ASSERT_GT(look.boxes.size(), 1u);
        EXPECT_EQ(look.boxes[1], each.selectedBox);
    }
}

// The outlines are as wide as one pixel at 96 DPI makes at the window's scale
// (MulDiv rounding: 1.25 is 1, 1.5 is 2), drawn inside their boxes; a change
// of scale makes them again for the new one, in place of the old.
TEST_F(DisplayScaleTest, TheOutlinesWidenWithTheScale) {
    struct Case {
        int dpi;
        int width;
    };
    const Case cases[] = {{96, 1}, {120, 1}, {144, 2}, {192, 2}, {288, 3}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.dpi);
        StartAt(each.dpi);
        const size_t before = fake::Drawings().size();
        Paint();
        const std::vector<fake::DrawRecord> all = fake::Drawings();
        int boxes = 0;
        for (size_t i = before; i < all.size(); ++i) {
            if (all[i].kind != fake::DrawKind::Rectangle) {
                continue;
            }
            ++boxes;
            const fake::GdiObjectInfo* pen = fake::GdiObject(all[i].pen);
            ASSERT_NE(pen, nullptr);
            ASSERT_EQ(pen->kind, fake::GdiKind::Pen);
            EXPECT_EQ(pen->width, each.width) << "box " << boxes;
            // An inside-frame pen keeps a width of 2 or 3 within the rectangle, where a plain
            // solid pen would be centred on the edge and reach into the gap.
            EXPECT_EQ(pen->style, PS_INSIDEFRAME) << "box " << boxes;
        }
        // Eight buttons and the status box. Without this count a paint that drew nothing would
        // pass, as the checks above run once per rectangle.
        EXPECT_EQ(boxes, STRIP_SLOTS + 1);
    }
}

TEST(DisplayScale, AChangeOfScaleMakesTheOutlinesAgainForIt) {
    ResetProcess();
    InstallFakeMixer("C:\\Mixer");
    HWND window = CreateMainWindowForTest();
    ASSERT_NE(window, nullptr);
    const OutlinePens old = g_app.view.outlines;
    const int liveBefore = fake::LiveGdiObjects();
    RECT suggested = {100, 50, 1300, 350};
    Send(window, WM_DPICHANGED, (144u << 16) | 144u, reinterpret_cast<LPARAM>(&suggested));
    for (HPEN pen : {old.strip, old.status, old.empty}) {
        EXPECT_TRUE(fake::GdiObject(pen)->deleted);
    }
    for (HPEN pen : {g_app.view.outlines.strip, g_app.view.outlines.status, g_app.view.outlines.empty}) {
        ASSERT_NE(fake::GdiObject(pen), nullptr);
        EXPECT_FALSE(fake::GdiObject(pen)->deleted);
        EXPECT_EQ(fake::GdiObject(pen)->width, 2);
    }
    EXPECT_EQ(fake::LiveGdiObjects(), liveBefore) << "new pens and font in place of the old";
    Send(window, WM_DESTROY);
    EXPECT_EQ(fake::LiveGdiObjects(), 0);
    EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
}

// Windows sets HCF_AVAILABLE and the hot key's flags whether a theme is on or
// not; only HCF_HIGHCONTRASTON says it is on. Taken for on, any other flag
// would give every user the system's colours.
TEST_F(HighContrastTest, OnlyTheOnFlagSwitchesToTheSystemsColours) {
    // HCF_HIGHCONTRASTON is left out on purpose: code that took any non-zero value, or
    // HCF_AVAILABLE, for on would fail the cases built from these flags.
    constexpr DWORD OTHERS = HCF_AVAILABLE | HCF_HOTKEYACTIVE | HCF_CONFIRMHOTKEY | HCF_HOTKEYSOUND | HCF_INDICATOR |
                             HCF_HOTKEYAVAILABLE | HCF_LOGONDESKTOP | HCF_DEFAULTDESKTOP | HCF_OPTION_NOTHEMECHANGE;
    struct Case {
        const char* name;
        DWORD flags;
        bool on;
    };
    const Case cases[] = {
        {"no flag", 0, false},
        {"available, as a Windows without the theme answers", HCF_AVAILABLE, false},
        {"the usual flags of a Windows without the theme",
         HCF_AVAILABLE | HCF_HOTKEYACTIVE | HCF_CONFIRMHOTKEY | HCF_HOTKEYSOUND | HCF_INDICATOR | HCF_HOTKEYAVAILABLE,
         false},
        {"every documented flag but on", OTHERS, false},
        {"the logon desktop's", HCF_LOGONDESKTOP | HCF_DEFAULTDESKTOP, false},
        {"on alone", HCF_HIGHCONTRASTON, true},
        {"on with available", HCF_HIGHCONTRASTON | HCF_AVAILABLE, true},
        {"on with every documented flag", HCF_HIGHCONTRASTON | OTHERS, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        StartAgain();
        fake::SetHighContrastFlags(each.flags);
        EXPECT_EQ(IsHighContrastOn(), each.on);
        Start();
        g_app.link.selectedStrip.store(1);
        const Look look = LookOfWindow(window);
        ASSERT_GT(look.boxes.size(), 1u);
        EXPECT_EQ(look.boxes[0], each.on ? "button/button-text button-text" : "strip/frame black");
        EXPECT_EQ(look.eraseAnswer, each.on ? 1 : fake::DefaultAnswer(WM_ERASEBKGND));
    }
}

// The system colours of a contrast theme, as Windows' own themes set them.
struct ContrastTheme {
    const char* name;
    COLORREF window, windowText, buttonFace, buttonText, grayText, highlight, highlightText;
};

// High Contrast Black and White of Windows 10, Desert and Dusk of Windows 11:
// in each the buttons' background is the window's.
const ContrastTheme CONTRAST_THEMES[] = {
    {"High Contrast Black", RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF),
     RGB(0x3F, 0xF2, 0x3F), RGB(0x1A, 0xEB, 0xFF), RGB(0x00, 0x00, 0x00)},
    {"High Contrast White", RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0x00, 0x00),
     RGB(0x60, 0x00, 0x00), RGB(0x37, 0x00, 0x6E), RGB(0xFF, 0xFF, 0xFF)},
    {"Desert", RGB(0xFF, 0xFA, 0xEF), RGB(0x3D, 0x3D, 0x3D), RGB(0xFF, 0xFA, 0xEF), RGB(0x20, 0x20, 0x20),
     RGB(0x67, 0x67, 0x67), RGB(0x90, 0x39, 0x09), RGB(0xFF, 0xF5, 0xE3)},
    {"Dusk", RGB(0x2D, 0x32, 0x36), RGB(0xFF, 0xFF, 0xFF), RGB(0x2D, 0x32, 0x36), RGB(0xB6, 0xF6, 0xF0),
     RGB(0xA6, 0xA6, 0xA6), RGB(0xA1, 0xBF, 0xDE), RGB(0x21, 0x2D, 0x3B)},
};

// RRGGBB, in the order the themes above are written. Printing the COLORREF as one number would
// turn it round, as it keeps red in the lowest byte. Six digits and the zero need 7 of the 8
// bytes.
std::string HexColor(COLORREF color) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

// One box of a paint: its fill, its outline and its text's colour.
struct PaintedBox {
    COLORREF fill, outline, text;
};

std::vector<PaintedBox> PaintedBoxes(HWND window) {
    const size_t before = fake::Drawings().size();
    // The paint goes through the window procedure here, where LookOfWindow calls PaintWindow
    // itself. Boxes are again taken at their text records, in the order drawn.
    Send(window, WM_PAINT);
    const std::vector<fake::DrawRecord> all = fake::Drawings();
    std::vector<PaintedBox> boxes;
    for (size_t i = before; i < all.size(); ++i) {
        if (all[i].kind == fake::DrawKind::Text) {
            boxes.push_back({fake::ColorOf(all[i].brush), fake::ColorOf(all[i].pen), all[i].textColor});
        }
    }
    return boxes;
}

std::string BoxText(const PaintedBox& box) {
    return HexColor(box.fill) + "/" + HexColor(box.outline) + " " + HexColor(box.text);
}

// In each theme every box has an edge that can be seen on the window's
// background and on its own fill, in the colour paired with what it encloses:
// the buttons' text colour around the strips and the banner, the window's text
// colour around the status box, the disabled text's around an empty slot.
TEST_F(HighContrastTest, EveryBoxHasAnEdgeInEachContrastTheme) {
    for (const ContrastTheme& theme : CONTRAST_THEMES) {
        SCOPED_TRACE(theme.name);
        StartAgain();
        // These replace the colours StartAgain has just set, and they must be in place before
        // Start, when the tools are made.
        fake::SetSysColor(COLOR_WINDOW, theme.window);
        fake::SetSysColor(COLOR_WINDOWTEXT, theme.windowText);
        fake::SetSysColor(COLOR_BTNFACE, theme.buttonFace);
        fake::SetSysColor(COLOR_BTNTEXT, theme.buttonText);
        fake::SetSysColor(COLOR_GRAYTEXT, theme.grayText);
        fake::SetSysColor(COLOR_HIGHLIGHT, theme.highlight);
        fake::SetSysColor(COLOR_HIGHLIGHTTEXT, theme.highlightText);
        fake::SetHighContrast(true);
        Start();
        g_app.link.selectedStrip.store(1);
        const std::string strip = BoxText({theme.buttonFace, theme.buttonText, theme.buttonText});
        const std::string selected = BoxText({theme.highlight, theme.buttonText, theme.highlightText});
        const std::string empty = BoxText({theme.window, theme.grayText, theme.buttonText});
        const std::string status = BoxText({theme.window, theme.windowText, theme.windowText});
        // The order matters: the banner's round sets the strip count to 0 on the same window, and
        // nothing puts it back.
        for (const bool mixer : {true, false}) {
            SCOPED_TRACE(mixer ? "five strips, the second playing" : "the banner");
            if (!mixer) {
                g_app.link.stripCount.store(0);
            }
            const std::vector<PaintedBox> boxes = PaintedBoxes(window);
            std::vector<std::string> described;
            for (const PaintedBox& box : boxes) {
                described.push_back(BoxText(box));
                // The button face equals the window's colour in these themes, so a strip's fill
                // cannot be told from the background and only the outline shows it: in High
                // Contrast Black a strip is 000000/FFFFFF FFFFFF. This check is against the
                // surroundings; the next one adds something for the selected strip, whose
                // highlight fill differs from the window's colour.
                EXPECT_NE(box.outline, theme.window) << BoxText(box) << ": an edge on the window's background";
                EXPECT_NE(box.outline, box.fill) << BoxText(box) << ": an edge on the box's own fill";
            }
            const std::vector<std::string> expected =
                mixer ? std::vector<std::string>{strip, selected, strip, strip, strip, empty, empty, empty, status}
                      : std::vector<std::string>{strip, status};
            EXPECT_EQ(described, expected);
        }
    }
}

}  // namespace
