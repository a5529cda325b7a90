// The tone the program must play, worked out here entry by entry from the exact
// phase: as the tests that check the callback's output bit for bit expect it,
// and in extended precision, against which the tests measure the table's error.
// Any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<long double>::digits >= 64, "the exact sine needs extended precision");

// Entry index of the one-second table of a whole number of cycles per second
// at rate: the phase (cycles * index mod rate) / rate of a cycle, exact in
// integers, taken to the first quadrant, where its sine is
// sin(pi/2 * quarterSteps / rate) in double, rounded to float and signed by
// the half cycle; the zeros are +0.
inline float ToneTableEntry(int64_t cycles, int32_t rate, int32_t index) {
    const int64_t phase = ((cycles % rate + rate) % rate * index) % rate;
    int64_t quarterSteps = 4 * phase;
    const bool secondHalf = quarterSteps >= 2 * static_cast<int64_t>(rate);
    if (secondHalf) {
        quarterSteps -= 2 * static_cast<int64_t>(rate);
    }
    if (quarterSteps > rate) {
        quarterSteps = 2 * static_cast<int64_t>(rate) - quarterSteps;
    }
    if (quarterSteps == 0) {
        return 0.0f;
    }
    const float value = static_cast<float>(
        std::sin(static_cast<double>(quarterSteps) * 1.5707963267948966 / static_cast<double>(rate)));
    return secondHalf ? -value : value;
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
