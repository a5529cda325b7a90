// The input strips of each known mixer type, and their installation in the state.
// Window thread; the audio callback reads the installed layout.
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/realtime.h"

struct AppState;

struct StripLayout {
    int32_t stripCount;
    const char* const* stripLabels;
    const int32_t* stripFirstChannel;
};

extern const StripLayout STRIP_LAYOUT_TYPE1;
extern const StripLayout STRIP_LAYOUT_TYPE2;
extern const StripLayout STRIP_LAYOUT_TYPE3;

// The layout of a mixer type, or null for a type without strips.
const StripLayout* FindStripLayout(int32_t mixerType);

// How many entries a first-channel array of one of the layouts has; 0 for null
// or for an array that belongs to no layout. Safe on the audio thread.
int32_t FirstChannelArrayLength(const int32_t* stripFirstChannel) REALTIME_SAFE;

// Reads the mixer type and installs its layout; invalidates the window when the
// type changed, and tells a screen reader when the strips shown changed.
// Correct only while mixerType is 0, as both callers (the client start's first
// poll and the poll timer) make sure: it empties the layout before it reads,
// and a type read equal to mixerType returns with the layout still empty, so a
// call while a mixer is known would leave its panel to the banner and the tone
// to no strip, although the mixer is still there.
void RefreshStripLayout(AppState* app, HWND window);

// The mixer went away: the strip count goes to 0 (the callback may be reading
// the first-channel array right now, and a count of 0 is all the panel needs to
// show the banner), the window is invalidated with erase, and a screen reader is
// told when strips showed.
void ForgetStripLayout(AppState* app, HWND window);
