// The tone the program must play, worked out here from the exact phase by a
// method of its own: the phase in integers, its quadrant taken off exactly, and
// the sine or the cosine of the angle left, in long double (the program takes
// double sines of first-quadrant angles only). The program promises each table
// entry within one float ulp of the correctly rounded sine; the tests allow
// exactly that, an entry one float away, and a rendered sample that is the gain
// times such an entry. Any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "app/app_state.h"

static_assert(std::numeric_limits<long double>::digits >= 64, "the exact sine needs extended precision");

// The tone the tests play and read back, named here so that no expectation
// rests on the program's default: 220 Hz at a gain of 0.1, shown as -20.0 dB.
inline constexpr float TEST_TONE_FREQUENCY_HZ = 220.0f;
inline constexpr float TEST_TONE_GAIN = 0.1f;

inline void UseTestTone(AppState* app) {
    app->tone.toneFrequency = TEST_TONE_FREQUENCY_HZ;
    app->tone.toneGain = TEST_TONE_GAIN;
}

// The sine of entry index's exact phase, (cycles * index mod rate) / rate of a
// cycle, in long double (64-bit mantissa): the phase in integers, its quadrant
// taken off exactly, and the sine or cosine of the angle left, at most pi/2,
// with an error of some 2^-63 of it, far below half a float ulp.
inline long double ExactToneSine(int64_t cycles, int32_t rate, int32_t index) {
    constexpr long double HALF_PI_EXTENDED = 1.570796326794896619231321691639751442L;
    const int64_t quarterSteps = 4 * (((cycles % rate + rate) % rate * index) % rate);
    const int64_t quadrant = quarterSteps / rate;
    const long double angle = HALF_PI_EXTENDED * static_cast<long double>(quarterSteps % rate) / rate;
    const long double magnitude = quadrant % 2 == 0 ? std::sin(angle) : std::cos(angle);
    return quadrant < 2 ? magnitude : -magnitude;
}

// The float nearest to the sine of entry index's exact phase.
inline float NearestToneEntry(int64_t cycles, int32_t rate, int32_t index) {
    return static_cast<float>(ExactToneSine(cycles, rate, index));
}

// How many floats lie between a and b, counting one step per float; both zeros
// are the same place.
inline int64_t FloatUlpsApart(float a, float b) {
    const auto order = [](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        const int64_t magnitude = bits & 0x7FFFFFFFu;
        return (bits & 0x80000000u) != 0 ? -magnitude : magnitude;
    };
    const int64_t apart = order(a) - order(b);
    return apart < 0 ? -apart : apart;
}

// Whether sample is what the renderer may write for entry index at gain: the
// product, rounded once to a float, of the gain and an entry within one float
// ulp of the nearest one. Both zeros count as the same sample.
inline bool IsToneSample(float sample, float gain, int64_t cycles, int32_t rate, int32_t index) {
    const float nearest = NearestToneEntry(cycles, rate, index);
    const float allowed[] = {std::nextafter(nearest, -1.0f), nearest, std::nextafter(nearest, 1.0f)};
    for (float entry : allowed) {
        const float product = gain * entry;
        if (FloatUlpsApart(product, sample) == 0) {
            return true;
        }
    }
    return false;
}
