// The simulated mixer's ear: checks every output buffer against its inputs and
// the expected signal, and measures what the client wrote. Simulator audio
// thread.
#include "sim_listener.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

#include "panel/strip_layout.h"
#include "sim_sine_fit.h"

namespace {

// Samples are compared by their bits, not as floats: -0.0 (0x80000000) then differs from 0.0, and
// a NaN passed through unchanged still equals itself. memcpy reads the bits without breaking the
// aliasing rules.
uint32_t SampleBits(const float* samples, int32_t index) {
    uint32_t bits;
    std::memcpy(&bits, samples + index, sizeof bits);
    return bits;
}

// Decibels to a linear peak where 1.0 is full scale: -20 dB gives 0.1. The result is above zero
// for a finite level, so OwnToneFits can divide by it.
double ExpectedAmplitude(const SimListener* listener) {
    return std::pow(10.0, listener->expect.levelDb / 20.0);
}

// How far a sample of a client's own tone may lie from its sine.
double DeviationAllowed(const SimListener* listener) {
    // Levels in decibels add up where amplitudes multiply, so this limit lies
    // SIM_TONE_DEVIATION_DB relative to the tone's own peak, not to full scale.
    return ExpectedAmplitude(listener) * std::pow(10.0, SIM_TONE_DEVIATION_DB / 20.0);
}

// Cycles of the expected tone per sample.
double ToneStep(const SimListener* listener) {
    // The rate is 0 until the first stream opens, and the test keeps that from dividing. 480 Hz at
    // 48000 samples a second gives 0.01 cycles per sample.
    return listener->sampleRate > 0 ? listener->expect.frequencyHz / listener->sampleRate : 0.0;
}

// Keeps the fraction of a phase in cycles, in [0, 1). floor rounds down, so a negative phase wraps
// as well: -0.25 becomes 0.75.
double WrappedPhase(double phase) {
    return phase - std::floor(phase);
}

// The pair gets zeros instead of the tone: the program has no table (no stream
// open, or none could be made), a client of its own no stream.
bool SilenceExpected(const SimListener* listener) {
    return listener->expect.kind == SIM_EXPECT_PROGRAM ? listener->tone.table == nullptr : !listener->streamOpen;
}

// next.position is the table index of the buffer's first sample and stands still while the buffer
// is checked; MoveTonePoint advances it afterwards.
SimToneMatch MatchProgramSample(const SimListener* listener, int32_t sampleInBuffer, uint32_t bits) {
    if (listener->tone.table == nullptr) {
        return bits == 0u ? SIM_TONE_EXACT : SIM_TONE_MISS;
    }
    // The table holds whole cycles and is read round and round: with a length of 441 and a
    // position of 440, sample 2 of the buffer is entry 1.
    return MatchToneSample(&listener->tone, (listener->next.position + sampleInBuffer) % listener->tone.length, bits);
}

// Index of the first sample where the channel is not the program's tone, or
// -1 where it is throughout; counts the samples one ulp off on the way.
int32_t FirstProgramMismatch(const SimListener* listener, const float* output, int32_t sampleCount,
                             int64_t* oneUlpSamples) {
    // Stops at the first miss, so the one ulp count is partial when an index is returned and may
    // be used only with -1.
    for (int32_t k = 0; k < sampleCount; ++k) {
        const SimToneMatch match = MatchProgramSample(listener, k, SampleBits(output, k));
        if (match == SIM_TONE_MISS) {
            return k;
        }
        *oneUlpSamples += match == SIM_TONE_ONE_ULP ? 1 : 0;
    }
    return -1;
}

// Tests bits, so a channel of -0.0 samples does not count as zeros. A count of 0 does.
bool AllZeros(const float* samples, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        if (SampleBits(samples, k) != 0u) {
            return false;
        }
    }
    return true;
}

// How far a buffer of count samples may move a client tone's phase: what the
// frequency tolerance makes of it over the buffer, and a phase kept in float.
double PhaseAllowed(const SimListener* listener, int32_t count) {
    // Hz times samples over samples per second gives cycles: a tolerance of 0.5 Hz over 480
    // samples at 48000 would allow 0.005 cycles, before the rounding share. The division needs the
    // stream's rate, so callers come here only after SilenceExpected has ruled out a closed
    // stream.
    return SIM_TONE_FREQUENCY_TOLERANCE_HZ * count / listener->sampleRate + SIM_TONE_PHASE_ROUNDING_CYCLES;
}

