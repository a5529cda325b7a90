// Fuzz target: the panel under any client rectangle (INT_MIN and INT_MAX
// included) and any point, between layout changes and stale selections:
// painting, the hit test and the click. The geometry is worked out here in
// 64-bit arithmetic; every device context must be left as it was found.
// Runs on one thread.
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_program.h"
#include "panel/panel.h"

namespace {

const char BANNER[] = "Ondalux Audio Component is not running... Launch Ondalux";

// The layout the panel should show: the poll is driven as the window does it.
struct Model {
    // Stays 0 until a poll brings a type other than 0, then keeps that type until a poll answers
    // below 0.
    int32_t mixerType;
    const ExpectedLayout* layout;
};

// A coordinate that no 32-bit rectangle can hold is taken as the nearest one it can.
LONG Clamped(int64_t value) {
    // The range is tested while the value is still 64 bits wide, because narrowing first would
    // wrap: INT_MAX + 10 must become INT_MAX, not a negative coordinate.
    return static_cast<LONG>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

RECT Rect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return RECT{Clamped(left), Clamped(top), Clamped(right), Clamped(bottom)};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Slot i of a row, unclamped: width (r - l) / 8 truncated toward zero, a
// 10-pixel gap after each slot.
struct Slot {
    int64_t left, top, right, bottom;
};
// A row from 10 to 790 gives width 97, so slot 0 spans 10 to 97 and slot 1 spans 107 to 194. A
// width below 10, or a negative one from an inverted row, puts right before left. The widening
// comes before the subtraction because the distance between two 32-bit edges may not fit in 32
// bits.
Slot SlotOf(const RECT& row, int i) {
    const int64_t width = (static_cast<int64_t>(row.right) - row.left) / 8;
    const int64_t left = row.left + i * width;
    return Slot{left, row.top, left + width - 10, row.bottom};
}

// All four edges count as inside. Slots ending at 97 and starting at 107 leave columns 98 to 106
// as a miss, and a slot whose right lies before its left can't be hit, so no point matches two
// slots.
int ExpectedHit(const RECT& row, int32_t x, int32_t y) {
    for (int i = 0; i < 8; ++i) {
        const Slot slot = SlotOf(row, i);
        if (slot.left <= x && x <= slot.right && slot.top <= y && y <= slot.bottom) {
            return 50 + i;
        }
    }
    return -1;
}

int32_t TakeCoordinate(FuzzInput* in) {
    // The values near INT_MIN and INT_MAX lie on both sides of where the offsets in Paint leave
    // the 32-bit range: a top of INT_MAX - 60 plus 60 just fits, while INT_MAX - 59 is one too
    // many and gets clamped.
    static const int32_t edges[] = {
        INT_MIN, INT_MIN + 1,  INT_MIN + 9,  INT_MIN + 10, INT_MIN + 11, -21,         -20,         -1,     0,
        1,       19,           20,           99,           100,          101,         161,         780,    784,
        800,     INT_MAX - 90, INT_MAX - 60, INT_MAX - 59, INT_MAX - 10, INT_MAX - 9, INT_MAX - 1, INT_MAX};
    switch (TakeByte(in) % 4) {
    case 0:
        return TakeInt32(in);
    case 1:
        return TakeOneOf(in, edges);
    case 2:
        return TakeInt16(in);
    default:
        return static_cast<int32_t>(TakeUint32(in) % 1024);
    }
}

// A point anywhere, or on and next to an edge of a slot of the last paint.
void TakePoint(FuzzInput* in, int32_t* x, int32_t* y) {
    if (TakeByte(in) % 2 == 0) {
        *x = TakeCoordinate(in);
        *y = TakeCoordinate(in);
        return;
    }
    // Aims at the row the program itself stored, so after a new client rectangle the points still
    // follow the old row until the next paint.
    const Slot slot = SlotOf(g_app.view.stripRowRect, TakeByte(in) % 8);
    const uint8_t edge = TakeByte(in);
    // The remainder gives a step of -1, 0 or 1, and the quotient picks the side. Edge 5 gives step
    // 1 and the right side, so x is one pixel past the slot.
    const int64_t step = edge % 3 - 1;
    *x = Clamped(((edge / 3) % 2 == 0 ? slot.left : slot.right) + step);
    const int64_t ys[] = {slot.top - 1, slot.top, (slot.top + slot.bottom) / 2, slot.bottom, slot.bottom + 1};
    *y = Clamped(ys[TakeByte(in) % 5]);
}

// The four coordinates are independent, so right may lie left of left and bottom above top; the
// painting has to cope with such rectangles too.
void SetClientRectangle(FuzzInput* in) {
    RECT client;
    client.left = TakeCoordinate(in);
    client.top = TakeCoordinate(in);
    client.right = TakeCoordinate(in);
    client.bottom = TakeCoordinate(in);
    fake::SetClientRect(client);
}

RECT ClientRectangle() {
    RECT client;
    GetClientRect(FUZZ_WINDOW, &client);
    return client;
}

void CheckBox(const fake::DrawRecord& box, const RECT& rect, HBRUSH brush, HPEN outline, const std::string& what) {
    Require(box.kind == fake::DrawKind::Rectangle, what + " is a rectangle");
    Require(SameRect(box.rect, rect), what + " at " + Text(rect) + ", not " + Text(box.rect));
    Require(box.brush == brush && box.pen == outline, what + " filled and outlined as its kind wants");
}

void CheckText(const fake::DrawRecord& text, const RECT& rect, const std::string& expected, const std::string& what) {
    Require(text.kind == fake::DrawKind::Text && text.text == expected && SameRect(text.rect, rect),
            what + " carries \"" + expected + "\"");
}

// The row: the banner without a layout, else eight slots by the fill rules.
void CheckRowDrawing(const std::vector<fake::DrawRecord>& drawn, size_t first, const Model& model) {
    // `first` is an index into the record of all drawings since the last reset, which lets a full
    // paint and a click's redraw share this check.
    const RECT row = g_app.view.stripRowRect;
    if (model.layout == nullptr) {
        Require(drawn.size() >= first + 2, "the banner is drawn");
        CheckBox(drawn[first], row, g_app.view.stripTool.brush, g_app.view.outlines.strip, "the banner");
        CheckText(drawn[first + 1], row, BANNER, "the banner");
        return;
    }
    // Each slot leaves a box and then its text, so slot i is at first + 2i and first + 2i + 1. The
    // size is checked first because Require aborts before a missing record could be read.
    Require(drawn.size() >= first + 16, "eight slots are drawn");
    const int32_t selected = g_app.link.selectedStrip.load();
    for (int i = 0; i < 8; ++i) {
        const Slot slot = SlotOf(row, i);
        const RECT rect = Rect(slot.left, slot.top, slot.right, slot.bottom);
        const bool strip = i < model.layout->count;
        // Being past the layout's count is tested before being selected: with three strips and a
        // stale selection of 7, slot 7 keeps the empty look and no slot is highlighted.
        const HBRUSH brush = !strip          ? g_app.view.frameTool.brush
                             : i == selected ? g_app.view.selectedTool.brush
                                             : g_app.view.stripTool.brush;
        const HPEN outline = strip ? g_app.view.outlines.strip : g_app.view.outlines.empty;
        const std::string what = "slot " + std::to_string(i);
        CheckBox(drawn[first + 2 * i], rect, brush, outline, what);
        CheckText(drawn[first + 2 * i + 1], rect, strip ? model.layout->labels[i] : "", what);
    }
}

void CheckContextsLeftAsFound() {
    Require(fake::Violations().empty(), "every object is selected back before its context is released");
    Require(fake::OpenDeviceContexts() == 0, "every device context is released");
}

void Paint(const Model& model) {
    const RECT client = ClientRectangle();
    // Drawings pile up over the whole input, so the count taken here marks where this paint's
    // records begin.
    const size_t before = fake::Drawings().size();
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(FUZZ_WINDOW, &paint);
    PaintWindow(&g_app, FUZZ_WINDOW, dc);
    EndPaint(FUZZ_WINDOW, &paint);
    CheckContextsLeftAsFound();

    // Widened before the offsets are applied, so that only Rect decides what happens at the
    // limits. A client of (0, 0, 800, 300) gives the row (10, 10, 790, 60) and the status box (10,
    // 90, 790, 280).
    const int64_t l = client.left, t = client.top, r = client.right, b = client.bottom;
    const RECT row = Rect(l + 10, t + 10, r - 10, t + 60);
    const RECT status = Rect(l + 10, t + 90, r - 10, b - 20);
    Require(SameRect(g_app.view.stripRowRect, row),
            "client " + Text(client) + " gives the row " + Text(row) + ", not " + Text(g_app.view.stripRowRect));
    Require(SameRect(g_app.view.statusRect, status),
            "client " + Text(client) + " gives the status box " + Text(status));

    const std::vector<fake::DrawRecord> drawn = fake::Drawings();
    CheckRowDrawing(drawn, before, model);
    // Looked up from the end, since the row before it takes two records with the banner but
    // sixteen with slots; one more record follows the box.
    Require(drawn.size() >= 2 && SameRect(drawn[drawn.size() - 2].rect, status) &&
                drawn[drawn.size() - 2].brush == g_app.view.frameTool.brush &&
                drawn[drawn.size() - 2].pen == g_app.view.outlines.status,
            "the status box closes the paint");
}

void HitTest(FuzzInput* in) {
    int32_t x, y;
    TakePoint(in, &x, &y);
    // The layout plays no part here: slot 7 answers 57 even when only three strips exist. Turning
    // away such empty slots is left to the click.
    const int expected = ExpectedHit(g_app.view.stripRowRect, x, y);
    const int hit = HitTestStrip(&g_app, x, y);
    Require(hit == expected, "(" + std::to_string(x) + ", " + std::to_string(y) + ") in the row " +
                                 Text(g_app.view.stripRowRect) + " hits " + std::to_string(expected) + ", not " +
                                 std::to_string(hit));
}

// Counts every GetDC since the last reset, so callers compare the numbers before and after a step.
size_t DeviceContextsAsked() {
    size_t asked = 0;
    for (const std::string& name : fake::CallNames()) {
        asked += name == "GetDC" ? 1 : 0;
    }
    return asked;
}

void Click(FuzzInput* in, const Model& model) {
    int32_t x, y;
    TakePoint(in, &x, &y);
    const int32_t count = model.layout != nullptr ? model.layout->count : 0;
    const int hit = ExpectedHit(g_app.view.stripRowRect, x, y);
    // With three strips only 50 to 52 are accepted; without a layout the count is 0 and every
    // click is refused.
    const bool accepted = hit >= 50 && hit < 50 + count;
    const int32_t selectedBefore = g_app.link.selectedStrip.load();
    const size_t askedBefore = DeviceContextsAsked();
    const size_t drawnBefore = fake::Drawings().size();

    OnLeftButtonDown(&g_app, FUZZ_WINDOW, x, y);
    CheckContextsLeftAsFound();

    const int32_t selected = g_app.link.selectedStrip.load();
    const std::string where = "a click at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    // A refused click must leave even a stale selection as it was, not correct it.
    if (!accepted) {
        Require(selected == selectedBefore && DeviceContextsAsked() == askedBefore,
                where + " beside the strips changes and draws nothing");
        return;
    }
    Require(selected == hit - 50 && selected < count, where + " selects the strip it hits, one that exists");
    Require(DeviceContextsAsked() == askedBefore + 1, where + " redraws the row through one device context");
    // Reached only with a layout, as an accepted hit needs a count above 0. The row is checked
    // against the new selection, using the rectangle of the last paint.
    CheckRowDrawing(fake::Drawings(), drawnBefore, model);
}

void Poll(FuzzInput* in, Model* model) {
    const int32_t answer = TakeByte(in) % 2 == 0 ? -1 : 0;
    // One time in three the type is any 32-bit value, otherwise 0 to 5, which covers the three
    // known layouts, no type and unknown types.
    const int32_t type = TakeByte(in) % 3 == 0 ? TakeInt32(in) : TakeByte(in) % 6;
    g_fakeMixer.dirtyAfter = answer;
    g_fakeMixer.type = type;
    PollMixer(&g_app, FUZZ_WINDOW);
    // Only the first type after a disconnect counts: type 1 followed by type 2 keeps the
    // three-strip layout. An unknown type such as 5 is also held, with no layout, so the banner
    // stays until a poll answers -1.
    if (answer >= 0 && model->mixerType == 0 && type != 0) {
        model->mixerType = type;
        model->layout = ExpectedLayoutOfType(type);
    } else if (answer < 0) {
        model->mixerType = 0;
        model->layout = nullptr;
    }
}

void SelectStrip(FuzzInput* in) {
    static const int32_t edges[] = {-1, INT_MIN, INT_MAX, 8, 7, 3};
    // Written straight into the program's state, past the click's checks, to produce selections
    // that no strip of the current layout matches.
    g_app.link.selectedStrip.store(TakeByte(in) % 2 == 0 ? TakeByte(in) % 8 : TakeOneOf(in, edges));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Each input relies on this binding, as ResetProgram doesn't bind again.
    BindFakeMixerOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size, 0};
    // Has to come before the drawing resources are created, because it rebuilds g_app, which holds
    // them.
    ResetProgram();
    CreateDrawingResources(&g_app);
    // All zero means no type and no layout, so a paint before the first successful poll is
    // expected to show the banner.
    Model model{};
    // Every pass takes at least the operation byte, so the loop ends; an operation cut short by
    // the end of the input finishes with zeros.
    while (!Exhausted(&in)) {
        switch (TakeByte(&in) % 7) {
        case 0:
            SetClientRectangle(&in);
            break;
        case 1:
            Paint(model);
            break;
        case 2:
            HitTest(&in);
            break;
        case 3:
        case 4:
            Click(&in, model);
            break;
        case 5:
            Poll(&in, &model);
            break;
        default:
            SelectStrip(&in);
            break;
        }
    }
    // The resources live through the whole script and are deleted before the count, so any object
    // still alive was left behind by one of the operations.
    DeleteDrawingResources(&g_app);
    Require(fake::LiveGdiObjects() == 0, "the drawing resources are all deleted");
    CheckContextsLeftAsFound();
    return 0;
}
