// The panel: drawing resources, the boxes of each paint, the status text, the
// hit test, the choice of strip by click and by key, and the focus rectangle.
// Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "panel/color_tool.h"
#include "panel/panel.h"
#include "panel/panel_colors.h"
#include "panel_geometry.h"
#include "started_window_support.h"
#include "tone_reference.h"

namespace {

using namespace shell_test;

// The panel's own colours, by the names the expectations give them.
const COLORREF FRAME = OWN_PALETTE.frame;
const COLORREF STRIP = OWN_PALETTE.strip;
const COLORREF SELECTED = OWN_PALETTE.selected;
const COLORREF BLACK = OWN_PALETTE.labelText;
const COLORREF GREY = OWN_PALETTE.statusText;
const char BANNER[] = "Ondalux Audio Component is not running... Launch Ondalux";
const UINT BOX_TEXT_FORMAT = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
const float SILENT_THRESHOLD = std::bit_cast<float>(uint32_t{0x3727C5AC});  // below it the level reads -100 dB

// The handle is a plain non-null number with no window behind it; the drawing calls are answered
// by the fake.
HWND TestWindow() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7000));
}

std::string ColorName(COLORREF color) {
    if (color == FRAME)
        return "frame";
    if (color == STRIP)
        return "strip";
    if (color == SELECTED)
        return "selected";
    if (color == BLACK)
        return "black";
    if (color == GREY)
        return "grey";
    // A colour outside the five is spelled out, so a failed comparison shows which colour was
    // really used.
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

std::string RectText(const RECT& rect) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", rect.left, rect.top, rect.right, rect.bottom);
    return text;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Every box is a Rectangle followed by its text in the same rectangle, with the
// same pen and brush, in the label font, on a transparent background, centred on
// one line. Those rules are checked here; what differs between boxes is returned
// as "rect fill/outline 'text' textColour".
std::vector<std::string> Boxes(const std::vector<fake::DrawRecord>& drawings, HFONT labelFont) {
    std::vector<std::string> boxes;
    // Drawings are taken in pairs, shape at i and text at i + 1. One missing or extra record would
    // shift all later pairs, which the two kind checks then report.
    for (size_t i = 0; i < drawings.size(); i += 2) {
        const fake::DrawRecord& shape = drawings[i];
        EXPECT_EQ(shape.kind, fake::DrawKind::Rectangle) << "drawing " << i;
        // An odd number of records leaves a last shape without a partner. Stopping here keeps
        // drawings[i + 1] within the vector.
        if (i + 1 >= drawings.size()) {
            ADD_FAILURE() << "box " << RectText(shape.rect) << " has no text";
            break;
        }
        const fake::DrawRecord& text = drawings[i + 1];
        EXPECT_EQ(text.kind, fake::DrawKind::Text) << "drawing " << i + 1;
        EXPECT_TRUE(SameRect(shape.rect, text.rect)) << RectText(shape.rect) << " vs " << RectText(text.rect);
        EXPECT_EQ(shape.pen, text.pen);
        EXPECT_EQ(shape.brush, text.brush);
        EXPECT_EQ(text.font, labelFont);
        EXPECT_EQ(text.backgroundMode, TRANSPARENT);
        EXPECT_EQ(text.format, BOX_TEXT_FORMAT);
        boxes.push_back(RectText(shape.rect) + " " + ColorName(fake::ColorOf(shape.brush)) + "/" +
                        ColorName(fake::ColorOf(shape.pen)) + " '" + text.text + "' " + ColorName(text.textColor));
    }
    return boxes;
}

// A slot of the row as Boxes() gives it.
std::string SlotBox(const PanelGeometry& geometry, int slot, const std::string& fill, const std::string& text) {
    return RectText(geometry.slots[slot]) + " " + fill + "/frame '" + text + "' black";
}

// The eight slots' fills and texts; an empty slot is {"frame", ""}.
using RowFills = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> RowBoxes(const PanelGeometry& geometry, const RowFills& fills) {
    std::vector<std::string> boxes;
    for (int slot = 0; slot < STRIP_SLOTS; ++slot) {
        boxes.push_back(SlotBox(geometry, slot, fills[slot].first, fills[slot].second));
    }
    return boxes;
}

// The status box of the fixture's tone, 220 Hz at a gain of 0.1.
const std::string STATUS_BOX_96 = "(10,90,770,141) frame/frame 'Play Stereo Sinus 220.0 Hz / -20.0 dB' grey";
const std::string STATUS_BOX_144 = "(15,135,1179,236) frame/frame 'Play Stereo Sinus 220.0 Hz / -20.0 dB' grey";

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcess();
        fake::SetClientRect(CLIENT_780);
        InitTone(&app);
        UseTestTone(&app);
        CreateDrawingResources(&app);
    }

    // The drawing resources made again for a window at this scale, and its client area.
    void ScaleTo(int dpi, const PanelGeometry& geometry) {
        DeleteDrawingResources(&app);
        fake::SetWindowDpi(static_cast<UINT>(dpi));
        app.window.hwnd = TestWindow();
        CreateDrawingResources(&app);
        fake::SetClientRect(geometry.client);
    }

    void TearDown() override {
        // Deletion precedes the checks so that an object deleted while still selected shows up
        // among the violations. Tests that already deleted the resources may still end here,
        // because a second deletion does nothing.
        DeleteDrawingResources(&app);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
        EXPECT_EQ(fake::OpenDeviceContexts(), 0);
    }

    void Paint() {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(TestWindow(), &paint);
        PaintWindow(&app, TestWindow(), dc);
        EndPaint(TestWindow(), &paint);
    }

    std::vector<std::string> PaintedBoxes() {
        const size_t before = fake::Drawings().size();
        Paint();
        const std::vector<fake::DrawRecord> all = fake::Drawings();
        return Boxes({all.begin() + static_cast<std::ptrdiff_t>(before), all.end()}, app.view.labelFont);
    }

    AppState app{};
};