// Whether a client's own tone continues in these samples: the fitted sine has
// the level asked for, no sample strays from it, and its phase follows the
// point's within what the frequency tolerance allows over the buffer. Sets
// shift to the fitted phase less the point's.
bool OwnToneFits(const SimListener* listener, const float* samples, int32_t count, const SimTonePoint* point,
                 double* shift) {
    const double amplitude = ExpectedAmplitude(listener);
    const double step = ToneStep(listener);
    const double deviationAllowed = DeviationAllowed(listener);
    *shift = 0.0;
    // The fit starts from the predicted phase, so fit.phaseShift is already the difference from
    // the prediction and needs no subtraction here.
    const SineFit fit = FitSine(samples, count, point->phase, step);
    if (!fit.fitted) {
        // Too short to fit: the samples must be the predicted sine itself.
        const double levelAllowed = amplitude * (std::pow(10.0, SIM_TONE_LEVEL_TOLERANCE_DB / 20.0) - 1.0);
        // Without a fit nothing can establish the phase, so an unlocked tone cannot be taken up
        // from such a buffer. The level tolerance becomes an amplitude here: 0.1 dB would be about
        // 1.2 % of the peak. shift stays 0, and MoveTonePoint then advances on the prediction
        // alone.
        return point->locked &&
               DeviationFromSine(samples, count, point->phase, step, amplitude) <= levelAllowed + deviationAllowed;
    }
    // The ratio in decibels is 0 at the level asked for; its absolute value is tested below, so a
    // tone too loud fails like one too quiet.
    const double levelDb = 20.0 * std::log10(fit.amplitude / amplitude);
    // An unlocked point accepts any phase: that is how a tone is taken up at the start of a stream
    // or after a gap. Once locked, a jump in phase between two buffers, such as a dropped or
    // repeated block, shows here.
    const bool continues = !point->locked || std::fabs(fit.phaseShift) <= PhaseAllowed(listener, count);
    *shift = fit.phaseShift;
    return std::fabs(levelDb) <= SIM_TONE_LEVEL_TOLERANCE_DB && fit.largestDeviation <= deviationAllowed && continues;
}

// Whether channels c and c + 1 carry the expected tone, the same samples on
// both; on the way counts the program's samples one ulp off, or gives a client
// tone's phase shift.
bool PairCarriesTone(const SimListener* listener, const AudioBuffer* buffer, int32_t c, int64_t* oneUlpSamples,
                     double* shift) {
    // Both channels must agree bit for bit, which also lets the checks below look at the first
    // channel only.
    const size_t bytes = static_cast<size_t>(buffer->sampleCount) * sizeof(float);
    if (std::memcmp(buffer->outputs[c], buffer->outputs[c + 1], bytes) != 0) {
        return false;
    }
    // The program's silence is covered here too: without a table MatchProgramSample accepts zeros
    // only. The silence test further down therefore serves a client's own tone alone.
    if (listener->expect.kind == SIM_EXPECT_PROGRAM) {
        return FirstProgramMismatch(listener, buffer->outputs[c], buffer->sampleCount, oneUlpSamples) < 0;
    }
    if (SilenceExpected(listener)) {
        return AllZeros(buffer->outputs[c], buffer->sampleCount);
    }
    return OwnToneFits(listener, buffer->outputs[c], buffer->sampleCount, &listener->next, shift);
}

// Candidates overlap (0,1 then 1,2 and so on), so a pair may start on an odd channel; the lowest
// one that fits wins. With fewer than two channels the loop does not run and there is no pair.
int32_t FindTonePair(const SimListener* listener, const AudioBuffer* buffer, int64_t* oneUlpSamples, double* shift) {
    for (int32_t c = 0; c + 1 < buffer->channelCount; ++c) {
        // A fresh count for each candidate: one that matches for a while and then fails must not
        // add its samples to the pair finally found. shift may keep a failed candidate's value,
        // which is harmless because MoveTonePoint reads it only for a tone buffer.
        int64_t oneUlp = 0;
        if (PairCarriesTone(listener, buffer, c, &oneUlp, shift)) {
            *oneUlpSamples = oneUlp;
            return c;
        }
    }
    return SIM_NO_PAIR;
}

// Returns -1 for an exact copy, which includes a buffer of no samples.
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
    // The count goes on after the list is full, so the total reported stays true while the memory
    // used stays fixed.
    ++listener->violationCount;
    if (listener->violationsListed < SIM_MAX_LISTED_VIOLATIONS) {
        // buffersChecked is raised only at the end of ListenToBuffer, so here it is still the
        // number of the buffer under check. The callers in this file pass string literals as what,
        // which outlive the listener.
        listener->violations[listener->violationsListed++] =
            SimViolation{listener->buffersChecked, channel, sample, expected, received, what};
    }
}

