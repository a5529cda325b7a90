// The test signal, the untouched-output marker and the reference tone.
// Simulator audio thread.
#include "sim_signal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t TONE_HZ = 220;
constexpr double HALF_PI = 1.5707963267948966;
constexpr float TONE_GAIN = 0.1f;
constexpr int32_t SPECIAL_PERIOD = 61;

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint32_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return static_cast<uint32_t>(value);
}

}  // namespace

uint32_t InputSampleBits(int32_t channel, int64_t sampleIndex) {
    const uint32_t hash = Mix((static_cast<uint64_t>(channel) << 48) ^ static_cast<uint64_t>(sampleIndex));
    const uint32_t low = static_cast<uint32_t>(channel & 0xFF);
    switch ((sampleIndex + 7 * channel) % SPECIAL_PERIOD) {
    case 5:
        return 0x7FC00000u | (low << 8) | (hash & 0xFFu);  // quiet NaN with a payload
    case 11:
        return 0x7F800001u + low;  // signalling NaN
    case 17:
        return 0x7F800000u;  // +infinity
    case 23:
        return 0xFF800000u;  // -infinity
    case 29:
        return 1u + (hash & 0x7FFFFFu) % 0x7FFFFEu;  // positive denormal
    case 37:
        return 0x80000000u | (1u + (hash & 0x7FFFFu));  // negative denormal
    case 43:
        return 0x80000000u;  // negative zero
    default: {
        const float magnitude = 0.2f + 0.7f * static_cast<float>(hash >> 8) / 16777216.0f;
        return FloatBits((hash & 1u) != 0 ? -magnitude : magnitude);
    }
    }
}

uint32_t UntouchedSampleBits(int32_t channel, int32_t sampleInBuffer) {
    return 0xFFB00000u | (static_cast<uint32_t>(channel & 0xFF) << 12) | static_cast<uint32_t>(sampleInBuffer & 0xFFF);
}

int32_t BuildReferenceTone(ReferenceTone* tone, int32_t sampleRate) {
    FreeReferenceTone(tone);
    if (sampleRate <= 0) {
        return -1;
    }
    tone->table = static_cast<float*>(std::malloc(static_cast<size_t>(sampleRate) * sizeof(float)));
    if (tone->table == nullptr) {
        return -1;
    }
    tone->length = sampleRate;
    // The phase of entry i is (220 * i mod R) / R of a cycle, stepped exactly in
    // integers; its sine is taken in the first quadrant, as 4 * phase quarter
    // steps of pi / (2R), mirrored there and signed by the half cycle.
    const int64_t rate = sampleRate;
    const int64_t advance = TONE_HZ % rate;
    int64_t phase = 0;
    for (int32_t i = 0; i < sampleRate; ++i) {
        int64_t quarterSteps = 4 * phase;
        const bool secondHalf = quarterSteps >= 2 * rate;
        if (secondHalf) {
            quarterSteps -= 2 * rate;
        }
        if (quarterSteps > rate) {
            quarterSteps = 2 * rate - quarterSteps;
        }
        const float value =
            static_cast<float>(std::sin(static_cast<double>(quarterSteps) * HALF_PI / static_cast<double>(rate)));
        tone->table[i] = quarterSteps == 0 ? 0.0f : secondHalf ? -value : value;
        phase += advance;
        if (phase >= rate) {
            phase -= rate;
        }
    }
    return 0;
}

void FreeReferenceTone(ReferenceTone* tone) {
    std::free(tone->table);
    tone->table = nullptr;
    tone->length = 0;
}

uint32_t ToneSampleBits(const ReferenceTone* tone, int32_t position) {
    // Two floats multiply exactly in double; one rounding to float then gives
    // the correctly rounded float product whatever the compiler's float mode.
    const double product = static_cast<double>(TONE_GAIN) * static_cast<double>(tone->table[position]);
    return FloatBits(static_cast<float>(product));
}