TEST_F(PanelTest, DrawingResourcesAreTheLabelFontAndThreeSolidTools) {
    const fake::GdiObjectInfo* font = fake::GdiObject(app.view.labelFont);
    ASSERT_NE(font, nullptr);
    LOGFONTA expected = {};
    expected.lfHeight = 24;
    expected.lfWeight = 800;
    std::strcpy(expected.lfFaceName, "Arial");
    EXPECT_EQ(std::memcmp(&font->font, &expected, sizeof expected), 0) << "every other member must be 0";

    struct Tool {
        const char* name;
        const ColorTool& tool;
        COLORREF color;
    };
    for (const Tool& each : {Tool{"frame", app.view.frameTool, FRAME}, Tool{"strip", app.view.stripTool, STRIP},
                             Tool{"selected", app.view.selectedTool, SELECTED}}) {
        SCOPED_TRACE(each.name);
        const fake::GdiObjectInfo* pen = fake::GdiObject(each.tool.pen);
        const fake::GdiObjectInfo* brush = fake::GdiObject(each.tool.brush);
        ASSERT_NE(pen, nullptr);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(pen->kind, fake::GdiKind::Pen);
        EXPECT_EQ(pen->style, PS_SOLID);
        EXPECT_EQ(pen->width, 0);
        EXPECT_EQ(pen->color, each.color);
        EXPECT_EQ(brush->kind, fake::GdiKind::Brush);
        EXPECT_EQ(brush->style, BS_SOLID);
        EXPECT_EQ(brush->color, each.color);
    }
    // The outlines' pens, one pixel wide at 96 DPI, each drawn inside its box.
    for (HPEN outline : {app.view.outlines.strip, app.view.outlines.status, app.view.outlines.empty}) {
        const fake::GdiObjectInfo* pen = fake::GdiObject(outline);
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->kind, fake::GdiKind::Pen);
        EXPECT_EQ(pen->style, PS_INSIDEFRAME);
        EXPECT_EQ(pen->width, 1);
        EXPECT_EQ(pen->color, FRAME);
    }
    EXPECT_EQ(fake::CallNamesAmong({"CreateFontIndirectA", "CreatePen", "CreateBrushIndirect"}),
              (std::vector<std::string>{"CreateFontIndirectA", "CreatePen", "CreateBrushIndirect", "CreatePen",
                                        "CreateBrushIndirect", "CreatePen", "CreateBrushIndirect", "CreatePen",
                                        "CreatePen", "CreatePen"}));
    EXPECT_EQ(fake::LiveGdiObjects(), 10);
}

TEST_F(PanelTest, DeletionReleasesEverythingAndNullsTheHandlesSoASecondDeletionDoesNothing) {
    EXPECT_EQ(DeleteDrawingResources(&app), 0);
    EXPECT_EQ(fake::LiveGdiObjects(), 0);
    EXPECT_EQ(app.view.labelFont, nullptr);
    for (const ColorTool* tool : {&app.view.frameTool, &app.view.stripTool, &app.view.selectedTool}) {
        EXPECT_EQ(tool->pen, nullptr);
        EXPECT_EQ(tool->brush, nullptr);
    }
    for (HPEN outline : {app.view.outlines.strip, app.view.outlines.status, app.view.outlines.empty}) {
        EXPECT_EQ(outline, nullptr);
    }
    const CallMark mark;
    EXPECT_EQ(DeleteDrawingResources(&app), 0);
    EXPECT_EQ(mark.Since({"DeleteObject"}), std::vector<std::string>{});
}

TEST(ColorTool, DeletionSkipsAPenOrBrushThatWasNeverMade) {
    fake::Reset();
    // Both handles are null, as in a tool whose creation failed. Deletion must still answer 0
    // without passing a null handle to DeleteObject.
    ColorTool tool = {nullptr, nullptr};
    EXPECT_EQ(DeleteColorTool(&tool), 0);
    EXPECT_EQ(fake::CallNamesAmong({"DeleteObject"}), std::vector<std::string>{});
}

TEST(ColorTool, ResourceFunctionsRefuseANullRecordAndTouchNothing) {
    fake::Reset();
    EXPECT_EQ(CreateColorTool(nullptr, RGB(1, 2, 3)), -1);
    EXPECT_EQ(DeleteColorTool(nullptr), -1);
    EXPECT_EQ(CreateDrawingResources(nullptr), -1);
    EXPECT_EQ(DeleteDrawingResources(nullptr), -1);
    EXPECT_EQ(fake::CallNames(), std::vector<std::string>{});
}

TEST_F(PanelTest, PaintPlacesRowAndStatusBoxByTheClientArea) {
    struct Case {
        const char* name;
        RECT client;
        RECT row;
        RECT status;
    };
    const Case cases[] = {
        {"the usual window", {0, 0, 780, 161}, {10, 10, 770, 60}, {10, 90, 770, 141}},
        {"maximised: wider row, taller status box", {0, 0, 1600, 900}, {10, 10, 1590, 60}, {10, 90, 1590, 880}},
        {"a client area not at the origin", {5, 7, 405, 300}, {15, 17, 395, 67}, {15, 97, 395, 280}},
        {"minimised to nothing", {0, 0, 0, 0}, {10, 10, -10, 60}, {10, 90, -10, -20}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        fake::SetClientRect(each.client);
        Paint();
        EXPECT_EQ(RectText(app.view.stripRowRect), RectText(each.row));
        EXPECT_EQ(RectText(app.view.statusRect), RectText(each.status));
    }
}

TEST_F(PanelTest, AClientRectangleThatCannotBeReadCountsAsAnEmptyOne) {
    fake::FailGetClientRect();
    Paint();
    EXPECT_EQ(RectText(app.view.stripRowRect), "(10,10,-10,60)");
    EXPECT_EQ(RectText(app.view.statusRect), "(10,90,-10,-20)");
}

TEST_F(PanelTest, RowShowsTheLayoutsStripsWithTheSelectedOneHighlighted) {
    static const char* const GAP_LABELS[] = {"A", "", "C"};
    static const int32_t GAP_CHANNELS[] = {0, 2, 4};
    const StripLayout gapLayout = {3, GAP_LABELS, GAP_CHANNELS, 0};
    struct Case {
        const char* name;
        const StripLayout& layout;
        int32_t selected;
        RowFills slots;
    };
    const std::pair<std::string, std::string> empty = {"frame", ""};
    const Case cases[] = {
        {"three strips, the second selected",
         STRIP_LAYOUT_TYPE1,
         1,
         {{"strip", "P.IN1"}, {"selected", "P.IN2"}, {"strip", "V.IN1"}, empty, empty, empty, empty, empty}},
        {"five strips, the last selected",
         STRIP_LAYOUT_TYPE2,
         4,
         {{"strip", "P.IN1"},
          {"strip", "P.IN2"},
          {"strip", "P.IN3"},
          {"strip", "V.IN1"},
          {"selected", "V.IN2"},
          empty,
          empty,
          empty}},
        {"eight strips, the first selected",
         STRIP_LAYOUT_TYPE3,
         0,
         {{"selected", "P.IN1"},
          {"strip", "P.IN2"},
          {"strip", "P.IN3"},
          {"strip", "P.IN4"},
          {"strip", "P.IN5"},
          {"strip", "V.IN1"},
          {"strip", "V.IN2"},
          {"strip", "V.IN3"}}},
        {"a selection beyond the strips highlights nothing",
         STRIP_LAYOUT_TYPE1,
         6,
         {{"strip", "P.IN1"}, {"strip", "P.IN2"}, {"strip", "V.IN1"}, empty, empty, empty, empty, empty}},
        {"an empty label is an empty slot, selected or not",
         gapLayout,
         1,
         {{"strip", "A"}, empty, {"strip", "C"}, empty, empty, empty, empty, empty}},
    };
    struct Scale {
        int dpi;
        const PanelGeometry& geometry;
        const std::string& status;
    };
    for (const Scale& scale : {Scale{96, PANEL_96, STATUS_BOX_96}, Scale{144, PANEL_144, STATUS_BOX_144}}) {
        ScaleTo(scale.dpi, scale.geometry);
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(each.name) + " at " + std::to_string(scale.dpi) + " DPI");
            InstallLayout(&app, each.layout);
            app.link.selectedStrip.store(each.selected);
            std::vector<std::string> expected = RowBoxes(scale.geometry, each.slots);
            expected.push_back(scale.status);
            EXPECT_EQ(PaintedBoxes(), expected);
        }
    }
}