// The inputs are compared with values computed anew from channel and stream position, not with a
// saved copy. This has to hold for the copy checks to mean anything: a client that changed an
// input and its output alike would otherwise pass.
void CheckInputsKept(SimListener* listener, const AudioBuffer* buffer, int64_t firstSample) {
    for (int32_t c = 0; c < buffer->channelCount; ++c) {
        for (int32_t k = 0; k < buffer->sampleCount; ++k) {
            const uint32_t expected = InputSampleBits(c, firstSample + k);
            const uint32_t received = SampleBits(buffer->inputs[c], k);
            if (received != expected) {
                AddViolation(listener, c, k, expected, received, "input buffer written by the client");
                // One violation per channel and buffer; a wholly overwritten input would otherwise
                // fill the list by itself.
                break;
            }
        }
    }
}

// A channel that is neither a copy nor the tone: where it first strays from
// the program's tone, with that tone's bits; a client's own tone is not
// known to the bit, so the sample where the copy fails, with its input's.
void AddNeitherViolation(SimListener* listener, const AudioBuffer* buffer, int32_t c, int32_t copyMiss) {
    const float* output = buffer->outputs[c];
    if (listener->expect.kind != SIM_EXPECT_PROGRAM) {
        AddViolation(listener, c, copyMiss, SampleBits(buffer->inputs[c], copyMiss), SampleBits(output, copyMiss),
                     "neither a copy of its input nor the expected tone");
        return;
    }
    int64_t oneUlp = 0;
    // The one ulp count is needed by the call but dropped: this buffer is broken and adds nothing
    // to the totals.
    const int32_t toneMiss = FirstProgramMismatch(listener, output, buffer->sampleCount, &oneUlp);
    // toneMiss is -1 when the channel carries the whole tone but no neighbour carries the same
    // samples, so no pair was found. The place where the copy fails is named instead, and the
    // expected and received bits may then agree or lie one ulp apart.
    const int32_t at = toneMiss >= 0 ? toneMiss : copyMiss;
    const uint32_t expected =
        listener->tone.table != nullptr
            ? ToneSampleBits(&listener->tone, (listener->next.position + at) % listener->tone.length)
            : 0u;
    AddViolation(listener, c, at, expected, SampleBits(output, at),
                 "neither a copy of its input nor the expected tone");
}

// Every channel outside [first, first + width) must be its input, bit for bit
// (width 0: every channel). Returns the number of channels that are not.
int32_t CheckCopies(SimListener* listener, const AudioBuffer* buffer, int32_t first, int32_t width, bool report,
                    const char* alteredWhat) {
    int32_t altered = 0;
    for (int32_t c = 0; c < buffer->channelCount; ++c) {
        // With first and width both 0 the range is empty and no channel is skipped.
        if (c >= first && c < first + width) {
            continue;
        }
        const int32_t k = FirstCopyMismatch(buffer->inputs[c], buffer->outputs[c], buffer->sampleCount);
        if (k < 0) {
            continue;
        }
        // Counted even when report is false, which lets Classify ask first whether the buffer is a
        // pure copy and list violations only once it knows it is not.
        ++altered;
        if (!report) {
            continue;
        }
        const uint32_t received = SampleBits(buffer->outputs[c], k);
        // The marker is tested first, since an output the client did not write is a different
        // mistake from one it wrote wrongly. alteredWhat then names the mistake, or is null where
        // AddNeitherViolation has to work out the details.
        if (received == UntouchedSampleBits(c, k)) {
            AddViolation(listener, c, k, SampleBits(buffer->inputs[c], k), received, "output left untouched");
        } else if (alteredWhat != nullptr) {
            AddViolation(listener, c, k, SampleBits(buffer->inputs[c], k), received, alteredWhat);
        } else {
            AddNeitherViolation(listener, buffer, c, k);
        }
    }
    return altered;
}

// A written channel may carry anything but the marker.
void CheckWritten(SimListener* listener, const AudioBuffer* buffer, int32_t channel) {
    // CheckCopies looks at the first differing sample only; this scans the whole channel, so a
    // client that filled just the first part of a buffer is caught at the first sample it left
    // out.
    for (int32_t k = 0; k < buffer->sampleCount; ++k) {
        const uint32_t received = SampleBits(buffer->outputs[channel], k);
        if (received == UntouchedSampleBits(channel, k)) {
            AddViolation(listener, channel, k, SampleBits(buffer->inputs[channel], k), received,
                         "output left untouched");
            return;
        }
    }
}

// The verdict on one buffer. pair is the first channel written or SIM_NO_PAIR, width the number of
// channels from there: 2 for a tone or silence, 1 or 2 for a written buffer, 0 where there is no
// pair. shift has a meaning only for a client's own tone.
struct Classified {
    SimBufferKind kind;
    int32_t pair;
    int32_t width;
    int64_t oneUlpSamples;
    double shift;
};

