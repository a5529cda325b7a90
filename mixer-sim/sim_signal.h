// What the simulated mixer feeds in and what it expects back: the test signal of
// every input channel, the marker left in untouched outputs, and the program's
// tone, worked out here on its own terms. Simulator audio thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "audio/tone.h"

// The bits of a float, copied: never loaded through the x87, which would quiet
// a signalling NaN.
inline uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Bits of input sample n (counted over the whole run) of a channel. Every
// channel differs from every other, and now and then carries a quiet NaN with a
// payload, a signalling NaN, an infinity, a denormal or a negative zero, so that
// anything but a copy of the bits shows. Ordinary samples have a magnitude of at
// least 0.2, so no input sample equals a tone sample or zero.
uint32_t InputSampleBits(int32_t channel, int64_t sampleIndex);

// Bits written into every output sample before the client is called: a
// negative signalling NaN that neither the input signal nor the tone contains.
uint32_t UntouchedSampleBits(int32_t channel, int32_t sampleInBuffer);

// The program's tone (TONE_FREQUENCY_HZ of audio/tone.h) in cycles per
// second: its one-second table holds whole cycles.
inline constexpr int64_t PROGRAM_TONE_CYCLES = static_cast<int64_t>(TONE_FREQUENCY_HZ);
static_assert(TONE_FREQUENCY_HZ == static_cast<float>(PROGRAM_TONE_CYCLES),
              "the reference steps the tone's phase in whole cycles per second");

// One second of a tone of whole cycles per second (the program's:
// PROGRAM_TONE_CYCLES) at sampleRate: entry i is the sine of its exact phase,
// (cycles * i mod rate) / rate of a cycle, correctly rounded to float. The
// phase is reduced in integers to an eighth of a cycle, whose sine or cosine
// is taken in the widest floating type the compiler has (the x87's 64-bit
// mantissa with GCC and clang on i686), so the float is right but for a value
// within about 2^-40 of a rounding boundary. The zeros are +0.
struct ReferenceTone {
    float* table;
    int32_t length;
};

int32_t BuildReferenceTone(ReferenceTone* tone, int64_t cyclesPerSecond, int32_t sampleRate);
void FreeReferenceTone(ReferenceTone* tone);

// The sample the program must write at a table position: TONE_GAIN times the
// entry, the product rounded once to float.
uint32_t ToneSampleBits(const ReferenceTone* tone, int32_t position);

enum SimToneMatch {
    SIM_TONE_EXACT,    // the sample from the correctly rounded entry
    SIM_TONE_ONE_ULP,  // the sample from an entry one float step beside it
    SIM_TONE_MISS,
};

// Whether bits are the program's sample at the position. The program promises
// each table entry within one float ulp of the correctly rounded sine, so the
// sample may come from an entry one step above or below the reference's; where
// the exact sine is 0 it must be +0.
SimToneMatch MatchToneSample(const ReferenceTone* tone, int32_t position, uint32_t bits);
