// The panel's lengths at the window's display scale, where that scale comes
// from, and the window's frame for it. Window thread.
#include "panel/display_scale.h"

#include "host/library_loader.h"

namespace {

constexpr int ROW_MARGIN = 10;
constexpr int ROW_HEIGHT = 50;
constexpr int STATUS_TOP = 90;
constexpr int STATUS_BOTTOM_MARGIN = 20;
constexpr int SLOT_GAP = 10;
constexpr int FOCUS_RECT_INSET = 4;
constexpr int LABEL_FONT_HEIGHT = 24;
constexpr int OUTLINE_WIDTH = 1;

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);

// The functions of a newer user32 than the oldest Windows the program runs on.
// user32 is among the exe's own imports, so it is loaded already and is only
// looked up here, never loaded. Null where this Windows has no such function.
template <typename Function>
Function FindInUser32(const char* name) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    Function function = nullptr;
    if (user32 != nullptr) {
        LookUp(user32, name, &function);
    }
    return function;
}

// The client area that a frame of `dpi` leaves inside `outer`; false when user32
// cannot work out the frame.
bool ClientInFrame(AdjustWindowRectExForDpiFunction adjust, const FrameSize& outer, DWORD style, DWORD exStyle, int dpi,
                   FrameSize* client) {
    RECT frame = {0, 0, 0, 0};
    if (!adjust(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        return false;
    }
    client->width = outer.width - (frame.right - frame.left);
    client->height = outer.height - (frame.bottom - frame.top);
    return true;
}

}  // namespace

int ScaleToDpi(int length, int dpi) {
    return MulDiv(length, dpi, BASE_DPI);
}

PanelMetrics MetricsForDpi(int dpi) {
    const int scale = dpi > 0 ? dpi : BASE_DPI;
    PanelMetrics metrics;
    metrics.rowMargin = ScaleToDpi(ROW_MARGIN, scale);
    metrics.rowHeight = ScaleToDpi(ROW_HEIGHT, scale);
    metrics.statusTop = ScaleToDpi(STATUS_TOP, scale);
    metrics.statusBottomMargin = ScaleToDpi(STATUS_BOTTOM_MARGIN, scale);
    metrics.slotGap = ScaleToDpi(SLOT_GAP, scale);
    metrics.focusInset = ScaleToDpi(FOCUS_RECT_INSET, scale);
    metrics.labelFontHeight = ScaleToDpi(LABEL_FONT_HEIGHT, scale);
    metrics.outlineWidth = ScaleToDpi(OUTLINE_WIDTH, scale);
    return metrics;
}

int WindowDpi(HWND window) {
    const int dpi = OwnWindowDpi(window);
    return dpi > 0 ? dpi : ScreenDpi();
}

// GetDpiForWindow answers 0 for a handle that is no window.
int OwnWindowDpi(HWND window) {
    const auto getDpiForWindow = FindInUser32<GetDpiForWindowFunction>("GetDpiForWindow");
    return getDpiForWindow != nullptr ? static_cast<int>(getDpiForWindow(window)) : 0;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : BASE_DPI;
}

FrameSize FrameSizeForDpi(int width96, int height96, DWORD style, DWORD exStyle, int dpi) {
    const FrameSize outerScaled = {ScaleToDpi(width96, dpi), ScaleToDpi(height96, dpi)};
    const auto adjust = FindInUser32<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    FrameSize client96 = {0, 0};
    if (adjust == nullptr || !ClientInFrame(adjust, {width96, height96}, style, exStyle, BASE_DPI, &client96)) {
        return outerScaled;
    }
    RECT outer = {0, 0, ScaleToDpi(client96.width, dpi), ScaleToDpi(client96.height, dpi)};
    if (!adjust(&outer, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        return outerScaled;
    }
    return {outer.right - outer.left, outer.bottom - outer.top};
}

void EnableFrameScaling(HWND window) {
    const auto enable = FindInUser32<EnableNonClientDpiScalingFunction>("EnableNonClientDpiScaling");
    if (enable != nullptr) {
        enable(window);
    }
}