// Any signal: the first channel that is not a copy of its input starts the
// pair written, which the next channel joins if it is not a copy either.
Classified ClassifyWritten(SimListener* listener, const AudioBuffer* buffer) {
    Classified result{SIM_BUFFER_PASS_THROUGH, SIM_NO_PAIR, 0, 0, 0.0};
    // The loop ends as soon as a pair is set, so the lowest altered channel becomes its first.
    for (int32_t c = 0; c < buffer->channelCount && result.pair == SIM_NO_PAIR; ++c) {
        if (FirstCopyMismatch(buffer->inputs[c], buffer->outputs[c], buffer->sampleCount) >= 0) {
            result.pair = c;
        }
    }
    if (result.pair == SIM_NO_PAIR) {
        return result;
    }
    const int32_t next = result.pair + 1;
    // If channels 4 and 5 differ from their inputs, the pair is 4 with width 2. If 4 and 6 do, it
    // is 4 with width 1, and CheckCopies reports 6 as altered outside it.
    const bool nextWritten = next < buffer->channelCount &&
                             FirstCopyMismatch(buffer->inputs[next], buffer->outputs[next], buffer->sampleCount) >= 0;
    result.width = nextWritten ? 2 : 1;
    result.kind = SIM_BUFFER_WRITTEN;
    CheckCopies(listener, buffer, result.pair, result.width, true, "copy altered outside the pair written");
    for (int32_t c = result.pair; c < result.pair + result.width; ++c) {
        CheckWritten(listener, buffer, c);
    }
    return result;
}

// A client's own tone missed: the first pair written the same on both channels
// (not a copy of its inputs), fitted, says by how much.
void NoteToneMiss(SimListener* listener, const AudioBuffer* buffer) {
    // Only the first miss is described; the text itself marks that one was found. Where silence
    // was expected there is no sine to measure against.
    if (listener->toneMiss[0] != '\0' || SilenceExpected(listener)) {
        return;
    }
    const size_t bytes = static_cast<size_t>(buffer->sampleCount) * sizeof(float);
    for (int32_t c = 0; c + 1 < buffer->channelCount; ++c) {
        // A copy is skipped because inputs may be alike on two channels, and fitting those would
        // describe the input rather than what the client wrote.
        if (std::memcmp(buffer->outputs[c], buffer->outputs[c + 1], bytes) != 0 ||
            FirstCopyMismatch(buffer->inputs[c], buffer->outputs[c], buffer->sampleCount) < 0) {
            continue;
        }
        // Runs before MoveTonePoint, so next.phase is still the prediction for this very buffer,
        // the one OwnToneFits judged by.
        const SineFit fit = FitSine(buffer->outputs[c], buffer->sampleCount, listener->next.phase, ToneStep(listener));
        const double amplitude = ExpectedAmplitude(listener);
        if (!fit.fitted) {
            std::snprintf(listener->toneMiss, sizeof listener->toneMiss,
                          "buffer %" PRId64 " channels %d,%d: %d samples, too few to fit a sine to",
                          listener->buffersChecked, c, c + 1, buffer->sampleCount);
            return;
        }
        char phase[96] = "its phase taken up afresh";
        // The allowance applies only to a locked point; with an unlocked one no phase was
        // predicted, and the default text says so.
        if (listener->next.locked) {
            std::snprintf(phase, sizeof phase, "its phase %+.6f cycles from the one predicted (%.6f allowed)",
                          fit.phaseShift, PhaseAllowed(listener, buffer->sampleCount));
        }
        // Level, deviation and phase are given together with their limits, so the line shows which
        // of OwnToneFits' conditions failed. The deviation is taken relative to the amplitude
        // asked for, as in DeviationAllowed, so the two figures compare directly.
        std::snprintf(listener->toneMiss, sizeof listener->toneMiss,
                      "buffer %" PRId64
                      " channels %d,%d: the best %g Hz sine peaks at %.2f dBFS (%.2f asked, within %.2f dB), "
                      "its farthest sample %.1f dB from it (%.0f allowed), %s",
                      listener->buffersChecked, c, c + 1, listener->expect.frequencyHz,
                      20.0 * std::log10(fit.amplitude), listener->expect.levelDb, SIM_TONE_LEVEL_TOLERANCE_DB,
                      20.0 * std::log10(fit.largestDeviation / amplitude), SIM_TONE_DEVIATION_DB, phase);
        return;
    }
}