TEST_F(PanelTest, BannerFillsTheRowWhileNoLayoutIsInstalled) {
    struct Case {
        const char* name;
        int32_t stripCount;
        const char* const* labels;
    };
    const Case cases[] = {
        {"a layout forgotten by the poll keeps its labels", 0, STRIP_LAYOUT_TYPE2.stripLabels},
        {"never a layout", 0, nullptr},
        {"a count without labels", 3, nullptr},
    };
    const std::string banner = "(10,10,770,60) strip/frame '" + std::string(BANNER) + "' black";
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        app.link.stripLabels = each.labels;
        app.link.stripCount.store(each.stripCount);
        EXPECT_EQ(PaintedBoxes(), (std::vector<std::string>{banner, STATUS_BOX_96}));
    }
}

TEST_F(PanelTest, StatusTextShowsTheFrequencyAndTheLevelInDecibels) {
    struct Case {
        const char* name;
        float frequency;
        float gain;
        const char* text;
    };
    const Case cases[] = {
        {"the tone", 220.0f, 0.1f, "Play Stereo Sinus 220.0 Hz / -20.0 dB"},
        {"full scale", 220.0f, 1.0f, "Play Stereo Sinus 220.0 Hz / 0.0 dB"},
        {"half scale, another frequency", 1000.5f, 0.5f, "Play Stereo Sinus 1000.5 Hz / -6.0 dB"},
        {"a gain of 0.0001", 220.0f, 0.0001f, "Play Stereo Sinus 220.0 Hz / -80.0 dB"},
        {"just below the threshold", 220.0f, std::nextafter(SILENT_THRESHOLD, 0.0f),
         "Play Stereo Sinus 220.0 Hz / -100.0 dB"},
        {"silence", 220.0f, 0.0f, "Play Stereo Sinus 220.0 Hz / -100.0 dB"},
        {"a negative gain", 220.0f, -0.5f, "Play Stereo Sinus 220.0 Hz / -100.0 dB"},
        {"not a number", 220.0f, std::numeric_limits<float>::quiet_NaN(), "Play Stereo Sinus 220.0 Hz / -100.0 dB"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        app.tone.toneFrequency = each.frequency;
        app.tone.toneGain = each.gain;
        const std::vector<std::string> boxes = PaintedBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), "(10,90,770,141) frame/frame '" + std::string(each.text) + "' grey");
    }
}

// At the threshold both rules show -100.0 dB in the status text; the level
// itself tells them apart. The levels to nine places, of the floats as they
// are (the threshold is 0.0000099999997473787516..., the tone's gain
// 0.1000000014901161193847656...), worked out with bc at 60 digits.
TEST(LevelInDecibels, FromTheThresholdOnTheGainTakesTheLogarithm) {
    struct Case {
        const char* name;
        float gain;
        const char* level;
    };
    const Case cases[] = {
        {"exactly the threshold", SILENT_THRESHOLD, "-100.000000219"},
        {"just below it", std::nextafter(SILENT_THRESHOLD, 0.0f), "-100.000000000"},
        {"the tone", 0.1f, "-19.999999871"},
        {"full scale", 1.0f, "0.000000000"},
        {"silence", 0.0f, "-100.000000000"},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), "-100.000000000"},
    };
    for (const Case& each : cases) {
        char level[32];
        std::snprintf(level, sizeof level, "%.9f", LevelInDecibels(each.gain));
        EXPECT_STREQ(level, each.level) << each.name;
    }
    EXPECT_NE(LevelInDecibels(SILENT_THRESHOLD), -100.0) << "the logarithm at the threshold is not exactly -100";
}

// Keeping the objects that SelectObject replaced and putting them back, pen,
// brush, font, is what lets the tools be deleted between paints.
TEST_F(PanelTest, DrawingPutsBackWhatTheDeviceContextHeldInTheOrderPenBrushFont) {
    HDC dc = GetDC(TestWindow());
    // These three objects belong to the test and not to the panel. When one of them appears in a
    // SelectObject call during the paint, it can only be being put back.
    HPEN ownPen = CreatePen(PS_SOLID, 3, RGB(1, 1, 1));
    LOGBRUSH brushDescription = {BS_SOLID, RGB(2, 2, 2), 0};
    HBRUSH ownBrush = CreateBrushIndirect(&brushDescription);
    LOGFONTA fontDescription = {};
    HFONT ownFont = CreateFontIndirectA(&fontDescription);
    // The context's original objects are kept, because they have to go back in before the test's
    // own can be deleted.
    HGDIOBJ defaultPen = SelectObject(dc, ownPen);
    HGDIOBJ defaultBrush = SelectObject(dc, ownBrush);
    HGDIOBJ defaultFont = SelectObject(dc, ownFont);
    InstallLayout(&app, STRIP_LAYOUT_TYPE2);

    const CallMark mark;
    PaintWindow(&app, TestWindow(), dc);
    std::vector<std::string> restored;
    for (const fake::Call& call : mark.CallsSince()) {
        if (call.function != "SelectObject")
            continue;
        // The handle is read from the recorded call as the hexadecimal number after the first
        // space of its detail text.
        const HGDIOBJ object =
            reinterpret_cast<HGDIOBJ>(std::strtoull(call.detail.substr(call.detail.find(' ')).c_str(), nullptr, 16));
        if (object == ownPen)
            restored.push_back("pen");
        if (object == ownBrush)
            restored.push_back("brush");
        if (object == ownFont)
            restored.push_back("font");
    }
    // The sequence comes twice within one paint, and the order must hold both times.
    EXPECT_EQ(restored, (std::vector<std::string>{"pen", "brush", "font", "pen", "brush", "font"}));

    // The record of a drawing names the objects selected at that moment, so this small rectangle
    // reads out what the context holds after the paint.
    Rectangle(dc, 0, 0, 1, 1);
    const fake::DrawRecord after = fake::Drawings().back();
    EXPECT_EQ(after.pen, ownPen);
    EXPECT_EQ(after.brush, ownBrush);
    EXPECT_EQ(after.font, ownFont);

    // The context is still open at this point. A panel tool left selected in it would be deleted
    // while in use and reported as a violation.
    EXPECT_EQ(DeleteDrawingResources(&app), 0) << "nothing of the panel may still be selected";
    EXPECT_EQ(fake::Violations(), std::vector<std::string>{});

    // GDI does not delete an object that is selected into a context. The defaults therefore go
    // back first, and the test's own objects are deleted last.
    SelectObject(dc, defaultPen);
    SelectObject(dc, defaultBrush);
    SelectObject(dc, defaultFont);
    ReleaseDC(TestWindow(), dc);
    DeleteObject(ownPen);
    DeleteObject(ownBrush);
    DeleteObject(ownFont);
}

