// The panel's lengths at the window's display scale, and where that scale comes
// from. Window thread.
#pragma once

#include <windows.h>

// Windows' 100 %: the panel's lengths are given at 96 dots per inch.
constexpr int BASE_DPI = 96;

// Every length of the panel in pixels at one DPI. The drawing, the hit test and
// the accessible locations all take their lengths from here, so they agree at
// every scale.
struct PanelMetrics {
    LONG rowMargin;  // the row and the status box inside the client's left, top and right edges
    LONG rowHeight;
    LONG statusTop;           // from the client's top
    LONG statusBottomMargin;  // from the client's bottom
    LONG slotGap;             // after each slot
    LONG focusInset;          // the focus rectangle inside the playing strip's button
    LONG labelFontHeight;
};

// A DPI of 0 (the zeroed record, before the client start) counts as 96.
PanelMetrics MetricsForDpi(int dpi);

// A length given at 96 DPI, at `dpi`, rounded as Windows rounds (MulDiv).
int ScaleToDpi(int length, int dpi);

// The window's DPI: GetDpiForWindow where user32 has it (Windows 10 1607 and
// later), else the screen's.
int WindowDpi(HWND window);

// The screen's DPI (LOGPIXELSY), the system's scale: what the window is sized
// for before it exists. 96 when the screen cannot be asked.
int ScreenDpi();