// Without a fixed expectation any altered channels are accepted as the pair. Otherwise the search
// goes from a pair with the expected signal, to a pure copy, to broken, and the first that holds
// decides the kind.
Classified Classify(SimListener* listener, const AudioBuffer* buffer) {
    if (listener->expect.kind == SIM_EXPECT_ANY) {
        return ClassifyWritten(listener, buffer);
    }
    Classified result{SIM_BUFFER_BROKEN, SIM_NO_PAIR, 0, 0, 0.0};
    result.pair = FindTonePair(listener, buffer, &result.oneUlpSamples, &result.shift);
    if (result.pair != SIM_NO_PAIR) {
        result.width = 2;
        // A stray change outside the pair is a violation, yet the buffer stays a tone buffer, so
        // the tone is followed on and measured without a break.
        CheckCopies(listener, buffer, result.pair, 2, true, "copy altered");
        result.kind = SilenceExpected(listener) ? SIM_BUFFER_SILENCE : SIM_BUFFER_TONE;
        return result;
    }
    // A silent trial run: a buffer that is all copies is legitimate and must leave no violations
    // behind.
    if (CheckCopies(listener, buffer, 0, 0, false, nullptr) == 0) {
        result.kind = SIM_BUFFER_PASS_THROUGH;
        return result;
    }
    // The same check again, now reporting: neither a pair nor a pure copy was found, so each
    // altered channel is listed.
    CheckCopies(listener, buffer, 0, 0, true, nullptr);
    if (listener->expect.kind == SIM_EXPECT_TONE) {
        NoteToneMiss(listener, buffer);
    }
    return result;
}

// The program's position moves whenever it rendered: on the tone, and on a
// broken buffer, which it most likely rendered wrongly rather than skipped; it
// stays over pass-through buffers, as the program's own does. A client's own
// tone is followed from buffer to buffer while it sounds, and taken up afresh
// after any buffer without it.
void MoveTonePoint(SimListener* listener, const Classified* result, int32_t sampleCount) {
    if (listener->expect.kind == SIM_EXPECT_PROGRAM) {
        if (listener->tone.table != nullptr && (result->kind == SIM_BUFFER_TONE || result->kind == SIM_BUFFER_BROKEN)) {
            // The sum is made in 64 bits so that a large buffer cannot overflow it before the
            // remainder is taken. Position 400 plus 256 samples in a table of 441 gives 656, hence
            // 215.
            listener->next.position = static_cast<int32_t>(
                (listener->next.position + static_cast<int64_t>(sampleCount)) % listener->tone.length);
        }
        return;
    }
    if (result->kind == SIM_BUFFER_TONE) {
        // Adding the shift moves the point onto the phase actually heard, so small frequency
        // errors within the tolerance do not pile up over many buffers. Phase 0.9, shift 0.01 and
        // 480 samples of 0.01 cycles give 5.71, wrapped to 0.71.
        listener->next.phase = WrappedPhase(listener->next.phase + result->shift + ToneStep(listener) * sampleCount);
        listener->next.locked = true;
    } else {
        listener->next.locked = false;
    }
}

// Closes a run of unbroken signal and adds it to the totals. Between n rising crossings lie n - 1
// cycles: 5 crossings spread over 0.004 s are 4 cycles, or 1000 Hz. A single crossing bounds no
// cycle and adds nothing.
void BreakStretch(SimChannelMeasure* measure) {
    if (measure->crossings > 1) {
        measure->cycles += static_cast<double>(measure->crossings - 1);
        measure->seconds += measure->lastCrossing - measure->firstCrossing;
    }
    measure->crossings = 0;
    // Forgetting the last sample keeps Measure from finding a crossing between the samples on
    // either side of the gap. firstCrossing needs no reset, as it is set again when crossings is
    // 0.
    measure->hasLast = false;
}

// Only the newest segment can still grow, so only its stretches can be open. Closing a measure
// that was not used changes nothing.
void BreakStretches(SimListener* listener) {
    if (listener->segmentCount > 0) {
        SimSegment* last = &listener->segments[listener->segmentCount - 1];
        BreakStretch(&last->measures[0]);
        BreakStretch(&last->measures[1]);
    }
}

// The state lives in measure from call to call, so a crossing between the last sample of one
// buffer and the first of the next is counted too.
void Measure(SimChannelMeasure* measure, const float* samples, int32_t count, double startSeconds, int32_t rate) {
    for (int32_t k = 0; k < count; ++k) {
        const double x = samples[k];
        // One NaN or infinity would spoil the sum of squares for the whole segment. Such a sample
        // is left out, and the next finite one is joined to the one before it by its true time.
        if (!std::isfinite(x)) {
            continue;
        }
        const double time = startSeconds + static_cast<double>(k) / rate;
        // Strictly below zero before and at or above zero now: the samples -0.1, 0.0, 0.1 give one
        // crossing, not two. It also makes the divisor below greater than zero.
        if (measure->hasLast && measure->last < 0.0f && x >= 0.0) {
            // Places the crossing on the straight line between the two samples: from -0.25 to 0.75
            // it lies a quarter of the way. Rounding to whole samples would blur the frequency of
            // short stretches.
            const double crossing =
                measure->lastTime + (time - measure->lastTime) * (-measure->last) / (x - measure->last);
            if (measure->crossings == 0) {
                measure->firstCrossing = crossing;
            }
            measure->lastCrossing = crossing;
            ++measure->crossings;
        }
        measure->hasLast = true;
        measure->last = samples[k];
        measure->lastTime = time;
        measure->peak = std::fabs(x) > measure->peak ? std::fabs(x) : measure->peak;
        measure->sumOfSquares += x * x;
        ++measure->samples;
    }
}

