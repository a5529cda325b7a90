// The test signal, the untouched-output marker and the reference tone.
// Simulator audio thread.
#include "sim_signal.h"

#include <float.h>

#include <cmath>
#include <cstdlib>

#include "audio/tone.h"

namespace {

constexpr int32_t SPECIAL_PERIOD = 61;

// The widest floating type: long double is the x87's 80-bit format with GCC
// and clang on i686, and the same as double with MSVC.
using WideReal = long double;
constexpr WideReal QUARTER_PI = 0.785398163397448309615660845819875721L;

uint32_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return static_cast<uint32_t>(value);
}

// The sine of phase / rate of a cycle. Its eighth of a cycle, found in
// integers, leaves an angle of at most pi/4 from the nearest axis, where the
// sine and the cosine keep full precision: 8 * phase = octant * rate + rest.
float SineOfExactPhase(int64_t phase, int64_t rate) {
    const int64_t octant = 8 * phase / rate;
    const int64_t rest = 8 * phase % rate;
    // The angle past the octant's start, or short of its end in the odd octants.
    const int64_t steps = octant % 2 == 0 ? rest : rate - rest;
    if (steps == 0 && octant % 4 == 0) {
        return 0.0f;  // a multiple of half a cycle: exactly 0, taken as +0
    }
    const WideReal angle = QUARTER_PI * static_cast<WideReal>(steps) / static_cast<WideReal>(rate);
    // Octants 0 and 3 lie pi/4 either side of the sine axis' 0 or pi: the
    // sine of the angle; 1 and 2 either side of pi/2: its cosine. The second
    // half cycle is the first negated.
    const int64_t inHalf = octant % 4;
    const WideReal magnitude = inHalf == 0 || inHalf == 3 ? std::sin(angle) : std::cos(angle);
    const float value = static_cast<float>(magnitude);
    return octant < 4 ? value : -value;
}

// TONE_GAIN times an entry: two floats multiply exactly in double, and one
// rounding to float then gives the correctly rounded product whatever the
// compiler's float mode.
uint32_t ScaledBits(float entry) {
    return FloatBits(static_cast<float>(static_cast<double>(TONE_GAIN) * static_cast<double>(entry)));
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

int32_t BuildReferenceTone(ReferenceTone* tone, int64_t cyclesPerSecond, int32_t sampleRate) {
    FreeReferenceTone(tone);
    if (sampleRate <= 0 || cyclesPerSecond < 0) {
        return -1;
    }
    tone->table = static_cast<float*>(std::malloc(static_cast<size_t>(sampleRate) * sizeof(float)));
    if (tone->table == nullptr) {
        return -1;
    }
    tone->length = sampleRate;
    // Windows starts a thread with the x87 rounding to a 53-bit mantissa; the
    // extended sines need all 64 bits, and the thread gets its own mode back.
    const unsigned int savedPrecision = _control87(0, 0) & _MCW_PC;
    _control87(_PC_64, _MCW_PC);
    const int64_t rate = sampleRate;
    const int64_t cycles = cyclesPerSecond % rate;
    int64_t phase = 0;  // of entry i, in 1/rate of a cycle: cycles * i mod rate
    for (int32_t i = 0; i < sampleRate; ++i) {
        tone->table[i] = SineOfExactPhase(phase, rate);
        phase += cycles;
        if (phase >= rate) {
            phase -= rate;
        }
    }
    _control87(savedPrecision, _MCW_PC);
    return 0;
}

void FreeReferenceTone(ReferenceTone* tone) {
    std::free(tone->table);
    tone->table = nullptr;
    tone->length = 0;
}

uint32_t ToneSampleBits(const ReferenceTone* tone, int32_t position) {
    return ScaledBits(tone->table[position]);
}

SimToneMatch MatchToneSample(const ReferenceTone* tone, int32_t position, uint32_t bits) {
    const float entry = tone->table[position];
    if (bits == ScaledBits(entry)) {
        return SIM_TONE_EXACT;
    }
    if (entry == 0.0f) {
        return SIM_TONE_MISS;
    }
    const bool oneStepAway =
        bits == ScaledBits(std::nextafter(entry, 2.0f)) || bits == ScaledBits(std::nextafter(entry, -2.0f));
    return oneStepAway ? SIM_TONE_ONE_ULP : SIM_TONE_MISS;
}
