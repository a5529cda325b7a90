// Reading a fuzzer's bytes as a script of operations, and failing loudly when a
// rule is broken. Single-threaded: each fuzz target runs one input at a time.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The bytes are read front to back; past the end every read gives 0, so any
// input is a valid script and a short one simply stops early.
struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

inline bool Exhausted(const FuzzInput* in) {
    return in->offset >= in->size;
}

inline uint8_t TakeByte(FuzzInput* in) {
    return Exhausted(in) ? 0 : in->data[in->offset++];
}

inline uint32_t TakeUint32(FuzzInput* in) {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= static_cast<uint32_t>(TakeByte(in)) << shift;
    }
    return value;
}

inline int32_t TakeInt32(FuzzInput* in) {
    return static_cast<int32_t>(TakeUint32(in));
}

inline int32_t TakeInt16(FuzzInput* in) {
    const uint16_t low = TakeByte(in);
    const uint16_t high = TakeByte(in);
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// One of `values`, chosen by the next byte.
template <size_t N>
int32_t TakeOneOf(FuzzInput* in, const int32_t (&values)[N]) {
    return values[TakeByte(in) % N];
}

// Any 32-bit integer, one of the edges, or a small value below smallBound
// (at most 256), chosen by the next byte.
template <size_t N>
int32_t TakeAnyEdgeOrSmall(FuzzInput* in, const int32_t (&edges)[N], int32_t smallBound) {
    switch (TakeByte(in) % 3) {
    case 0:
        return TakeInt32(in);
    case 1:
        return TakeOneOf(in, edges);
    default:
        return TakeByte(in) % smallBound;
    }
}

// A broken rule ends the input as a crash, which the fuzzer keeps as a finding.
inline void Require(bool holds, const std::string& rule) {
    if (!holds) {
        std::fprintf(stderr, "rule broken: %s\n", rule.c_str());
        std::abort();
    }
}

// A small deterministic generator for bulk contents (samples, fillers): the
// fuzzer steers the seed, the generator supplies every bit pattern.
inline uint32_t NextRandom(uint32_t* state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

inline uint32_t SeedFrom(FuzzInput* in) {
    return TakeUint32(in) | 1u;  // xorshift never leaves 0
}