SimSegment* ExtendSegments(SimListener* listener, const Classified* result) {
    const int64_t buffer = listener->buffersChecked;
    if (listener->segmentCount > 0) {
        SimSegment* last = &listener->segments[listener->segmentCount - 1];
        // The buffer numbers must be adjacent as well. Once the list is full, differing buffers go
        // unrecorded, and without this test the last segment would stretch across them when its
        // kind returned.
        if (last->kind == result->kind && last->pair == result->pair && last->width == result->width &&
            last->lastBuffer + 1 == buffer) {
            last->lastBuffer = buffer;
            return last;
        }
    }
    if (listener->segmentCount == SIM_MAX_SEGMENTS) {
        // The summary keeps the first segments; a run with this many changes has
        // failed long before, and its violations are still counted.
        return nullptr;
    }
    SimSegment* segment = &listener->segments[listener->segmentCount++];
    // Zeroed measures start with no last sample and no crossings, so nothing carries over from the
    // segment before.
    std::memset(segment, 0, sizeof *segment);
    segment->kind = result->kind;
    segment->pair = result->pair;
    segment->width = result->width;
    segment->firstBuffer = buffer;
    segment->lastBuffer = buffer;
    return segment;
}

// The tone's two channels are one and the same; written channels each on its own.
void MeasureSegment(const SimListener* listener, SimSegment* segment, const AudioBuffer* buffer, double startSeconds) {
    // One measure serves both channels of a tone, since PairCarriesTone has found them equal to
    // the bit. Silence, pass-through and broken buffers are not measured.
    const int32_t measured = segment->kind == SIM_BUFFER_TONE      ? 1
                             : segment->kind == SIM_BUFFER_WRITTEN ? segment->width
                                                                   : 0;
    for (int32_t i = 0; i < measured; ++i) {
        Measure(&segment->measures[i], buffer->outputs[segment->pair + i], buffer->sampleCount, startSeconds,
                listener->sampleRate);
    }
}

const char* KindName(SimBufferKind kind) {
    switch (kind) {
    case SIM_BUFFER_TONE:
        return "tone";
    case SIM_BUFFER_SILENCE:
        return "silence";
    case SIM_BUFFER_WRITTEN:
        return "written";
    case SIM_BUFFER_PASS_THROUGH:
        return "pass-through";
    case SIM_BUFFER_BROKEN:
        return "broken";
    }
    return "?";
}

// The label of the strip of the mixer type whose first channel this is.
const char* StripLabelAt(int32_t mixerType, int32_t firstChannel) {
    // Mixer types count from 1 and the table from 0; an unknown type gives no label rather than a
    // read outside the table.
    if (mixerType < 1 || mixerType > KNOWN_MIXER_TYPES) {
        return nullptr;
    }
    const StripLayout* layout = KNOWN_LAYOUTS[mixerType - 1];
    for (int32_t i = 0; i < layout->stripCount; ++i) {
        // Only a strip's first channel matches, so a pair starting on a strip's second channel is
        // reported without a label.
        if (layout->stripFirstChannel[i] == firstChannel) {
            return layout->stripLabels[i];
        }
    }
    return nullptr;
}

void AppendDecibels(SimText* text, const char* name, double value) {
    // The logarithm of 0 has no finite value, so silence gets a fixed text. The reference is an
    // amplitude of 1.0, so a full scale sine shows a peak of 0 dBFS and an rms of -3.01.
    if (value > 0.0) {
        AppendText(text, " %s %.2f dBFS", name, 20.0 * std::log10(value));
    } else {
        AppendText(text, " %s -inf dBFS", name);
    }
}

void WriteMeasure(const SimListener* listener, const SimSegment* segment, int32_t channel, int32_t channels,
                  const SimChannelMeasure* measure, SimText* text) {
    // The open stretch is closed on a copy, so a report written while the stream runs includes the
    // latest cycles without cutting the measurement that goes on.
    SimChannelMeasure whole = *measure;
    BreakStretch(&whole);
    AppendText(text, "measured: buffers %" PRId64 "-%" PRId64, segment->firstBuffer, segment->lastBuffer);
    if (channels == 2) {
        AppendText(text, " channels %d,%d", channel, channel + 1);
    } else {
        AppendText(text, " channel %d", channel);
    }
    const char* label = StripLabelAt(listener->mixerType, channel);
    if (label != nullptr) {
        AppendText(text, " (%s)", label);
    }
    // Zero when no stretch held two rising crossings, as with a constant signal. Otherwise cycles
    // and seconds are sums over the stretches, so time between streams does not lower the
    // frequency.
    if (whole.seconds > 0.0) {
        AppendText(text, " frequency %.2f Hz", whole.cycles / whole.seconds);
    } else {
        AppendText(text, " frequency none");
    }
    AppendDecibels(text, "peak", whole.peak);
    AppendDecibels(text, "rms", whole.samples > 0 ? std::sqrt(whole.sumOfSquares / whole.samples) : 0.0);
    AppendText(text, "\n");
}

