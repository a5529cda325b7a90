// The one state record of the program and the identifiers of the shell. A
// record of records: each sub-record has one owner, named with the thread that
// writes it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "panel/color_tool.h"
#include "panel/panel_colors.h"

class StripListAccessible;

constexpr int CMD_START_AUDIO = 200;
constexpr UINT_PTR IDT_PARAM_POLL = 16489;
constexpr UINT PARAM_POLL_PERIOD_MS = 500;
constexpr DWORD START_AUDIO_DELAY_MS = 50;

// The main window and its poll timer. Window thread; the audio callback reads
// hwnd, which is written once, before the callback is registered.
struct ShellWindow {
    HWND hwnd;
    UINT_PTR timerId;
};

// What the window thread tells the audio callback: the installed strip layout
// and the strip the tone is on. Window thread (the layout: client start and
// poll; the selection: a click, a key or a screen reader); the callback loads
// the three atomics with acquire, and sets selectedStrip back to 0 when it is
// out of range. The window thread stores them with release.
struct MixerLink {
    int32_t mixerType;  // window thread only
    std::atomic<int32_t> stripCount;
    const char* const* stripLabels;  // window thread only
    std::atomic<const int32_t*> stripFirstChannel;
    std::atomic<int32_t> selectedStrip;
};

// What the panel draws with, where, at which scale and in which colours, and
// whether the window has the keyboard focus. Window thread.
struct PanelView {
    HFONT labelFont;
    ColorTool frameTool;
    ColorTool stripTool;
    ColorTool selectedTool;
    OutlinePens outlines;  // made for the scale and in the colours of the moment
    RECT stripRowRect;
    RECT statusRect;
    int32_t dpi;           // the scale the font and the rectangles are made for; 0 until the client start
    PanelPalette palette;  // the colours the tools were made in, and the texts' colours
    bool keyboardFocus;    // between WM_SETFOCUS and WM_KILLFOCUS
};

// The tone. Its frequency and gain: the window thread, once, before the
// callback is registered; the status line reads them too. The wave table: the
// audio thread alone once the callback is registered.
struct ToneState {
    float toneFrequency;
    float toneGain;
    float* waveTable;
    int32_t waveLength;
    int32_t wavePosition;
};

// The object a screen reader holds. Window thread.
struct AccessibleHost {
    StripListAccessible* object;  // made at a screen reader's first request
    bool retired;                 // set at WM_DESTROY: no object is made after it
};

// Exactly one exists (static storage, zeroed at start) and it never moves: the
// library hands its address back to the audio callback.
struct AppState {
    ShellWindow window;
    MixerLink link;
    PanelView view;
    ToneState tone;
    AccessibleHost accessible;
};

static_assert(std::atomic<int32_t>::is_always_lock_free, "strip fields must be lock-free");
static_assert(std::atomic<const int32_t*>::is_always_lock_free, "strip fields must be lock-free");
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "one 32-bit value");
static_assert(alignof(std::atomic<int32_t>) == alignof(int32_t), "aligned like an int32_t");
