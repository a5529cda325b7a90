// The 220 Hz tone: defaults, the one-second wave table and the renderer.
// InitTone runs on the window thread before the callback exists; the rest only
// inside the audio callback, on the library's thread.
#include "audio/tone.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/app_state.h"

namespace {

constexpr float TONE_FREQUENCY_HZ = 220.0f;
constexpr float TONE_GAIN = 0.1f;
constexpr double TWO_PI = 6.283185307179586;

// Samples per block of ScaleRun. GCC turns a block of a fixed count into vector
// code, a loop of unknown length only poorly (-O3) or not at all (-O2). RenderTone
// of 512 samples against memcpy of 2 x 512 floats, blocked and as one plain loop
// (bench/README.md): i686 GCC -O3, the shipped exe, 1.00 and 1.37; host GCC -O2
// 2.0 and 7.5, -O3 1.87 and 2.00; i686 clang -O3 1.46 and 1.34, the one build
// that the blocks cost (9 %).
constexpr int32_t SCALE_BLOCK = 8;

// __restrict promises that the table and the two outputs do not overlap, which
// lets the compiler keep the product in a register and write both stores as
// vectors. The table is ours; that the two output buffers are distinct and lie
// apart is an assumption about the library's buffers, which it hands over one
// per channel without saying where they lie. Each sample is still one float
// product rounded once, as in a per-sample loop.
void ScaleRun(const float* __restrict source, float gain, float* __restrict left, float* __restrict right,
              int32_t count) REALTIME_SAFE {
    int32_t j = 0;
    for (; j + SCALE_BLOCK <= count; j += SCALE_BLOCK) {
        for (int32_t k = 0; k < SCALE_BLOCK; ++k) {
            const float sample = gain * source[j + k];
            left[j + k] = sample;
            right[j + k] = sample;
        }
    }
    for (; j < count; ++j) {
        const float sample = gain * source[j];
        left[j] = sample;
        right[j] = sample;
    }
}

void WriteSilence(float* left, float* right, int32_t count) REALTIME_SAFE {
    for (int32_t j = 0; j < count; ++j) {
        left[j] = 0.0f;
        right[j] = 0.0f;
    }
}

}  // namespace

void InitTone(AppState* app) {
    if (app == nullptr) {
        return;
    }
    app->toneFrequency = TONE_FREQUENCY_HZ;
    app->toneGain = TONE_GAIN;
    app->selectedStrip.store(0, std::memory_order_release);
    app->waveTable = nullptr;
    app->waveLength = 0;
    app->wavePosition = 0;
}

void BuildWaveTable(AppState* app, int32_t sampleRate) {
    if (app == nullptr) {
        return;
    }
    // An open that was not preceded by a close would otherwise lose the old table.
    FreeWaveTable(app);
    app->waveLength = sampleRate;
    app->wavePosition = 0;
    // On a 32-bit system 4 bytes per sample of a large rate exceed size_t; such
    // a rate gets no table, and so silence, instead of a short block.
    if (sampleRate <= 0 || static_cast<uint64_t>(sampleRate) > SIZE_MAX / sizeof(float)) {
        return;
    }
    float* table = static_cast<float*>(std::malloc(static_cast<size_t>(sampleRate) * sizeof(float)));
    if (table == nullptr) {
        return;
    }
    // The phase is formed afresh for every entry, never accumulated, so the last
    // entry stays as exact as the first and the wrap back to 0 is seamless.
    const double step = (static_cast<double>(app->toneFrequency) * TWO_PI) / static_cast<double>(sampleRate);
    for (int32_t i = 0; i < sampleRate; ++i) {
        table[i] = static_cast<float>(std::sin(static_cast<double>(i) * step));
    }
    app->waveTable = table;
}

void FreeWaveTable(AppState* app) {
    if (app == nullptr) {
        return;
    }
    std::free(app->waveTable);
    app->waveTable = nullptr;
}

// Audio thread, every buffer: no allocation, no lock, no system call. The
// samples are written in runs that end at the table's wrap point.
void RenderTone(AppState* app, float* left, float* right, int32_t sampleCount) REALTIME_SAFE {
    if (app == nullptr || sampleCount <= 0) {
        return;
    }
    // Only BuildWaveTable and this function set the length and the position,
    // and they keep the position inside the table. Should either be off all the
    // same, a run would be empty or negative and the loop below would never end,
    // or read outside the table: a table without a length sounds as no table, a
    // position outside it starts the wave again at entry 0, a zero crossing.
    const float* table = app->waveTable;
    const int32_t length = app->waveLength;
    if (table == nullptr || length <= 0) {
        WriteSilence(left, right, sampleCount);
        return;
    }
    const float gain = app->toneGain;
    int32_t position = app->wavePosition;
    if (position < 0 || position >= length) {
        position = 0;
    }
    int32_t written = 0;
    while (written < sampleCount) {
        const int32_t untilWrap = length - position;
        const int32_t remaining = sampleCount - written;
        const int32_t run = remaining < untilWrap ? remaining : untilWrap;
        ScaleRun(table + position, gain, left + written, right + written, run);
        written += run;
        position += run;
        if (position >= length) {
            position = 0;
        }
    }
    app->wavePosition = position;
}