void WriteExpectation(const SimListener* listener, SimText* text) {
    const SimExpectation* expect = &listener->expect;
    switch (expect->kind) {
    case SIM_EXPECT_PROGRAM:
        AppendText(text, "expect: program %g Hz %.2f dBFS\ntolerance: to the bit, or one ulp of its table\n",
                   expect->frequencyHz, expect->levelDb);
        return;
    case SIM_EXPECT_TONE:
        AppendText(text, "expect: tone %g Hz %.2f dBFS\ntolerance: level %.2f dB, frequency %.2f Hz, samples %.0f dB\n",
                   expect->frequencyHz, expect->levelDb, SIM_TONE_LEVEL_TOLERANCE_DB, SIM_TONE_FREQUENCY_TOLERANCE_HZ,
                   SIM_TONE_DEVIATION_DB);
        return;
    case SIM_EXPECT_ANY:
        AppendText(text, "expect: any\ntolerance: none on the pair written\n");
        return;
    }
}

}  // namespace

// Clearing leaves the listener with no table, no open stream and no miss noted. It also drops any
// table pointer held, so a listener in use has to go through FreeListener first.
void InitListener(SimListener* listener, const SimExpectation* expect, int32_t mixerType) {
    std::memset(listener, 0, sizeof *listener);
    listener->expect = *expect;
    listener->mixerType = mixerType;
    // Zero would name channel 0 as the last pair.
    listener->lastPair = SIM_NO_PAIR;
}

void ListenStreamOpened(SimListener* listener, int32_t sampleRate) {
    // Buffer numbers run on from stream to stream, so a segment may span a reopening. Its stretch
    // must still end here, or the pause would count as signal time.
    BreakStretches(listener);
    listener->sampleRate = sampleRate;
    listener->streamOpen = true;
    if (listener->expect.kind == SIM_EXPECT_PROGRAM) {
        BuildReferenceTone(&listener->tone, PROGRAM_TONE_CYCLES, sampleRate);
    }
    // A new stream starts the program's tone at the first table entry, and a client's own tone at
    // whatever phase it has.
    listener->next = SimTonePoint{0, 0.0, false};
}

// From here on silence is what a program or a client with its own tone is expected to write,
// should further buffers come.
void ListenStreamClosed(SimListener* listener) {
    BreakStretches(listener);
    FreeReferenceTone(&listener->tone);
    listener->streamOpen = false;
    listener->next = SimTonePoint{0, 0.0, false};
}

void ListenNote(SimListener* listener, const char* text) {
    if (listener->streamEventCount < SIM_MAX_STREAM_EVENTS) {
        SimStreamEvent* event = &listener->streamEvents[listener->streamEventCount++];
        // The number of the next buffer to be checked, which places the event among the segments
        // of the report. Events beyond the limit are dropped and long texts cut.
        event->beforeBuffer = listener->buffersChecked;
        std::snprintf(event->text, sizeof event->text, "%s", text);
    }
}

// The order matters: classification reads the tone point for this buffer, so the point moves only
// afterwards, and violations, segments and events take their number from buffersChecked, so it is
// raised last.
SimBufferKind ListenToBuffer(SimListener* listener, const AudioBuffer* buffer, int64_t firstSample,
                             double startSeconds) {
    CheckInputsKept(listener, buffer, firstSample);
    const Classified result = Classify(listener, buffer);
    if (result.kind == SIM_BUFFER_TONE) {
        ++listener->toneBuffers;
        listener->oneUlpSamples += result.oneUlpSamples;
    }
    MoveTonePoint(listener, &result, buffer->sampleCount);
    listener->lastPair = result.pair;
    SimSegment* segment = ExtendSegments(listener, &result);
    if (segment != nullptr) {
        MeasureSegment(listener, segment, buffer, startSeconds);
    }
    ++listener->buffersChecked;
    return result.kind;
}

