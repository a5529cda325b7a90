// The simulated mixer's ear: checks every output buffer that comes back from
// the client against its inputs and the reference tone, and keeps the record
// that the summary reports. Simulator audio thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include "audio/audio_callback.h"
#include "sim_signal.h"

constexpr int32_t SIM_MAX_SEGMENTS = 2048;
constexpr int32_t SIM_MAX_LISTED_VIOLATIONS = 200;
constexpr int32_t SIM_MAX_STREAM_EVENTS = 2048;
constexpr int32_t SIM_NO_PAIR = -1;

// What one buffer sounded like, by the first rule that fits. An output that
// still holds the untouched marker fits none but the last: every output
// channel of every buffer has to be written.
enum SimBufferKind {
    SIM_BUFFER_TONE,          // one adjacent pair carries the expected tone
    SIM_BUFFER_SILENCE,       // one adjacent pair carries zeros while no stream is open
    SIM_BUFFER_PASS_THROUGH,  // every channel is a copy of its input
    SIM_BUFFER_BROKEN,        // none of the above
};

// Consecutive buffers of one kind on one pair.
struct SimSegment {
    SimBufferKind kind;
    int32_t pair;  // first channel of the pair, or SIM_NO_PAIR
    int64_t firstBuffer;
    int64_t lastBuffer;
};

struct SimViolation {
    int64_t buffer;
    int32_t channel;
    int32_t sample;
    uint32_t expected;
    uint32_t received;
    const char* what;
};

struct SimStreamEvent {
    int64_t beforeBuffer;
    char text[48];
};

struct SimListener {
    ReferenceTone tone;  // the table of the open stream; null while none is open
    int32_t tonePosition;
    int64_t buffersChecked;
    int64_t violationCount;
    int32_t segmentCount;
    SimSegment segments[SIM_MAX_SEGMENTS];
    int32_t violationsListed;
    SimViolation violations[SIM_MAX_LISTED_VIOLATIONS];
    int32_t streamEventCount;
    SimStreamEvent streamEvents[SIM_MAX_STREAM_EVENTS];
    int32_t lastPair;  // the pair of the last buffer that carried the tone or silence
};

// The stream opened at sampleRate: the tone starts again at position 0.
void ListenStreamOpened(SimListener* listener, int32_t sampleRate);
void ListenStreamClosed(SimListener* listener);
// Notes a protocol event in the summary, placed before the next buffer.
void ListenNote(SimListener* listener, const char* text);

// Checks the buffer that the client has just filled; firstSample is the run-wide
// index of its first input sample. Returns what it sounded like.
SimBufferKind ListenToBuffer(SimListener* listener, const AudioBuffer* buffer, int64_t firstSample);

// The segments, protocol events, listed violations and totals, one item a line.
void WriteListenerReport(const SimListener* listener, FILE* file);

void FreeListener(SimListener* listener);
