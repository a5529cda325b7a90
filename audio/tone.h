// The tone: its frequency and gain, the one-second wave table and the renderer.
// InitTone runs on the window thread before the callback exists; the rest only
// inside the audio callback, on the library's thread.
#pragma once

#include <cstdint>

#include "audio/realtime.h"

struct AppState;

// The tone the program plays: a sine of this frequency, in hertz, a whole
// number so that one second holds whole cycles, scaled by this linear gain
// (its peak, of full scale 1.0). Everything that names, shows or checks the
// tone reads these two.
constexpr float TONE_FREQUENCY_HZ = 220.0f;
constexpr float TONE_GAIN = 0.1f;

// TONE_FREQUENCY_HZ at TONE_GAIN; no table.
void InitTone(AppState* app);

// Allocates and fills one second of the tone at sampleRate; leaves no table
// (silence) for a rate of 0 or less, or when the memory cannot be had. For a
// whole frequency each entry is the sine of its exact phase, within one float
// ulp of the correctly rounded value, from one sine per distinct phase of the
// first half cycle: a quarter of the period rate / gcd(frequency, rate), half
// where that period is odd. Any other frequency takes a sine per entry.
void BuildWaveTable(AppState* app, int32_t sampleRate);

void FreeWaveTable(AppState* app);

// Writes sampleCount samples of the tone, identical, into both buffers and
// advances the table position; zeros when there is no table, nothing for a null record.
void RenderTone(AppState* app, float* left, float* right, int32_t sampleCount) REALTIME_SAFE;
