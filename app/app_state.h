// The one state record of the program and the identifiers of the shell.
// Shared by the window thread and the library's audio thread; see the field notes.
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

// Exactly one exists (static storage, zeroed at start) and it never moves: the
// library hands its address back to the audio callback.
//
// Fields that both threads touch are single aligned 32-bit values. The three
// that change while the callback runs (stripCount, stripFirstChannel,
// selectedStrip) are atomics: the window thread stores with release, the
// callback loads with acquire. hwnd and the tone fields are written before the
// callback is registered and never again; the wave-table fields belong to the
// callback once it is registered.
struct AppState {
    HWND hwnd;
    UINT_PTR timerId;
    int32_t mixerType;
    std::atomic<int32_t> stripCount;
    const char* const* stripLabels;
    std::atomic<const int32_t*> stripFirstChannel;
    HFONT labelFont;
    ColorTool frameTool;
    ColorTool stripTool;
    ColorTool selectedTool;
    RECT stripRowRect;
    RECT statusRect;
    int32_t dpi;           // the scale the font and the rectangles are made for; 0 until the client start
    PanelPalette palette;  // the colours the tools were made in, and the texts' colours
    float toneFrequency;
    float toneGain;
    std::atomic<int32_t> selectedStrip;
    float* waveTable;
    int32_t waveLength;
    int32_t wavePosition;
    StripListAccessible* accessible;  // made at a screen reader's first request; window thread only
    bool accessibleRetired;           // set at WM_DESTROY: no object is made after it; window thread only
    bool keyboardFocus;               // between WM_SETFOCUS and WM_KILLFOCUS; window thread only
};

static_assert(std::atomic<int32_t>::is_always_lock_free, "strip fields must be lock-free");
static_assert(std::atomic<const int32_t*>::is_always_lock_free, "strip fields must be lock-free");
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "one 32-bit value");
static_assert(alignof(std::atomic<int32_t>) == alignof(int32_t), "aligned like an int32_t");
