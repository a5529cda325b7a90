// The input strips of each known mixer type, and their installation in the state.
// The tables are constants that the simulator and the fact printer read too.
// Window thread; the audio callback reads the installed layout.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "audio/realtime.h"

struct AppState;

struct StripLayout {
    int32_t stripCount;
    const char* const* stripLabels;
    const int32_t* stripFirstChannel;
    // The channels of the mixer's input stage: the last strip ends there. The
    // program never reads it; the simulated mixer builds its buffers this wide.
    int32_t inputChannels;
};

// One string per label: every layout that shows a label points to the same text.
inline constexpr char LABEL_P_IN1[] = "P.IN1";
inline constexpr char LABEL_P_IN2[] = "P.IN2";
inline constexpr char LABEL_P_IN3[] = "P.IN3";
inline constexpr char LABEL_P_IN4[] = "P.IN4";
inline constexpr char LABEL_P_IN5[] = "P.IN5";
inline constexpr char LABEL_V_IN1[] = "V.IN1";
inline constexpr char LABEL_V_IN2[] = "V.IN2";
inline constexpr char LABEL_V_IN3[] = "V.IN3";

inline constexpr const char* TYPE1_LABELS[] = {LABEL_P_IN1, LABEL_P_IN2, LABEL_V_IN1};
inline constexpr const char* TYPE2_LABELS[] = {LABEL_P_IN1, LABEL_P_IN2, LABEL_P_IN3, LABEL_V_IN1, LABEL_V_IN2};
inline constexpr const char* TYPE3_LABELS[] = {LABEL_P_IN1, LABEL_P_IN2, LABEL_P_IN3, LABEL_P_IN4,
                                               LABEL_P_IN5, LABEL_V_IN1, LABEL_V_IN2, LABEL_V_IN3};

// A "P.IN" strip is a physical input of two channels, a "V.IN" strip a virtual one of eight.
inline constexpr int32_t PHYSICAL_STRIP_CHANNELS = 2;
inline constexpr int32_t VIRTUAL_STRIP_CHANNELS = 8;

inline constexpr int32_t TYPE1_FIRST_CHANNELS[] = {0, 2, 4};
inline constexpr int32_t TYPE2_FIRST_CHANNELS[] = {0, 2, 4, 6, 14};
inline constexpr int32_t TYPE3_FIRST_CHANNELS[] = {0, 2, 4, 6, 8, 10, 18, 26};

static_assert(std::size(TYPE1_LABELS) == std::size(TYPE1_FIRST_CHANNELS), "one label per strip");
static_assert(std::size(TYPE2_LABELS) == std::size(TYPE2_FIRST_CHANNELS), "one label per strip");
static_assert(std::size(TYPE3_LABELS) == std::size(TYPE3_FIRST_CHANNELS), "one label per strip");

// Every layout ends with a "V.IN" strip.
template <size_t STRIPS>
constexpr StripLayout MakeStripLayout(const char* const (&labels)[STRIPS], const int32_t (&firstChannels)[STRIPS]) {
    return {static_cast<int32_t>(STRIPS), labels, firstChannels, firstChannels[STRIPS - 1] + VIRTUAL_STRIP_CHANNELS};
}

inline constexpr StripLayout STRIP_LAYOUT_TYPE1 = MakeStripLayout(TYPE1_LABELS, TYPE1_FIRST_CHANNELS);
inline constexpr StripLayout STRIP_LAYOUT_TYPE2 = MakeStripLayout(TYPE2_LABELS, TYPE2_FIRST_CHANNELS);
inline constexpr StripLayout STRIP_LAYOUT_TYPE3 = MakeStripLayout(TYPE3_LABELS, TYPE3_FIRST_CHANNELS);

// The known mixer types, 1 upward, in order: type t has KNOWN_LAYOUTS[t - 1].
inline constexpr const StripLayout* KNOWN_LAYOUTS[] = {&STRIP_LAYOUT_TYPE1, &STRIP_LAYOUT_TYPE2, &STRIP_LAYOUT_TYPE3};
inline constexpr int32_t KNOWN_MIXER_TYPES = static_cast<int32_t>(std::size(KNOWN_LAYOUTS));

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
