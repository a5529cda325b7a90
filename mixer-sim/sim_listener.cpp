// The simulated mixer's ear: checks every output buffer against its inputs and
// the reference tone. Simulator audio thread.
#include "sim_listener.h"

#include <cinttypes>
#include <cstring>

namespace {

// Judges each output buffer by comparing sample bits with regenerated inputs and a reference tone.
// ListenToBuffer first checks that the inputs are intact, then classifies the buffer by looking
// for an adjacent pair that carries the tone and treating the other channels as copies, and
// finally advances the tone position and the segment list. Violations, segments and notes share
// buffersChecked as their buffer index, so it is raised last. Opening and closing a stream
// restarts the tone, and WriteListenerReport prints what was gathered.
uint32_t SampleBits(const float* samples, int32_t index) {
    uint32_t bits;
    // Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ, while a NaN equals a
    // copy of itself.
    std::memcpy(&bits, samples + index, sizeof bits);
    return bits;
}

uint32_t ExpectedPairBits(const SimListener* listener, int32_t sampleInBuffer) {
    if (listener->tone.table == nullptr) {
        return 0u;  // no stream open: the client has no table and writes zeros
    }
    // The position wraps at the end of the table: with 100 entries and position 95, sample 7 of
    // the buffer is entry 102 % 100 = 2.
    return ToneSampleBits(&listener->tone, (listener->tonePosition + sampleInBuffer) % listener->tone.length);
}

// Index of the first sample where the channel differs from what is expected
// of it, or -1 where it matches throughout.
int32_t FirstToneMismatch(const SimListener* listener, const float* output, int32_t sampleCount) {
    for (int32_t k = 0; k < sampleCount; ++k) {
        if (SampleBits(output, k) != ExpectedPairBits(listener, k)) {
            return k;
        }
    }
    // An empty buffer also ends here and counts as a match.
    return -1;
}

// No tolerance is allowed: a copy scaled by even the smallest gain is a mismatch.
int32_t FirstCopyMismatch(const float* input, const float* output, int32_t sampleCount) {
    for (int32_t k = 0; k < sampleCount; ++k) {
        if (SampleBits(output, k) != SampleBits(input, k)) {
            return k;
        }
    }
    return -1;
}

void AddViolation(SimListener* listener, int32_t channel, int32_t sample, uint32_t expected, uint32_t received,
                  const char* what) {
    // Every violation is counted, but only the first SIM_MAX_LISTED_VIOLATIONS keep their details,
    // so the total can exceed the list.
    ++listener->violationCount;
    if (listener->violationsListed < SIM_MAX_LISTED_VIOLATIONS) {
        listener->violations[listener->violationsListed++] =
            SimViolation{listener->buffersChecked, channel, sample, expected, received, what};
    }
}

// Generates each input sample again from channel and stream position; firstSample is the position
// of the buffer's first sample. This catches what CheckCopies cannot: a client that changes an
// input and its output alike.
void CheckInputsKept(SimListener* listener, const AudioBuffer* buffer, int64_t firstSample) {
    for (int32_t c = 0; c < buffer->channelCount; ++c) {
        for (int32_t k = 0; k < buffer->sampleCount; ++k) {
            const uint32_t expected = InputSampleBits(c, firstSample + k);
            const uint32_t received = SampleBits(buffer->inputs[c], k);
            if (received != expected) {
                AddViolation(listener, c, k, expected, received, "input buffer written by the client");
                // One entry per channel is enough; without the break, one overwritten channel
                // could fill the whole list.
                break;
            }
        }
    }
}

int32_t FindTonePair(const SimListener* listener, const AudioBuffer* buffer) {
    // Pairs may start on an odd channel, and the lowest match wins. If channels 2, 3 and 4 all
    // carry the tone, the result is 2 and channel 4 is then checked as a copy. With fewer than two
    // channels there is no pair.
    for (int32_t c = 0; c + 1 < buffer->channelCount; ++c) {
        if (FirstToneMismatch(listener, buffer->outputs[c], buffer->sampleCount) < 0 &&
            FirstToneMismatch(listener, buffer->outputs[c + 1], buffer->sampleCount) < 0) {
            return c;
        }
    }
    return SIM_NO_PAIR;
}

// Every channel outside the pair must be its input, bit for bit. Returns the
// number of channels that are not.
int32_t CheckCopies(SimListener* listener, const AudioBuffer* buffer, int32_t pair, bool report) {
    int32_t altered = 0;
    for (int32_t c = 0; c < buffer->channelCount; ++c) {
        // With pair 2, channels 2 and 3 are skipped. The test for no pair comes first so that the
        // marker value, or the one after it, is not mistaken for a channel.
        if (pair != SIM_NO_PAIR && (c == pair || c == pair + 1)) {
            continue;
        }
        const int32_t k = FirstCopyMismatch(buffer->inputs[c], buffer->outputs[c], buffer->sampleCount);
        if (k < 0) {
            continue;
        }
        ++altered;
        // Without report the function only counts, which lets Classify test for a pass-through
        // without adding violations.
        if (!report) {
            continue;
        }
        const uint32_t received = SampleBits(buffer->outputs[c], k);
        // Tested before the other cases, so a channel the client never wrote is named as such
        // rather than as a wrong copy or tone.
        if (received == UntouchedSampleBits(c, k)) {
            AddViolation(listener, c, k, SampleBits(buffer->inputs[c], k), received, "output left untouched");
        } else if (pair != SIM_NO_PAIR) {
            AddViolation(listener, c, k, SampleBits(buffer->inputs[c], k), received, "copy altered");
        } else {
            // Without a pair it is unknown whether the channel was meant as a copy or as tone, so
            // the place where it leaves the tone is looked up too.
            const int32_t toneMiss = FirstToneMismatch(listener, buffer->outputs[c], buffer->sampleCount);
            const int32_t at = toneMiss >= 0 ? toneMiss : k;
            AddViolation(listener, c, at, ExpectedPairBits(listener, at), SampleBits(buffer->outputs[c], at),
                         "neither a copy of its input nor the expected tone");
        }
    }
    return altered;
}

void ExtendSegments(SimListener* listener, SimBufferKind kind, int32_t pair) {
    const int64_t buffer = listener->buffersChecked;
    if (listener->segmentCount > 0) {
        SimSegment* last = &listener->segments[listener->segmentCount - 1];
        // Buffers 0 to 9 with the tone on pair 0 become one segment, and a move to pair 2 at
        // buffer 10 opens another. The test for the next buffer number matters once the table is
        // full: the last segment must not grow across a change that was dropped.
        if (last->kind == kind && last->pair == pair && last->lastBuffer + 1 == buffer) {
            last->lastBuffer = buffer;
            return;
        }
    }
    if (listener->segmentCount == SIM_MAX_SEGMENTS) {
        // The summary keeps the first segments; a run with this many changes has
        // failed long before, and its violations are still counted.
        return;
    }
    listener->segments[listener->segmentCount++] = SimSegment{kind, pair, buffer, buffer};
}

SimBufferKind Classify(SimListener* listener, const AudioBuffer* buffer, int32_t* pair) {
    *pair = FindTonePair(listener, buffer);
    // The pair decides the kind even if other channels are wrong; those are reported as violations
    // while the buffer still counts as tone or silence.
    if (*pair != SIM_NO_PAIR) {
        CheckCopies(listener, buffer, *pair, true);
        return listener->tone.table != nullptr ? SIM_BUFFER_TONE : SIM_BUFFER_SILENCE;
    }
    // Zero altered channels means every output equals its input. A buffer without channels lands
    // here too.
    if (CheckCopies(listener, buffer, SIM_NO_PAIR, false) == 0) {
        return SIM_BUFFER_PASS_THROUGH;
    }
    CheckCopies(listener, buffer, SIM_NO_PAIR, true);
    return SIM_BUFFER_BROKEN;
}

const char* KindName(SimBufferKind kind) {
    switch (kind) {
    case SIM_BUFFER_TONE:
        return "tone";
    case SIM_BUFFER_SILENCE:
        return "silence";
    case SIM_BUFFER_PASS_THROUGH:
        return "pass-through";
    case SIM_BUFFER_BROKEN:
        return "broken";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

}  // namespace

void ListenStreamOpened(SimListener* listener, int32_t sampleRate) {
    BuildReferenceTone(&listener->tone, sampleRate);
    // A new stream begins at the first tone sample, whatever position the previous one reached.
    listener->tonePosition = 0;
}

void ListenStreamClosed(SimListener* listener) {
    FreeReferenceTone(&listener->tone);
    listener->tonePosition = 0;
}

void ListenNote(SimListener* listener, const char* text) {
    if (listener->streamEventCount < SIM_MAX_STREAM_EVENTS) {
        SimStreamEvent* event = &listener->streamEvents[listener->streamEventCount++];
        // Stores the index of the next buffer: after buffers 0 to 2 have been checked, a note is
        // placed before buffer 3. Notes beyond the limit are dropped.
        event->beforeBuffer = listener->buffersChecked;
        std::snprintf(event->text, sizeof event->text, "%s", text);
    }
}

SimBufferKind ListenToBuffer(SimListener* listener, const AudioBuffer* buffer, int64_t firstSample) {
    // Comes before the classification, which takes the inputs as the measure for the copies.
    CheckInputsKept(listener, buffer, firstSample);
    int32_t pair = SIM_NO_PAIR;
    const SimBufferKind kind = Classify(listener, buffer, &pair);
    // The client's position moves whenever it rendered: on the tone, and on a
    // broken buffer, which it most likely rendered wrongly rather than skipped.
    if (listener->tone.table != nullptr && (kind == SIM_BUFFER_TONE || kind == SIM_BUFFER_BROKEN)) {
        // Must follow Classify, which compares against the old position. Position 95 plus 64
        // samples in a table of 100 gives 59; the sum is formed in 64 bits so that it cannot
        // overflow. A pass-through leaves the position where it was.
        listener->tonePosition = static_cast<int32_t>(
            (listener->tonePosition + static_cast<int64_t>(buffer->sampleCount)) % listener->tone.length);
    }
    listener->lastPair = pair;
    ExtendSegments(listener, kind, pair);
    ++listener->buffersChecked;
    return kind;
}

void WriteListenerReport(const SimListener* listener, FILE* file) {
    std::fprintf(file, "buffers-checked: %" PRId64 "\n", listener->buffersChecked);
    std::fprintf(file, "violations: %" PRId64 "\n", listener->violationCount);
    for (int32_t i = 0; i < listener->segmentCount; ++i) {
        const SimSegment* segment = &listener->segments[i];
        std::fprintf(file, "segment: buffers %" PRId64 "-%" PRId64 " %s", segment->firstBuffer, segment->lastBuffer,
                     KindName(segment->kind));
        // Pass-through and broken segments have no pair and print the kind alone.
        if (segment->pair != SIM_NO_PAIR) {
            std::fprintf(file, " %d,%d", segment->pair, segment->pair + 1);
        }
        std::fputc('\n', file);
    }
    for (int32_t i = 0; i < listener->streamEventCount; ++i) {
        std::fprintf(file, "event: before-buffer %" PRId64 " %s\n", listener->streamEvents[i].beforeBuffer,
                     listener->streamEvents[i].text);
    }
    // Prints only the stored violations; the total above also covers those that found no room.
    for (int32_t i = 0; i < listener->violationsListed; ++i) {
        const SimViolation* violation = &listener->violations[i];
        std::fprintf(file,
                     "violation: buffer %" PRId64 " channel %d sample %d expected 0x%08" PRIx32 " received 0x%08" PRIx32
                     " (%s)\n",
                     violation->buffer, violation->channel, violation->sample, violation->expected, violation->received,
                     violation->what);
    }
}

// Releases the tone table of a stream that was still open when listening ended.
void FreeListener(SimListener* listener) {
    FreeReferenceTone(&listener->tone);
}
