// The panel's lengths at the window's display scale, where that scale comes
// from, and the window's frame for it. Window thread.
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
    LONG outlineWidth;  // the boxes' outlines
};

// A DPI of 0 (the zeroed record, before the client start) counts as 96.
PanelMetrics MetricsForDpi(int dpi);

// A length given at 96 DPI, at `dpi`, rounded as Windows rounds (MulDiv).
int ScaleToDpi(int length, int dpi);

// The window's DPI: GetDpiForWindow where user32 has it (Windows 10 1607 and
// later), else the screen's.
int WindowDpi(HWND window);

// The window's own DPI as GetDpiForWindow gives it, or 0 where user32 has no
// GetDpiForWindow (before Windows 10 1607: one scale for every screen, the
// screen's) or it does not know the window.
int OwnWindowDpi(HWND window);

// The screen's DPI (LOGPIXELSY), the system's scale: what the window is sized
// for before it exists. 96 when the screen cannot be asked.
int ScreenDpi();

struct FrameSize {
    int width;
    int height;
};

// The outer size, frame included, of a window of `style` and `exStyle` (no
// menu) at `dpi`, for an outer size given at 96 DPI: its client area at 96 DPI
// scaled, in the frame of `dpi` (AdjustWindowRectExForDpi, Windows 10 1607 and
// later). Where user32 cannot work out a frame for a DPI, the outer size scaled.
FrameSize FrameSizeForDpi(int width96, int height96, DWORD style, DWORD exStyle, int dpi);

// At WM_NCCREATE: asks Windows to scale the title bar and the frame with the
// window's scale (EnableNonClientDpiScaling). Windows 10 1607 runs the program
// per-monitor v1, which scales them only when asked; from 1703 on, per-monitor
// v2 scales them anyway, and before 1607 user32 has no such function.
void EnableFrameScaling(HWND window);