// A pen, brush or font that could not be made is a null handle; selecting it
// fails quietly. Painting, the click's redraw and the deletion must still leave
// each device context with what it came with and delete nothing still selected.
TEST_F(PanelTest, ToolsThatCouldNotBeMadeStillLeaveEveryDeviceContextAsItWasFound) {
    struct Case {
        const char* name;
        std::vector<fake::GdiKind> kinds;
        std::vector<COLORREF> brushColors;
    };
    const Case cases[] = {
        {"no font", {fake::GdiKind::Font}, {}},
        {"no pen", {fake::GdiKind::Pen}, {}},
        {"no brush", {fake::GdiKind::Brush}, {}},
        {"no strip brush: the row's first selection fails, the slots' succeed", {}, {STRIP}},
        {"no frame brush", {}, {FRAME}},
        {"no selected brush", {}, {SELECTED}},
        {"nothing at all", {fake::GdiKind::Font, fake::GdiKind::Pen, fake::GdiKind::Brush}, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DeleteDrawingResources(&app);
        ResetProcess();
        fake::SetClientRect(CLIENT_780);
        for (fake::GdiKind kind : each.kinds) {
            fake::FailGdiCreation(kind);
        }
        for (COLORREF color : each.brushColors) {
            fake::FailGdiCreation(fake::GdiKind::Brush, color);
        }
        EXPECT_EQ(CreateDrawingResources(&app), 0);
        InstallLayout(&app, STRIP_LAYOUT_TYPE2);
        app.link.selectedStrip.store(1);

        HDC dc = GetDC(TestWindow());
        const fake::Selected found = fake::SelectedInto(dc);
        PaintWindow(&app, TestWindow(), dc);
        const fake::Selected after = fake::SelectedInto(dc);
        EXPECT_EQ(after.pen, found.pen);
        EXPECT_EQ(after.brush, found.brush);
        EXPECT_EQ(after.font, found.font);
        EXPECT_EQ(fake::Drawings().size(), 18u) << "every box is still drawn";
        Paint();
        OnLeftButtonDown(&app, TestWindow(), 240, 35);
        EXPECT_EQ(app.link.selectedStrip.load(), 2);
        EXPECT_EQ(DeleteDrawingResources(&app), 0) << "with a painted context still open";
        ReleaseDC(TestWindow(), dc);
        EXPECT_EQ(fake::LiveGdiObjects(), 0);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
    }
}

// Every slot is hit the same way whatever the layout: the strip count plays no part here.
TEST_F(PanelTest, HitTestUsesTheInclusiveSlotBoundsOfTheLastPaint) {
    Paint();
    struct Case {
        int x, y, id;
    };
    const Case cases[] = {
        {10, 10, 50},  {95, 60, 50},  {9, 30, -1},   {96, 30, -1},  {100, 30, -1},
        {104, 30, -1}, {105, 10, 51}, {190, 60, 51}, {700, 30, 57}, {760, 60, 57},
        {761, 30, -1}, {50, 9, -1},   {50, 61, -1},  {-5, 30, -1},  {775, 30, -1},
    };
    const StripLayout noLayout = {0, nullptr, nullptr, 0};
    for (const StripLayout* layout : {&noLayout, &STRIP_LAYOUT_TYPE1, &STRIP_LAYOUT_TYPE3}) {
        SCOPED_TRACE("strip count " + std::to_string(layout->stripCount));
        InstallLayout(&app, *layout);
        for (const Case& each : cases) {
            EXPECT_EQ(HitTestStrip(&app, each.x, each.y), each.id) << "(" << each.x << "," << each.y << ")";
        }
    }
}

TEST_F(PanelTest, ClientAreasNarrowerThanOneHundredPixelsLeaveNoSlotToHit) {
    // At 99 pixels the row is 79 wide and 79 / 8 gives 9. Less the gap of 10, the right edge lies
    // one pixel left of the left edge, and no point can be within both bounds.
    for (LONG width : {99L, 90L, 20L, 19L, 0L}) {
        SCOPED_TRACE(width);
        fake::SetClientRect({0, 0, width, 161});
        Paint();
        // The scan reaches beyond the row on all sides, since narrow widths turn the boxes around
        // and move them left of their usual places.
        for (int x = -40; x <= 140; ++x) {
            for (int y = 0; y <= 70; ++y) {
                ASSERT_EQ(HitTestStrip(&app, x, y), -1) << "(" << x << "," << y << ")";
            }
        }
    }
    // One pixel more gives 80 / 8 = 10, so left and right edges coincide at 10, 20 and so on.
    // Inclusive bounds make that single column a hit.
    fake::SetClientRect({0, 0, 100, 161});
    Paint();
    EXPECT_EQ(HitTestStrip(&app, 10, 30), 50) << "at 100 pixels a slot is one pixel column wide";
    EXPECT_EQ(HitTestStrip(&app, 20, 30), 51);
    EXPECT_EQ(HitTestStrip(&app, 11, 30), -1);
}

// A row of -20 pixels gives a slot width of -2, not -3: the slots step left by two pixels.
TEST_F(PanelTest, NegativeRowWidthTruncatesTheSlotWidthTowardZero) {
    fake::SetClientRect({0, 0, 0, 161});
    InstallLayout(&app, STRIP_LAYOUT_TYPE3);
    const std::vector<std::string> boxes = PaintedBoxes();
    const char* const expected[STRIP_SLOTS] = {"(10,10,-2,60)", "(8,10,-4,60)",  "(6,10,-6,60)",   "(4,10,-8,60)",
                                               "(2,10,-10,60)", "(0,10,-12,60)", "(-2,10,-14,60)", "(-4,10,-16,60)"};
    ASSERT_EQ(boxes.size(), 9u);
    for (int slot = 0; slot < STRIP_SLOTS; ++slot) {
        EXPECT_EQ(boxes[slot].substr(0, boxes[slot].find(' ')), expected[slot]) << "slot " << slot;
    }
}

// A click on a strip's button selects its strip and at once redraws the row,
// and only the row, with the new selection: a device context of its own, the
// eight boxes, and nothing invalidated. A click on the button already selected
// (by a click before it) keeps the selection and redraws the row the same way.
// A click anywhere else selects nothing and calls nothing at all.
TEST_F(PanelTest, AClickOnAButtonSelectsItsStripAndRedrawsTheRowAnyOtherDoesNothing) {
    const std::pair<std::string, std::string> empty = {"frame", ""};
    struct Case {
        const char* name;
        const StripLayout* layout;  // null: none, the banner
        int32_t before;             // the selection the first click meets
        int x, y;
        int clicks;  // at the point; what follows is of the last
        int32_t after;
        RowFills redrawn;  // none: nothing drawn
    };
    const Case cases[] = {
        {"the third of five",
         &STRIP_LAYOUT_TYPE2,
         1,
         240,
         35,
         1,
         2,
         {{"strip", "P.IN1"},
          {"strip", "P.IN2"},
          {"selected", "P.IN3"},
          {"strip", "V.IN1"},
          {"strip", "V.IN2"},
          empty,
          empty,
          empty}},
        {"the corner of the first, bounds inclusive",
         &STRIP_LAYOUT_TYPE2,
         1,
         95,
         60,
         1,
         0,
         {{"selected", "P.IN1"},
          {"strip", "P.IN2"},
          {"strip", "P.IN3"},
          {"strip", "V.IN1"},
          {"strip", "V.IN2"},
          empty,
          empty,
          empty}},
        {"the last of eight",
         &STRIP_LAYOUT_TYPE3,
         1,
         700,
         30,
         1,
         7,
         {{"strip", "P.IN1"},
          {"strip", "P.IN2"},
          {"strip", "P.IN3"},
          {"strip", "P.IN4"},
          {"strip", "P.IN5"},
          {"strip", "V.IN1"},
          {"strip", "V.IN2"},
          {"selected", "V.IN3"}}},
        {"the one already selected",
         &STRIP_LAYOUT_TYPE1,
         0,
         150,
         30,
         2,
         1,
         {{"strip", "P.IN1"}, {"selected", "P.IN2"}, {"strip", "V.IN1"}, empty, empty, empty, empty, empty}},
        {"the gap between two buttons", &STRIP_LAYOUT_TYPE2, 3, 100, 30, 1, 3, {}},
        {"the first empty slot", &STRIP_LAYOUT_TYPE2, 3, 550, 30, 1, 3, {}},
        {"the last slot with five strips", &STRIP_LAYOUT_TYPE2, 3, 700, 30, 1, 3, {}},
        {"below the row", &STRIP_LAYOUT_TYPE2, 3, 240, 61, 1, 3, {}},
        {"the status box", &STRIP_LAYOUT_TYPE2, 3, 300, 120, 1, 3, {}},
        {"the banner", nullptr, 3, 50, 30, 1, 3, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        app.link.stripCount.store(0);
        app.link.stripLabels = nullptr;
        if (each.layout != nullptr) {
            InstallLayout(&app, *each.layout);
        }
        app.link.selectedStrip.store(each.before);
        Paint();
        for (int click = 1; click < each.clicks; ++click) {
            OnLeftButtonDown(&app, TestWindow(), each.x, each.y);
        }
        const size_t drawnBefore = fake::Drawings().size();
        const CallMark mark;

        OnLeftButtonDown(&app, TestWindow(), each.x, each.y);

        EXPECT_EQ(app.link.selectedStrip.load(), each.after);
        const std::vector<fake::DrawRecord> all = fake::Drawings();
        const std::vector<std::string> drawn =
            Boxes({all.begin() + static_cast<std::ptrdiff_t>(drawnBefore), all.end()}, app.view.labelFont);
        if (each.redrawn.empty()) {
            EXPECT_EQ(mark.CallsSince().size(), 0u);
            continue;
        }
        EXPECT_EQ(drawn, RowBoxes(PANEL_96, each.redrawn));
        EXPECT_EQ(mark.Since({"GetDC", "ReleaseDC", "BeginPaint", "InvalidateRect"}),
                  (std::vector<std::string>{"GetDC", "ReleaseDC"}));
    }
}

TEST_F(PanelTest, ClickBeforeTheFirstPaintHitsNothing) {
    InstallLayout(&app, STRIP_LAYOUT_TYPE3);
    app.link.selectedStrip.store(3);
    for (int x : {-1, 0, 5, 10, 95}) {
        for (int y : {-1, 0, 5, 10, 30}) {
            EXPECT_EQ(HitTestStrip(&app, x, y), -1) << "(" << x << "," << y << ")";
            OnLeftButtonDown(&app, TestWindow(), x, y);
        }
    }
    EXPECT_EQ(app.link.selectedStrip.load(), 3);
    EXPECT_EQ(fake::CallNamesAmong({"GetDC"}), std::vector<std::string>{});
}

// The focus rectangle sits as far inside the playing strip's button as 4
// pixels at 96 DPI make at the window's scale (MulDiv rounding), the third of
// five strips playing; each client area is the one Wine gives the window of
// that scale, its button written out.
TEST(FocusRectangle, ItSitsInsideThePlayingButtonAtEveryScale) {
    struct Case {
        UINT dpi;
        RECT client;
        RECT button;  // slot 2
        std::string focus;
    };
    const Case cases[] = {
        {96, {0, 0, 780, 161}, {200, 10, 285, 60}, "(204,14,281,56)"},
        {120, {0, 0, 975, 201}, {249, 13, 354, 76}, "(254,18,349,71)"},
        {144, {0, 0, 1194, 266}, {305, 15, 435, 90}, "(311,21,429,84)"},
        {192, {0, 0, 1568, 334}, {402, 20, 573, 120}, "(410,28,565,112)"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.dpi) + " DPI");
        ResetProcess();
        InstallFakeMixer();
        fake::SetWindowDpi(each.dpi);
        fake::SetClientRect(each.client);
        HWND window = CreateMainWindowForTest();
        ASSERT_NE(window, nullptr);
        g_app.link.selectedStrip.store(2);
        Send(window, WM_PAINT);
        EXPECT_EQ(RectText(StripButtonRect(&g_app, 2)), RectText(each.button));
        const size_t before = fake::Drawings().size();
        Send(window, WM_SETFOCUS);
        std::vector<std::string> focusRectangles;
        const std::vector<fake::DrawRecord> all = fake::Drawings();
        for (size_t i = before; i < all.size(); ++i) {
            if (all[i].kind == fake::DrawKind::FocusRect) {
                focusRectangles.push_back(RectText(all[i].rect));
            }
        }
        EXPECT_EQ(focusRectangles, std::vector<std::string>{each.focus});
        Send(window, WM_DESTROY);
        EXPECT_EQ(fake::Violations(), std::vector<std::string>{});
        EXPECT_EQ(fake::OpenDeviceContexts(), 0);
    }
}

// --- keys and the focus rectangle, in a started program

constexpr LRESULT STRIP_KEY_ANSWER = 0;
constexpr LPARAM ALT_DOWN = LPARAM{1} << 29;

class PanelKeyboardTest : public StartedWindowTest {};

// Each key against the layout and selection it meets: where the selection
// ends, and whether it did what a click on that strip does (the row redrawn
// and the selection event) or went to the default handling. Every strip key
// asks for the focus cues, as the keyboard is in use.
TEST_F(PanelKeyboardTest, KeysPickTheStripAClickOnItsButtonWould) {
    enum Outcome { Selects, Nothing, Default };
    struct Case {
        const char* name;
        const StripLayout* layout;
        int32_t selected;
        UINT message;
        WPARAM key;
        int32_t selectedAfter;
        Outcome outcome;
        std::vector<int> held = {};  // GetKeyState's keys down
    };
    const Case cases[] = {
        {"Right goes to the next strip", &STRIP_LAYOUT_TYPE2, 0, WM_KEYDOWN, VK_RIGHT, 1, Selects},
        {"Left goes to the previous strip", &STRIP_LAYOUT_TYPE2, 2, WM_KEYDOWN, VK_LEFT, 1, Selects},
        {"Left on the first strip does not wrap", &STRIP_LAYOUT_TYPE2, 0, WM_KEYDOWN, VK_LEFT, 0, Nothing},
        {"Right on the last strip does not wrap", &STRIP_LAYOUT_TYPE2, 4, WM_KEYDOWN, VK_RIGHT, 4, Nothing},
        {"Home goes to the first strip", &STRIP_LAYOUT_TYPE3, 5, WM_KEYDOWN, VK_HOME, 0, Selects},
        {"Home on the first strip selects it again, as a click does", &STRIP_LAYOUT_TYPE2, 0, WM_KEYDOWN, VK_HOME, 0,
         Selects},
        {"End goes to the last of five", &STRIP_LAYOUT_TYPE2, 1, WM_KEYDOWN, VK_END, 4, Selects},
        {"End goes to the last of eight", &STRIP_LAYOUT_TYPE3, 1, WM_KEYDOWN, VK_END, 7, Selects},
        {"the digit 3 of the top row", &STRIP_LAYOUT_TYPE2, 0, WM_KEYDOWN, '3', 2, Selects},
        {"the digit 1 of the top row", &STRIP_LAYOUT_TYPE3, 6, WM_KEYDOWN, '1', 0, Selects},
        {"the digit 8 with eight strips", &STRIP_LAYOUT_TYPE3, 0, WM_KEYDOWN, '8', 7, Selects},
        {"the keypad's 5", &STRIP_LAYOUT_TYPE2, 0, WM_KEYDOWN, VK_NUMPAD1 + 4, 4, Selects},
        {"the keypad's 1", &STRIP_LAYOUT_TYPE2, 3, WM_KEYDOWN, VK_NUMPAD1, 0, Selects},
        {"the keypad's 8 with eight strips", &STRIP_LAYOUT_TYPE3, 0, WM_KEYDOWN, VK_NUMPAD8, 7, Selects},
        {"the digit 4 beyond three strips", &STRIP_LAYOUT_TYPE1, 1, WM_KEYDOWN, '4', 1, Nothing},
        {"the digit 8 beyond five strips", &STRIP_LAYOUT_TYPE2, 1, WM_KEYDOWN, '8', 1, Nothing},
        {"the keypad's 6 beyond five strips", &STRIP_LAYOUT_TYPE2, 1, WM_KEYDOWN, VK_NUMPAD1 + 5, 1, Nothing},
        {"Right from a selection beyond the strips starts where the tone plays, strip 0", &STRIP_LAYOUT_TYPE1, 6,
         WM_KEYDOWN, VK_RIGHT, 1, Selects},
        {"Left from a selection beyond the strips finds none", &STRIP_LAYOUT_TYPE1, 6, WM_KEYDOWN, VK_LEFT, 6, Nothing},
        {"no layout: Right", nullptr, 0, WM_KEYDOWN, VK_RIGHT, 0, Nothing},
        {"no layout: Home", nullptr, 0, WM_KEYDOWN, VK_HOME, 0, Nothing},
        {"no layout: End", nullptr, 0, WM_KEYDOWN, VK_END, 0, Nothing},
        {"no layout: the digit 1", nullptr, 0, WM_KEYDOWN, '1', 0, Nothing},
        {"the digit 0 is no strip key", &STRIP_LAYOUT_TYPE3, 2, WM_KEYDOWN, '0', 2, Default},
        {"nor is the digit 9", &STRIP_LAYOUT_TYPE3, 2, WM_KEYDOWN, '9', 2, Default},
        {"nor the keypad's 0", &STRIP_LAYOUT_TYPE3, 2, WM_KEYDOWN, VK_NUMPAD0, 2, Default},
        {"nor the keypad's 9", &STRIP_LAYOUT_TYPE3, 2, WM_KEYDOWN, VK_NUMPAD9, 2, Default},
        {"nor Up", &STRIP_LAYOUT_TYPE3, 2, WM_KEYDOWN, VK_UP, 2, Default},
        {"Alt+Space reaches the default, which opens the system menu", &STRIP_LAYOUT_TYPE2, 2, WM_SYSKEYDOWN, VK_SPACE,
         2, Default},
        {"Alt+F4 reaches the default, which closes the window", &STRIP_LAYOUT_TYPE2, 2, WM_SYSKEYDOWN, VK_F4, 2,
         Default},
        {"Alt+Right is a system key too", &STRIP_LAYOUT_TYPE2, 2, WM_SYSKEYDOWN, VK_RIGHT, 2, Default},
        {"Ctrl+Right is no strip key", &STRIP_LAYOUT_TYPE2, 2, WM_KEYDOWN, VK_RIGHT, 2, Default, {VK_CONTROL}},
        {"Shift+Left is no strip key", &STRIP_LAYOUT_TYPE2, 2, WM_KEYDOWN, VK_LEFT, 2, Default, {VK_SHIFT}},
        {"Shift+Home is no strip key", &STRIP_LAYOUT_TYPE3, 5, WM_KEYDOWN, VK_HOME, 5, Default, {VK_SHIFT}},
        {"Ctrl+End is no strip key", &STRIP_LAYOUT_TYPE3, 1, WM_KEYDOWN, VK_END, 1, Default, {VK_CONTROL}},
        {"Ctrl+Alt+3 (AltGr+3) is no strip key",
         &STRIP_LAYOUT_TYPE2,
         0,
         WM_KEYDOWN,
         '3',
         0,
         Default,
         {VK_CONTROL, VK_MENU}},
        {"a digit with Alt held is no strip key", &STRIP_LAYOUT_TYPE2, 0, WM_KEYDOWN, '2', 0, Default, {VK_MENU}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Show(each.layout, each.selected);
        const LPARAM keyData = each.message == WM_SYSKEYDOWN ? ALT_DOWN | 1 : 1;
        fake::HoldKeys(each.held);
        const size_t before = fake::WinEvents().size();
        const CallMark mark;
        const LRESULT answer = Send(window, each.message, each.key, keyData);
        EXPECT_EQ(g_app.link.selectedStrip.load(), each.selectedAfter);
        const std::vector<std::string> calls = mark.Since({"GetDC", "ReleaseDC", "DefWindowProcA"});
        const std::vector<fake::Call> all = mark.CallsSince();
        const bool cuesAsked =
            std::any_of(all.begin(), all.end(), [](const fake::Call& call) { return IsFocusCueRequest(call); });
        switch (each.outcome) {
        case Selects:
            EXPECT_EQ(answer, STRIP_KEY_ANSWER);
            EXPECT_TRUE(cuesAsked) << "a strip key asks for the focus cues";
            EXPECT_EQ(calls, (std::vector<std::string>{"GetDC", "ReleaseDC", "DefWindowProcA"}))
                << "the row, then the cue request's default handling";
            ASSERT_FALSE(mark.Since({"NotifyWinEvent"}).empty());
            EXPECT_EQ(fake::WinEvents()[before].event, static_cast<DWORD>(EVENT_OBJECT_SELECTION));
            break;
        case Nothing:
            EXPECT_EQ(answer, STRIP_KEY_ANSWER);
            EXPECT_TRUE(cuesAsked) << "a strip key asks for the focus cues";
            for (const fake::Call& call : all) {
                EXPECT_TRUE(call.function == "GetKeyState" || IsFocusCueRequest(call))
                    << "no call but the look at the modifiers and the cue request: " << call.function;
            }
            break;
        case Default:
            EXPECT_FALSE(cuesAsked);
            EXPECT_EQ(answer, fake::DefaultAnswer(each.message));
            EXPECT_EQ(calls, std::vector<std::string>{"DefWindowProcA"});
            ASSERT_FALSE(mark.CallsSince().empty());
            EXPECT_EQ(mark.CallsSince().back().detail,
                      std::to_string(each.message) + " " + std::to_string(each.key) + " " + std::to_string(keyData))
                << "the default gets the message as it came";
            break;
        }
    }
}

// With Num Lock on, Shift turns a key of the numeric keypad into the key
// printed under its digit, with Shift released around it, as Windows delivers
// it (no keyboard gives a keypad digit with Shift held): keypad 4 is a plain
// Left, 6 Right, 7 Home and 1 End, and each moves the selection as that key
// does; 8 (Up), 2 (Down) and 5 (Clear) are no strip keys. Without Shift the
// digit picks its strip; with Ctrl it is no strip key.
TEST_F(PanelKeyboardTest, KeypadKeysWithShiftArriveAsTheKeysUnderTheirDigits) {
    struct Case {
        const char* name;
        const StripLayout* layout;
        int32_t selected;
        int key;
        std::vector<int> held;
        int32_t selectedAfter;
    };
    const Case cases[] = {
        {"Shift with the keypad's 4: Left", &STRIP_LAYOUT_TYPE2, 2, VK_NUMPAD4, {VK_SHIFT}, 1},
        {"Shift with the keypad's 6: Right", &STRIP_LAYOUT_TYPE2, 2, VK_NUMPAD6, {VK_SHIFT}, 3},
        {"Shift with the keypad's 7: Home", &STRIP_LAYOUT_TYPE3, 5, VK_NUMPAD7, {VK_SHIFT}, 0},
        {"Shift with the keypad's 1: End", &STRIP_LAYOUT_TYPE3, 1, VK_NUMPAD1, {VK_SHIFT}, 7},
        {"Shift with the keypad's 8: Up", &STRIP_LAYOUT_TYPE3, 2, VK_NUMPAD8, {VK_SHIFT}, 2},
        {"Shift with the keypad's 2: Down", &STRIP_LAYOUT_TYPE3, 2, VK_NUMPAD2, {VK_SHIFT}, 2},
        {"Shift with the keypad's 5: Clear", &STRIP_LAYOUT_TYPE3, 2, VK_NUMPAD5, {VK_SHIFT}, 2},
        {"the keypad's 4 alone: the fourth strip", &STRIP_LAYOUT_TYPE2, 0, VK_NUMPAD4, {}, 3},
        {"Ctrl with the keypad's 4", &STRIP_LAYOUT_TYPE2, 2, VK_NUMPAD4, {VK_CONTROL}, 2},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Show(each.layout, each.selected);
        fake::HoldKeys(each.held);
        const size_t before = fake::WinEvents().size();
        const CallMark mark;
        fake::PressKey(window, each.key);
        EXPECT_EQ(g_app.link.selectedStrip.load(), each.selectedAfter);
        const bool moves = each.selectedAfter != each.selected;
        EXPECT_EQ(mark.Since({"GetDC"}).size(), moves ? 1u : 0u) << "the row redrawn once, as a click redraws it";
        const std::vector<Event> events = ClientEventsSince(window, before);
        EXPECT_EQ(!events.empty() && events[0].event == static_cast<DWORD>(EVENT_OBJECT_SELECTION), moves);
        fake::HoldKeys({});
    }
}

// The focus rectangles drawn since a mark, as "l,t,r,b", each checked to come
// right after the row's last box (slot 7, from x = 675): over the button's fill and label.
std::vector<std::string> FocusRectanglesSince(size_t mark) {
    const std::vector<fake::DrawRecord> all = fake::Drawings();
    std::vector<std::string> rectangles;
    for (size_t i = mark; i < all.size(); ++i) {
        if (all[i].kind != fake::DrawKind::FocusRect) {
            continue;
        }
        const RECT& r = all[i].rect;
        rectangles.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                             "," + std::to_string(r.bottom));
        const bool afterTheRow = i > mark && all[i - 1].dc == all[i].dc && all[i - 1].rect.left == 675;
        EXPECT_TRUE(afterTheRow) << "drawn after every box of the row";
    }
    return rectangles;
}

// A sighted keyboard user sees where the focus is: while the window has the
// keyboard focus and Windows shows keyboard cues, a focus rectangle 4 pixels
// inside the playing strip's button, drawn with every drawing of the row; it
// goes with the focus, or when the cues are hidden, and comes when they show.
TEST_F(PanelKeyboardTest, TheFocusRectangleMarksThePlayingStripWhileTheWindowHasTheFocus) {
    struct Case {
        const char* name;
        const StripLayout* layout;
        int32_t selected;
        LRESULT hiddenCues;  // WM_QUERYUISTATE's answer
        std::function<void()> action;
        std::vector<std::string> rectangles;
    };
    // Slot 2 of the 784-pixel client area is (200, 10, 285, 60).
    const Case cases[] = {
        {"the focus comes", &STRIP_LAYOUT_TYPE2, 2, 0, [&] { Send(window, WM_SETFOCUS); }, {"204,14,281,56"}},
        {"a paint with the focus", &STRIP_LAYOUT_TYPE2, 2, 0, [&] { Send(window, WM_PAINT); }, {"204,14,281,56"}},
        {"Right with the focus: on the strip reached",
         &STRIP_LAYOUT_TYPE2,
         2,
         0,
         [&] { Send(window, WM_KEYDOWN, VK_RIGHT, 1); },
         {"299,14,376,56"}},
        {"a selection out of range: on the first strip, where the tone plays",
         &STRIP_LAYOUT_TYPE1,
         6,
         0,
         [&] { Send(window, WM_PAINT); },
         {"14,14,91,56"}},
        {"the focus goes: the row is drawn again without it",
         &STRIP_LAYOUT_TYPE2,
         2,
         0,
         [&] {
             const size_t drawn = fake::Drawings().size();
             Send(window, WM_KILLFOCUS);
             EXPECT_GT(fake::Drawings().size(), drawn) << "the row drawn again, over the rectangle";
         },
         {}},
        {"a paint without the focus",
         &STRIP_LAYOUT_TYPE2,
         2,
         0,
         [&] {
             Send(window, WM_KILLFOCUS);
             Send(window, WM_PAINT);
         },
         {}},
        {"the focus comes while the cues are hidden",
         &STRIP_LAYOUT_TYPE2,
         2,
         UISF_HIDEFOCUS,
         [&] { Send(window, WM_SETFOCUS); },
         {}},
        {"hidden access keys alone hide no focus",
         &STRIP_LAYOUT_TYPE2,
         2,
         UISF_HIDEACCEL,
         [&] { Send(window, WM_SETFOCUS); },
         {"204,14,281,56"}},
        {"the cues come: the row is drawn again with it",
         &STRIP_LAYOUT_TYPE2,
         2,
         UISF_HIDEFOCUS,
         [&] {
             Send(window, WM_SETFOCUS);
             EXPECT_EQ(Send(window, WM_UPDATEUISTATE, UIS_CLEAR | (UISF_HIDEFOCUS << 16)),
                       fake::DefaultAnswer(WM_UPDATEUISTATE));
         },
         {"204,14,281,56"}},
        {"the cues go: the row is drawn again without it",
         &STRIP_LAYOUT_TYPE2,
         2,
         0,
         [&] {
             Send(window, WM_UPDATEUISTATE, UIS_SET | (UISF_HIDEFOCUS << 16));
             Send(window, WM_PAINT);
         },
         {}},
        {"a strip key while the cues are hidden shows them, on the strip reached",
         &STRIP_LAYOUT_TYPE2,
         2,
         UISF_HIDEFOCUS,
         [&] { Send(window, WM_KEYDOWN, VK_LEFT, 1); },
         {"109,14,186,56"}},
        {"a strip key held with Ctrl leaves them hidden",
         &STRIP_LAYOUT_TYPE2,
         2,
         UISF_HIDEFOCUS,
         [&] {
             fake::HoldKeys({VK_CONTROL});
             Send(window, WM_KEYDOWN, VK_LEFT, 1);
             fake::HoldKeys({});
         },
         {}},
        {"another key leaves them hidden",
         &STRIP_LAYOUT_TYPE2,
         2,
         UISF_HIDEFOCUS,
         [&] { Send(window, WM_KEYDOWN, VK_SPACE, 1); },
         {}},
        {"the banner has no strip to mark", nullptr, 0, 0, [&] { Send(window, WM_PAINT); }, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        fake::SetUiState(each.hiddenCues);
        Show(each.layout, each.selected);
        Send(window, WM_SETFOCUS);
        const size_t mark = fake::Drawings().size();
        each.action();
        EXPECT_EQ(FocusRectanglesSince(mark), each.rectangles);
        Send(window, WM_KILLFOCUS);
    }
}

// The cues change while the window has no focus: nothing to draw, nothing drawn.
TEST_F(PanelKeyboardTest, ACueChangeWithoutTheFocusDrawsNothing) {
    Show(&STRIP_LAYOUT_TYPE2, 2);
    const CallMark mark;
    EXPECT_EQ(Send(window, WM_UPDATEUISTATE, UIS_CLEAR | (UISF_HIDEFOCUS << 16)),
              fake::DefaultAnswer(WM_UPDATEUISTATE));
    EXPECT_EQ(mark.Since({"GetDC", "DefWindowProcA"}), std::vector<std::string>{"DefWindowProcA"});
}

// A mixer of eight strips comes back with three while P.IN4 is selected, and
// no buffer has reset the selection yet: the tone plays on strip 0, so Right
// goes from there to strip 1 and Left finds nothing before it.
TEST_F(PanelKeyboardTest, AKeyAfterTheStripsShrankCountsFromWhereTheTonePlays) {
    auto comeBackWithThreeAfterPIn4 = [&] {
        const auto poll = [&](int32_t dirty, int32_t type) {
            g_fakeMixer.dirtyAfter = dirty;
            g_fakeMixer.type = type;
            Send(window, WM_TIMER, IDT_PARAM_POLL);
        };
        poll(-1, 3);
        poll(0, 3);
        Send(window, WM_KEYDOWN, '4', 1);
        poll(-1, 1);
        poll(0, 1);
        ASSERT_EQ(g_app.link.stripCount.load(), 3);
        ASSERT_EQ(g_app.link.selectedStrip.load(), 3) << "no buffer came between";
    };
    struct Case {
        const char* name;
        WPARAM key;
        int32_t selectedAfter;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"Right",
         VK_RIGHT,
         1,
         {{EVENT_OBJECT_SELECTION, 2}, {EVENT_OBJECT_STATECHANGE, 1}, {EVENT_OBJECT_STATECHANGE, 2}}},
        {"Left", VK_LEFT, 3, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        comeBackWithThreeAfterPIn4();
        const Accessible client = ClientObject();
        VARIANT state = {};
        EXPECT_EQ(client->get_accState(Child(1), &state), S_OK);
        EXPECT_EQ(state.lVal, PLAYING_STATE) << "strip 0 is where the tone plays";
        const size_t before = fake::WinEvents().size();
        Send(window, WM_KEYDOWN, each.key, 1);
        EXPECT_EQ(g_app.link.selectedStrip.load(), each.selectedAfter);
        EXPECT_EQ(ClientEventsSince(window, before), each.events);
    }
}

}  // namespace