// k counts samples from the point given, which need not be the listener's own next point, so a
// caller can keep a point and ask about samples that follow it. Nothing in the listener changes.
float ExpectedToneSample(const SimListener* listener, const SimTonePoint* point, int32_t k) {
    if (listener->expect.kind == SIM_EXPECT_PROGRAM) {
        if (listener->tone.table == nullptr) {
            return 0.0f;
        }
        const uint32_t bits = ToneSampleBits(&listener->tone, (point->position + k) % listener->tone.length);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // With no tone to predict the answer is zero, which for SIM_EXPECT_ANY is a placeholder and
    // not a demand for silence.
    if (SilenceExpected(listener) || listener->expect.kind == SIM_EXPECT_ANY) {
        return 0.0f;
    }
    const double phase = point->phase + ToneStep(listener) * k;
    return static_cast<float>(ExpectedAmplitude(listener) * std::sin(TWO_PI * WrappedPhase(phase)));
}

bool IsExpectedToneSample(const SimListener* listener, const SimTonePoint* point, int32_t k, float received) {
    const float expected = ExpectedToneSample(listener, point, k);
    if (listener->expect.kind == SIM_EXPECT_PROGRAM) {
        // Exact bits only: the one ulp that MatchProgramSample lets pass in a buffer is not
        // granted here.
        return FloatBits(received) == FloatBits(expected);
    }
    // A NaN fails, since its comparison is false. The level tolerance is not added, so the limit
    // is tighter than the one OwnToneFits sets for a buffer too short to fit.
    return std::fabs(static_cast<double>(received) - expected) <= DeviationAllowed(listener);
}

void WriteListenerReport(const SimListener* listener, SimText* text) {
    WriteExpectation(listener, text);
    AppendText(text, "buffers-checked: %" PRId64 "\n", listener->buffersChecked);
    AppendText(text, "violations: %" PRId64 "\n", listener->violationCount);
    if (listener->expect.kind != SIM_EXPECT_ANY) {
        AppendText(text, "tone-buffers: %" PRId64 "\n", listener->toneBuffers);
    }
    if (listener->expect.kind == SIM_EXPECT_PROGRAM) {
        AppendText(text, "tone-samples-one-ulp-off: %" PRId64 "\n", listener->oneUlpSamples);
    }
    for (int32_t i = 0; i < listener->segmentCount; ++i) {
        const SimSegment* segment = &listener->segments[i];
        AppendText(text, "segment: buffers %" PRId64 "-%" PRId64 " %s", segment->firstBuffer, segment->lastBuffer,
                   KindName(segment->kind));
        // A width of 0, as for pass-through and broken segments, prints no channels.
        if (segment->width == 2) {
            AppendText(text, " %d,%d", segment->pair, segment->pair + 1);
        } else if (segment->width == 1) {
            AppendText(text, " %d", segment->pair);
        }
        AppendText(text, "\n");
    }
    // A second pass, so that the segment lines stay together as a timeline ahead of the
    // measurements.
    for (int32_t i = 0; i < listener->segmentCount; ++i) {
        const SimSegment* segment = &listener->segments[i];
        if (segment->kind == SIM_BUFFER_TONE) {
            WriteMeasure(listener, segment, segment->pair, 2, &segment->measures[0], text);
        } else if (segment->kind == SIM_BUFFER_WRITTEN) {
            for (int32_t c = 0; c < segment->width; ++c) {
                WriteMeasure(listener, segment, segment->pair + c, 1, &segment->measures[c], text);
            }
        }
    }
    if (listener->toneMiss[0] != '\0') {
        AppendText(text, "tone-miss: %s\n", listener->toneMiss);
    }
    for (int32_t i = 0; i < listener->streamEventCount; ++i) {
        AppendText(text, "event: before-buffer %" PRId64 " %s\n", listener->streamEvents[i].beforeBuffer,
                   listener->streamEvents[i].text);
    }
    // Lists at most SIM_MAX_LISTED_VIOLATIONS, so there may be fewer lines than the violations
    // count above says.
    for (int32_t i = 0; i < listener->violationsListed; ++i) {
        const SimViolation* violation = &listener->violations[i];
        AppendText(text,
                   "violation: buffer %" PRId64 " channel %d sample %d expected 0x%08" PRIx32 " received 0x%08" PRIx32
                   " (%s)\n",
                   violation->buffer, violation->channel, violation->sample, violation->expected, violation->received,
                   violation->what);
    }
}

void DescribeFirstViolation(const SimListener* listener, SimText* text) {
    AppendText(text, "%" PRId64 " violation%s", listener->violationCount, listener->violationCount == 1 ? "" : "s");
    if (listener->violationsListed > 0) {
        // The list is filled in the order of checking, so entry 0 is the earliest; within one
        // buffer a changed input comes before any output.
        const SimViolation* first = &listener->violations[0];
        AppendText(text, ", the first in buffer %" PRId64 " channel %d sample %d: %s", first->buffer, first->channel,
                   first->sample, first->what);
    }
}

// For a listener whose stream may still be open; ListenStreamClosed has otherwise released the
// table already.
void FreeListener(SimListener* listener) {
    FreeReferenceTone(&listener->tone);
}
