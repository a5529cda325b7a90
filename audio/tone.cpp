// The tone: its defaults, the one-second wave table and the renderer.
// InitTone runs on the window thread before the callback exists; the rest only
// inside the audio callback, on the library's thread.
#include "audio/tone.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/app_state.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double HALF_PI = 1.5707963267948966;  // bit pattern 0x3FF921FB54442D18

// clang's effect check cannot see into the C library's sin and would take it
// for a call that may block; its builtin form the check accepts. Both forms
// call the same sin of the C library.
#if defined(__GNUC__)
#define SINE_OF __builtin_sin
#else
#define SINE_OF std::sin
#endif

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

// The greatest common divisor of cycles and length, and the x, between 0 and
// length / divisor - 1, with (cycles / divisor) * x = 1 modulo length / divisor:
// the extended Euclidean algorithm.
struct CommonDivisor {
    int64_t divisor;
    int64_t inverse;
};

CommonDivisor FindCommonDivisor(int64_t cycles, int64_t length) REALTIME_SAFE {
    int64_t remainder = length;
    int64_t nextRemainder = cycles;
    int64_t factor = 0;
    int64_t nextFactor = 1;
    while (nextRemainder != 0) {
        const int64_t quotient = remainder / nextRemainder;
        const int64_t newRemainder = remainder - quotient * nextRemainder;
        remainder = nextRemainder;
        nextRemainder = newRemainder;
        const int64_t newFactor = factor - quotient * nextFactor;
        factor = nextFactor;
        nextFactor = newFactor;
    }
    const int64_t period = length / remainder;
    factor %= period;
    return CommonDivisor{remainder, factor < 0 ? factor + period : factor};
}

// sin(pi/2 * quarterSteps / length) for quarterSteps from 0 to length: an
// argument in the first quadrant, far from the multiples of pi near which a
// sine loses digits, whose only errors are the roundings of HALF_PI, of the
// product and of the quotient, each at most 2^-53 of it.
float QuarterWaveSine(int64_t quarterSteps, int32_t length) REALTIME_SAFE {
    return static_cast<float>(SINE_OF(static_cast<double>(quarterSteps) * HALF_PI / static_cast<double>(length)));
}

// One period of period entries. Entry i has the phase p / period of a cycle
// with p = (cycles / divisor) * i mod period, so the entry of phase p is
// inverse * p mod period. Each sine of the first half cycle is taken once, from
// the first quadrant, and written with its mirror images: the second half cycle
// is the first negated, and in a period of even length the second quarter is
// the first read backwards. The zeros are +0.
void FillOnePeriod(float* table, int64_t period, int64_t inverse, int64_t divisor, int32_t length) REALTIME_SAFE {
    const bool even = period % 2 == 0;
    const int64_t half = period / 2;
    table[0] = 0.0f;
    if (even) {
        table[half] = 0.0f;
    }
    const int64_t lastPhase = even ? period / 4 : half;
    int64_t index = 0;
    for (int64_t phase = 1; phase <= lastPhase; ++phase) {
        index += inverse;
        if (index >= period) {
            index -= period;
        }
        const int64_t quarterSteps = 4 * phase <= period ? 4 * phase : 2 * period - 4 * phase;
        const float value = QuarterWaveSine(quarterSteps * divisor, length);
        table[index] = value;
        table[period - index] = -value;
        if (even) {
            const int64_t mirrored = index <= half ? half - index : period + half - index;
            table[mirrored] = value;
            table[period - mirrored] = -value;
        }
    }
}

void CopySamples(const float* __restrict source, float* __restrict destination, int64_t count) REALTIME_SAFE {
    for (int64_t j = 0; j < count; ++j) {
        destination[j] = source[j];
    }
}

// A whole number of cycles in the table: entry i is the sine of the exact phase
// (cycles * i mod length) / length of a cycle. The entries repeat every
// length / divisor of them, so one period is worked out and copied on.
void FillWholeCycles(float* table, int32_t length, int32_t cycles) REALTIME_SAFE {
    const CommonDivisor common = FindCommonDivisor(cycles, length);
    const int64_t period = length / common.divisor;
    FillOnePeriod(table, period, common.inverse, common.divisor, length);
    for (int64_t start = period; start < length; start += period) {
        CopySamples(table, table + start, period);
    }
}

// Any other frequency: the phase is formed afresh for every entry, never
// accumulated, so the last entry stays as exact as the first.
void FillByPhaseProduct(float* table, int32_t length, float frequency) REALTIME_SAFE {
    const double step = (static_cast<double>(frequency) * TWO_PI) / static_cast<double>(length);
    for (int32_t i = 0; i < length; ++i) {
        table[i] = static_cast<float>(SINE_OF(static_cast<double>(i) * step));
    }
}

}  // namespace

void InitTone(AppState* app) {
    if (app == nullptr) {
        return;
    }
    app->tone.toneFrequency = TONE_FREQUENCY_HZ;
    app->tone.toneGain = TONE_GAIN;
    app->tone.waveTable = nullptr;
    app->tone.waveLength = 0;
    app->tone.wavePosition = 0;
}

void BuildWaveTable(AppState* app, int32_t sampleRate) {
    if (app == nullptr) {
        return;
    }
    // An open that was not preceded by a close would otherwise lose the old table.
    FreeWaveTable(app);
    app->tone.waveLength = sampleRate;
    app->tone.wavePosition = 0;
    // On a 32-bit system 4 bytes per sample of a large rate exceed size_t; such
    // a rate gets no table, and so silence, instead of a short block.
    if (sampleRate <= 0 || static_cast<uint64_t>(sampleRate) > SIZE_MAX / sizeof(float)) {
        return;
    }
    float* table = static_cast<float*>(std::malloc(static_cast<size_t>(sampleRate) * sizeof(float)));
    if (table == nullptr) {
        return;
    }
    // A whole frequency makes whole cycles, and its phases are exact fractions
    // of a cycle: a sine for each distinct one, not one for every entry.
    // fmod is exact, so cycles is the frequency modulo the rate, of any size.
    const float frequency = app->tone.toneFrequency;
    if (std::isfinite(frequency) && frequency == std::trunc(frequency)) {
        const double cycles = std::fmod(static_cast<double>(frequency), static_cast<double>(sampleRate));
        FillWholeCycles(table, sampleRate, static_cast<int32_t>(cycles < 0.0 ? cycles + sampleRate : cycles));
    } else {
        FillByPhaseProduct(table, sampleRate, frequency);
    }
    app->tone.waveTable = table;
}

void FreeWaveTable(AppState* app) {
    if (app == nullptr) {
        return;
    }
    std::free(app->tone.waveTable);
    app->tone.waveTable = nullptr;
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
    const float* table = app->tone.waveTable;
    const int32_t length = app->tone.waveLength;
    if (table == nullptr || length <= 0) {
        WriteSilence(left, right, sampleCount);
        return;
    }
    const float gain = app->tone.toneGain;
    int32_t position = app->tone.wavePosition;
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
    app->tone.wavePosition = position;
}
