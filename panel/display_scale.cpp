// The panel's lengths at the window's display scale, and where that scale comes
// from. Window thread.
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

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// user32 is among the exe's own imports, so it is loaded already and is only
// looked up here, never loaded.
GetDpiForWindowFunction FindGetDpiForWindow() {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    GetDpiForWindowFunction getDpiForWindow = nullptr;
    if (user32 != nullptr) {
        LookUp(user32, "GetDpiForWindow", &getDpiForWindow);
    }
    return getDpiForWindow;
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
    return metrics;
}

// GetDpiForWindow answers 0 for a handle that is no window.
int WindowDpi(HWND window) {
    const GetDpiForWindowFunction getDpiForWindow = FindGetDpiForWindow();
    const int dpi = getDpiForWindow != nullptr ? static_cast<int>(getDpiForWindow(window)) : 0;
    return dpi > 0 ? dpi : ScreenDpi();
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : BASE_DPI;
}
