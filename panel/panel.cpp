// The window's drawing (strip row or banner, status box), the choice of strip
// by mouse and keyboard, the keyboard focus, and the events that tell a screen
// reader of each change. Window thread; the audio callback only reads selectedStrip.
#include "panel/panel.h"

#include <oleacc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "panel/display_scale.h"
#include "panel/panel_colors.h"

namespace {

constexpr LONG LABEL_FONT_WEIGHT = 800;
constexpr char LABEL_FONT_FACE[] = "Arial";

constexpr UINT BOX_TEXT_FORMAT = DT_SINGLELINE | DT_VCENTER | DT_CENTER;

// Below this gain the logarithm means nothing to a listener; the level then reads -100 dB.
constexpr float SILENT_GAIN = 1e-5f;
static_assert(std::bit_cast<uint32_t>(SILENT_GAIN) == 0x3727C5ACu, "the threshold is this exact float");
constexpr double SILENT_LEVEL_DB = -100.0;

// What a drawing function found selected in the device context, to put back
// before it returns; null while no selection of that kind has succeeded.
struct Selection {
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ font;
};

// A tool that could not be made is a null handle, and selecting it fails
// without changing the device context. So the object the context came with is
// what the first selection that succeeds replaces, even when that is a later one.
void SelectKeepingFound(HDC dc, HGDIOBJ object, HGDIOBJ* found) {
    HGDIOBJ replaced = SelectObject(dc, object);
    if (*found == nullptr) {
        *found = replaced;
    }
}

Selection SelectTools(HDC dc, HPEN pen, HBRUSH brush, HFONT font) {
    Selection found = {};
    SelectKeepingFound(dc, pen, &found.pen);
    SelectKeepingFound(dc, brush, &found.brush);
    SelectKeepingFound(dc, font, &found.font);
    return found;
}

void PutBack(HDC dc, HGDIOBJ found) {
    if (found != nullptr) {
        SelectObject(dc, found);
    }
}

void RestoreTools(HDC dc, const Selection& found) {
    PutBack(dc, found.pen);
    PutBack(dc, found.brush);
    PutBack(dc, found.font);
}

// The geometry is worked out in 64 bits: a client rectangle near the ends of
// the 32-bit range would overflow the margins and the slot widths. A coordinate
// beyond that range becomes the nearest one a RECT can hold, which keeps every
// box in order and a hit test consistent with what is drawn.
LONG ClampToLong(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

RECT MakeRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    RECT rect;
    rect.left = ClampToLong(left);
    rect.top = ClampToLong(top);
    rect.right = ClampToLong(right);
    rect.bottom = ClampToLong(bottom);
    return rect;
}

RECT StripRowFromClient(const RECT& client, const PanelMetrics& metrics) {
    const int64_t top = client.top;
    return MakeRect(int64_t{client.left} + metrics.rowMargin, top + metrics.rowMargin,
                    int64_t{client.right} - metrics.rowMargin, top + metrics.rowMargin + metrics.rowHeight);
}

RECT StatusBoxFromClient(const RECT& client, const PanelMetrics& metrics) {
    return MakeRect(int64_t{client.left} + metrics.rowMargin, int64_t{client.top} + metrics.statusTop,
                    int64_t{client.right} - metrics.rowMargin, int64_t{client.bottom} - metrics.statusBottomMargin);
}

// The lengths of the scale the font and the rectangles were last made for.
PanelMetrics MetricsOf(const AppState* app) {
    return MetricsForDpi(app->view.dpi);
}

// C++ division truncates toward zero, also for a row narrower than nothing.
int64_t SlotWidth(const RECT& row) {
    return (int64_t{row.right} - row.left) / STRIP_SLOTS;
}

RECT SlotRect(const RECT& row, int64_t slotWidth, int slot, LONG slotGap) {
    const int64_t left = row.left + slot * slotWidth;
    return MakeRect(left, row.top, left + slotWidth - slotGap, row.bottom);
}

bool ContainsInclusive(const RECT& rect, int x, int y) {
    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

void DrawTextBox(HDC dc, RECT box, const char* text) {
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    DrawTextA(dc, text, -1, &box, BOX_TEXT_FORMAT);
}

struct SlotLook {
    HPEN outline;
    HBRUSH fill;
    COLORREF text;
};

// An empty slot has no text, so its text colour draws nothing.
SlotLook LookOfSlot(const AppState* app, int slot, const char* text, int32_t selectedStrip) {
    const PanelView& view = app->view;
    if (text[0] == '\0') {
        return {view.outlines.empty, view.frameTool.brush, view.palette.labelText};
    }
    if (slot == selectedStrip) {
        return {view.outlines.strip, view.selectedTool.brush, view.palette.selectedText};
    }
    return {view.outlines.strip, view.stripTool.brush, view.palette.labelText};
}

// Windows hides keyboard cues until the keyboard is used, as the user's settings ask.
bool ShowsFocusCues(HWND window) {
    return (SendMessageA(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

// A strip key is the keyboard in use: as Windows' own controls do when they are
// driven from the keyboard, ask for the focus cues to show. Windows answers with
// WM_UPDATEUISTATE when that changes anything, and the row is drawn again then.
void RequestFocusCues(HWND window) {
    SendMessageA(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

// Drawn last, over the button's fill and label; the next drawing of the row paints it away.
void DrawFocusRectangle(const AppState* app, HDC dc, const RECT& row, int64_t slotWidth) {
    if (!app->view.keyboardFocus || !ShowsFocusCues(app->window.hwnd)) {
        return;
    }
    const PanelMetrics metrics = MetricsOf(app);
    const RECT button = SlotRect(row, slotWidth, PlayingStrip(app), metrics.slotGap);
    const LONG inset = metrics.focusInset;
    RECT focus = MakeRect(int64_t{button.left} + inset, int64_t{button.top} + inset, int64_t{button.right} - inset,
                          int64_t{button.bottom} - inset);
    DrawFocusRect(dc, &focus);
}

// Labels at or beyond the strip count are never read: the table may be shorter than the row.
void DrawStripButtons(const AppState* app, HDC dc, int32_t stripCount, Selection* found) {
    const RECT row = app->view.stripRowRect;
    const int64_t slotWidth = SlotWidth(row);
    const LONG slotGap = MetricsOf(app).slotGap;
    const int32_t selectedStrip = app->link.selectedStrip.load(std::memory_order_acquire);
    for (int slot = 0; slot < STRIP_SLOTS; ++slot) {
        const char* text = slot < stripCount ? app->link.stripLabels[slot] : "";
        const SlotLook look = LookOfSlot(app, slot, text, selectedStrip);
        SelectKeepingFound(dc, look.outline, &found->pen);
        SelectKeepingFound(dc, look.fill, &found->brush);
        SetTextColor(dc, look.text);
        DrawTextBox(dc, SlotRect(row, slotWidth, slot, slotGap), text);
    }
    DrawFocusRectangle(app, dc, row, slotWidth);
}

void DrawStatusBox(const AppState* app, HDC dc) {
    const Selection found = SelectTools(dc, app->view.outlines.status, app->view.frameTool.brush, app->view.labelFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, app->view.palette.statusText);
    char statusText[STATUS_TEXT_SIZE];
    FormatStatusText(app, statusText);
    DrawTextBox(dc, app->view.statusRect, statusText);
    RestoreTools(dc, found);
}

LOGFONTA LabelFontDescription(int dpi) {
    LOGFONTA description = {};
    description.lfHeight = MetricsForDpi(dpi).labelFontHeight;
    description.lfWeight = LABEL_FONT_WEIGHT;
    std::memcpy(description.lfFaceName, LABEL_FONT_FACE, sizeof LABEL_FONT_FACE);
    return description;
}

void CreateLabelFont(AppState* app) {
    const LOGFONTA fontDescription = LabelFontDescription(app->view.dpi);
    app->view.labelFont = CreateFontIndirectA(&fontDescription);
}

// The tools and the texts' colours come from one palette, read as they are made.
void CreateColorTools(AppState* app) {
    app->view.palette = CurrentPalette();
    CreateColorTool(&app->view.frameTool, app->view.palette.frame);
    CreateColorTool(&app->view.stripTool, app->view.palette.strip);
    CreateColorTool(&app->view.selectedTool, app->view.palette.selected);
}

void DeleteColorTools(AppState* app) {
    DeleteColorTool(&app->view.frameTool);
    DeleteColorTool(&app->view.stripTool);
    DeleteColorTool(&app->view.selectedTool);
}

// Inside the frame: however wide the scale makes it, an outline stays within
// its box, so the boxes keep the places the hit test and a screen reader give them.
HPEN CreateOutlinePen(COLORREF color, int dpi) {
    return CreatePen(PS_INSIDEFRAME, MetricsForDpi(dpi).outlineWidth, color);
}

// In the palette's colours, for the scale of the font: made after both.
void CreateOutlinePens(AppState* app) {
    PanelView& view = app->view;
    view.outlines.strip = CreateOutlinePen(view.palette.stripOutline, view.dpi);
    view.outlines.status = CreateOutlinePen(view.palette.statusOutline, view.dpi);
    view.outlines.empty = CreateOutlinePen(view.palette.emptyOutline, view.dpi);
}

void DeleteOutlinePen(HPEN* pen) {
    if (*pen != nullptr) {
        DeleteObject(*pen);
    }
    *pen = nullptr;
}

void DeleteOutlinePens(AppState* app) {
    DeleteOutlinePen(&app->view.outlines.strip);
    DeleteOutlinePen(&app->view.outlines.status);
    DeleteOutlinePen(&app->view.outlines.empty);
}

// The keys' answer when they name no strip at all, as opposed to one that is not present.
constexpr int32_t NOT_A_STRIP_KEY = INT32_MIN;

int32_t StripOfMove(StripMove move, int32_t place, int32_t current, int32_t stripCount) {
    switch (move) {
    case StripMove::Previous:
        return current - 1;
    case StripMove::Next:
        return current + 1;
    case StripMove::First:
        return 0;
    case StripMove::Last:
        return stripCount - 1;
    case StripMove::Numbered:
        return place;
    }
    return NOT_A_STRIP_KEY;
}

int32_t StripForKey(WPARAM key, int32_t current, int32_t stripCount) {
    for (const StripKey& stripKey : STRIP_KEYS) {
        if (key >= stripKey.firstKey && key <= stripKey.lastKey) {
            return StripOfMove(stripKey.move, static_cast<int32_t>(key - stripKey.firstKey), current, stripCount);
        }
    }
    return NOT_A_STRIP_KEY;
}

// Held with a strip key, a modifier makes it some other command, none of the panel's.
bool ModifierHeld() {
    return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0 || GetKeyState(VK_SHIFT) < 0;
}

// MSAA numbers the client's children from 1: strip i is child i + 1.
void NotifyClient(HWND window, DWORD event, LONG child) {
    NotifyWinEvent(event, window, OBJID_CLIENT, child);
}

LONG ChildOfStrip(int32_t strip) {
    return strip + 1;
}

void AnnounceSelection(const AppState* app, HWND window, int32_t left, int32_t reached) {
    NotifyClient(window, EVENT_OBJECT_SELECTION, ChildOfStrip(reached));
    if (left == reached) {
        return;
    }
    NotifyClient(window, EVENT_OBJECT_STATECHANGE, ChildOfStrip(left));
    NotifyClient(window, EVENT_OBJECT_STATECHANGE, ChildOfStrip(reached));
    if (app->view.keyboardFocus) {
        NotifyClient(window, EVENT_OBJECT_FOCUS, ChildOfStrip(reached));
    }
}

void RedrawStripRow(AppState* app, HWND window) {
    HDC dc = GetDC(window);
    DrawStripRow(app, dc);
    ReleaseDC(window, dc);
}

}  // namespace

double LevelInDecibels(float gain) {
    if (!(gain >= SILENT_GAIN)) {  // also catches NaN, which compares false
        return SILENT_LEVEL_DB;
    }
    return 20.0 * std::log10(static_cast<double>(gain));
}

int CreateDrawingResources(AppState* app) {
    if (app == nullptr) {
        return -1;
    }
    app->view.dpi = WindowDpi(app->window.hwnd);
    CreateLabelFont(app);
    CreateColorTools(app);
    CreateOutlinePens(app);
    return 0;
}

int DeleteDrawingResources(AppState* app) {
    if (app == nullptr) {
        return -1;
    }
    if (app->view.labelFont != nullptr) {
        DeleteObject(app->view.labelFont);
    }
    app->view.labelFont = nullptr;
    DeleteColorTools(app);
    DeleteOutlinePens(app);
    return 0;
}

void OnDpiChanged(AppState* app, HWND window, int dpi, const RECT* suggested) {
    if (app == nullptr) {
        return;
    }
    app->view.dpi = dpi;
    if (app->view.labelFont != nullptr) {
        DeleteObject(app->view.labelFont);
    }
    CreateLabelFont(app);
    DeleteOutlinePens(app);
    CreateOutlinePens(app);
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
}

void RefreshPanelColors(AppState* app, HWND window) {
    if (app == nullptr) {
        return;
    }
    DeleteColorTools(app);
    DeleteOutlinePens(app);
    CreateColorTools(app);
    CreateOutlinePens(app);
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT OnEraseBackground(AppState* app, HWND window, HDC dc) {
    if (app == nullptr) {
        return 0;
    }
    if (!app->view.palette.highContrast) {
        return DefWindowProcA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    }
    RECT client = {};
    GetClientRect(window, &client);
    FillRect(dc, &client, app->view.frameTool.brush);
    return 1;
}

void PaintWindow(AppState* app, HWND window, HDC dc) {
    if (app == nullptr) {
        return;
    }
    RECT client = {};
    GetClientRect(window, &client);
    const PanelMetrics metrics = MetricsOf(app);
    app->view.stripRowRect = StripRowFromClient(client, metrics);
    app->view.statusRect = StatusBoxFromClient(client, metrics);
    DrawStripRow(app, dc);
    DrawStatusBox(app, dc);
}

void DrawStripRow(AppState* app, HDC dc) {
    if (app == nullptr) {
        return;
    }
    Selection found = SelectTools(dc, app->view.outlines.strip, app->view.stripTool.brush, app->view.labelFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, app->view.palette.labelText);
    const int32_t stripCount = app->link.stripCount.load(std::memory_order_acquire);
    if (stripCount < 1 || app->link.stripLabels == nullptr) {
        DrawTextBox(dc, app->view.stripRowRect, BANNER_TEXT);
    } else {
        DrawStripButtons(app, dc, stripCount, &found);
    }
    RestoreTools(dc, found);
}

int HitTestStrip(const AppState* app, int x, int y) {
    if (app == nullptr) {
        return -1;
    }
    const RECT row = app->view.stripRowRect;
    const int64_t slotWidth = SlotWidth(row);
    const LONG slotGap = MetricsOf(app).slotGap;
    for (int slot = 0; slot < STRIP_SLOTS; ++slot) {
        if (ContainsInclusive(SlotRect(row, slotWidth, slot, slotGap), x, y)) {
            return STRIP_ID_BASE + slot;
        }
    }
    return -1;
}

void OnLeftButtonDown(AppState* app, HWND window, int x, int y) {
    const int id = HitTestStrip(app, x, y);
    if (id >= STRIP_ID_BASE) {
        SelectStrip(app, window, id - STRIP_ID_BASE);
    }
}

int SelectStrip(AppState* app, HWND window, int32_t strip) {
    if (app == nullptr || strip < 0 || strip >= app->link.stripCount.load(std::memory_order_acquire)) {
        return -1;
    }
    const int32_t left = PlayingStrip(app);
    app->link.selectedStrip.store(strip, std::memory_order_release);
    RedrawStripRow(app, window);
    AnnounceSelection(app, window, left, strip);
    return 0;
}

void ResetStripSelection(AppState* app) {
    if (app == nullptr) {
        return;
    }
    app->link.selectedStrip.store(0, std::memory_order_release);
}

LRESULT OnKeyDown(AppState* app, HWND window, WPARAM key, LPARAM keyData) {
    if (app == nullptr) {
        return 0;
    }
    const int32_t stripCount = app->link.stripCount.load(std::memory_order_acquire);
    const int32_t strip = StripForKey(key, PlayingStrip(app), stripCount);
    if (strip == NOT_A_STRIP_KEY || ModifierHeld()) {
        return DefWindowProcA(window, WM_KEYDOWN, key, keyData);
    }
    SelectStrip(app, window, strip);
    RequestFocusCues(window);
    return 0;
}

void OnSetFocus(AppState* app, HWND window) {
    if (app == nullptr) {
        return;
    }
    app->view.keyboardFocus = true;
    RedrawStripRow(app, window);
    NotifyClient(window, EVENT_OBJECT_FOCUS, FocusedChild(app));
}

void OnKillFocus(AppState* app, HWND window) {
    if (app == nullptr) {
        return;
    }
    app->view.keyboardFocus = false;
    RedrawStripRow(app, window);
}

LRESULT OnUpdateUiState(AppState* app, HWND window, WPARAM wParam, LPARAM lParam) {
    const LRESULT answer = DefWindowProcA(window, WM_UPDATEUISTATE, wParam, lParam);
    if (app != nullptr && app->view.keyboardFocus) {
        RedrawStripRow(app, window);
    }
    return answer;
}

ShownStrips StripsShown(const AppState* app) {
    const int32_t stripCount = app->link.stripCount.load(std::memory_order_acquire);
    if (app->link.stripLabels == nullptr || stripCount < 1) {
        return {nullptr, 0};
    }
    return {app->link.stripLabels, stripCount};
}

// The client's name is the banner's text exactly while no strips show.
void AnnounceStripChange(const AppState* app, HWND window, ShownStrips before) {
    const ShownStrips now = StripsShown(app);
    if (now.count == before.count && now.labels == before.labels) {
        return;
    }
    NotifyClient(window, EVENT_OBJECT_REORDER, CHILDID_SELF);
    if ((now.count == 0) != (before.count == 0)) {
        NotifyClient(window, EVENT_OBJECT_NAMECHANGE, CHILDID_SELF);
    }
    if (app->view.keyboardFocus) {
        NotifyClient(window, EVENT_OBJECT_FOCUS, FocusedChild(app));
    }
}

int32_t PlayingStrip(const AppState* app) {
    const int32_t selected = app->link.selectedStrip.load(std::memory_order_acquire);
    return selected >= 0 && selected < app->link.stripCount.load(std::memory_order_acquire) ? selected : 0;
}

RECT StripButtonRect(const AppState* app, int slot) {
    const RECT row = app->view.stripRowRect;
    return SlotRect(row, SlotWidth(row), slot, MetricsOf(app).slotGap);
}

void FormatStatusText(const AppState* app, char* text) {
    std::snprintf(text, STATUS_TEXT_SIZE, STATUS_FORMAT, static_cast<double>(app->tone.toneFrequency),
                  LevelInDecibels(app->tone.toneGain));
}

LONG FocusedChild(const AppState* app) {
    return StripsShown(app).count > 0 ? ChildOfStrip(PlayingStrip(app)) : CHILDID_SELF;
}
