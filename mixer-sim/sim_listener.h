// The simulated mixer's ear: checks every output buffer that comes back from
// the client against its inputs and the expected signal, measures what the
// client wrote, and keeps the record that the summary reports. Simulator audio
// thread.
#pragma once

#include <cstdint>

#include "audio/audio_callback.h"
#include "sim_config.h"
#include "sim_signal.h"
#include "sim_text.h"

constexpr int32_t SIM_MAX_SEGMENTS = 2048;
constexpr int32_t SIM_MAX_LISTED_VIOLATIONS = 200;
constexpr int32_t SIM_MAX_STREAM_EVENTS = 2048;
constexpr int32_t SIM_NO_PAIR = -1;

// What one buffer sounded like, by the first rule that fits. An output that
// still holds the untouched marker fits neither the tone, silence nor a
// pass-through, and counts as a violation whatever the kind: every output
// channel of every buffer has to be written.
enum SimBufferKind {
    SIM_BUFFER_TONE,          // one adjacent pair carries the expected tone
    SIM_BUFFER_SILENCE,       // one adjacent pair carries zeros while no stream is open
    SIM_BUFFER_WRITTEN,       // any expectation: one channel, or one adjacent pair, is not a copy of its input
    SIM_BUFFER_PASS_THROUGH,  // every channel is a copy of its input
    SIM_BUFFER_BROKEN,        // none of the above
};

// The frequency, peak and RMS of one written channel over a segment. The
// frequency counts upward zero crossings, placed between samples by linear
// interpolation, within each stretch of one open stream.
struct SimChannelMeasure {
    int64_t samples;
    double sumOfSquares;
    double peak;
    double cycles;   // over the finished stretches
    double seconds;  // that those cycles took
    // The stretch under way.
    bool hasLast;
    float last;
    double lastTime;
    int64_t crossings;
    double firstCrossing;
    double lastCrossing;
};

// Consecutive buffers of one kind on one pair.
struct SimSegment {
    SimBufferKind kind;
    int32_t pair;   // first channel of the pair, or SIM_NO_PAIR
    int32_t width;  // channels written from pair on: 2, or 1 for a single written channel
    int64_t firstBuffer;
    int64_t lastBuffer;
    SimChannelMeasure measures[2];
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

// The expected tone's place at the start of a buffer: the program's table
// position, or the phase (in cycles) of a client's own tone.
struct SimTonePoint {
    int32_t position;
    double phase;
    bool locked;  // a client's own tone: the phase follows the last buffer's
};

struct SimListener {
    SimExpectation expect;
    int32_t mixerType;
    int32_t sampleRate;  // of the open stream, or of the last one
    bool streamOpen;
    ReferenceTone tone;  // the program's table for the open stream; null while none is open
    SimTonePoint next;   // where the expected tone stands at the next buffer
    int64_t buffersChecked;
    int64_t violationCount;
    int64_t toneBuffers;    // buffers that carried the expected tone
    int64_t oneUlpSamples;  // program: tone samples from an entry one ulp beside the correctly rounded one
    int32_t segmentCount;
    SimSegment segments[SIM_MAX_SEGMENTS];
    int32_t violationsListed;
    SimViolation violations[SIM_MAX_LISTED_VIOLATIONS];
    int32_t streamEventCount;
    SimStreamEvent streamEvents[SIM_MAX_STREAM_EVENTS];
    int32_t lastPair;  // the first channel of the last buffer's pair (tone, silence or written), or SIM_NO_PAIR
    // A client's own tone: how the first pair that was written, the same on
    // both channels, missed it; empty while none has.
    char toneMiss[320];
};

void InitListener(SimListener* listener, const SimExpectation* expect, int32_t mixerType);

// The stream opened at sampleRate: the program's tone starts again at position
// 0, a client's own is taken up afresh.
void ListenStreamOpened(SimListener* listener, int32_t sampleRate);
void ListenStreamClosed(SimListener* listener);
// Notes a protocol event in the summary, placed before the next buffer.
void ListenNote(SimListener* listener, const char* text);

// Checks the buffer that the client has just filled; firstSample is the run-wide
// index of its first input sample and startSeconds the stream time at it.
// Returns what it sounded like.
SimBufferKind ListenToBuffer(SimListener* listener, const AudioBuffer* buffer, int64_t firstSample,
                             double startSeconds);

// The expected tone's sample k of a buffer that started at point.
float ExpectedToneSample(const SimListener* listener, const SimTonePoint* point, int32_t k);
// Whether a received sample is that one, within the expectation's tolerance.
bool IsExpectedToneSample(const SimListener* listener, const SimTonePoint* point, int32_t k, float received);

// The expectation, totals, segments with their measures, protocol events and
// listed violations, one item a line.
void WriteListenerReport(const SimListener* listener, SimText* text);

// The first violation, as the verdict names it.
void DescribeFirstViolation(const SimListener* listener, SimText* text);

void FreeListener(SimListener* listener);
