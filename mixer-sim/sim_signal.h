// What the simulated mixer feeds in and what it expects back: the test signal of
// every input channel, the marker left in untouched outputs, and the reference
// tone. Simulator audio thread.
#pragma once

#include <cstdint>

// Bits of input sample n (counted over the whole run) of a channel. Every
// channel differs from every other, and now and then carries a quiet NaN with a
// payload, a signalling NaN, an infinity, a denormal or a negative zero, so that
// anything but a copy of the bits shows. Ordinary samples have a magnitude of at
// least 0.2, so no input sample equals a tone sample or zero.
uint32_t InputSampleBits(int32_t channel, int64_t sampleIndex);

// Bits written into every output sample before the client is called: a
// negative signalling NaN that neither the input signal nor the tone contains.
uint32_t UntouchedSampleBits(int32_t channel, int32_t sampleInBuffer);

// One second of the tone at sampleRate, built here on its own terms: entry i
// is the sine of its exact phase, (220 * i mod rate) / rate of a cycle, taken
// in double from the first quadrant, rounded to float; the zeros are +0.
struct ReferenceTone {
    float* table;
    int32_t length;
};

int32_t BuildReferenceTone(ReferenceTone* tone, int32_t sampleRate);
void FreeReferenceTone(ReferenceTone* tone);

// The sample the client must write at table position: 0.1f times the entry,
// the product rounded once to float.
uint32_t ToneSampleBits(const ReferenceTone* tone, int32_t position);
