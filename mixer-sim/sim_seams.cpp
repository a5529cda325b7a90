// The outputs on both sides of each move of the tone, written as text blocks
// that a plotting program reads one by one. Simulator audio thread.
#include "sim_seams.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Infinities and NaNs of the test signal are written as NaN, which a plot leaves out.
void WriteSample(FILE* file, float value) {
    if (std::isfinite(value)) {
        // Nine significant digits are enough to read back the same float.
        std::fprintf(file, " %.9g", static_cast<double>(value));
    } else {
        std::fputs(" NaN", file);
    }
}

// One line a sample: milliseconds from the move, the old pair's first channel,
// the new pair's, the expected tone, and whether each channel carries that tone
// (the program's to the bit, a client's own within its tolerance).
void WriteRows(FILE* file, const SimListener* listener, const float* oldChannel, const float* newChannel,
               int32_t sampleCount, const SimTonePoint* firstPoint, int32_t firstSampleFromMove, int32_t sampleRate) {
    for (int32_t k = 0; k < sampleCount; ++k) {
        // With 128 samples at 48000 Hz the rows before the move run from -2.666667 to -0.020833
        // ms, and those after it start at 0.
        std::fprintf(file, "%.6f", 1000.0 * (firstSampleFromMove + k) / sampleRate);
        WriteSample(file, oldChannel[k]);
        WriteSample(file, newChannel[k]);
        WriteSample(file, ExpectedToneSample(listener, firstPoint, k));
        std::fprintf(file, " %d %d\n", IsExpectedToneSample(listener, firstPoint, k, oldChannel[k]) ? 1 : 0,
                     IsExpectedToneSample(listener, firstPoint, k, newChannel[k]) ? 1 : 0);
    }
}

// A seam needs two tone buffers in a row on different pairs with no stream event between them,
// which shows as the same event count before each. The channel and sample counts must match too,
// because WriteSeam indexes the kept copy with this buffer's sample count and its new pair.
bool ToneMovedWith(const SimSeamRecorder* recorder, const AudioBuffer* buffer, SimBufferKind kind, int32_t pair,
                   int32_t eventsBefore) {
    return kind == SIM_BUFFER_TONE && recorder->previousKind == SIM_BUFFER_TONE && pair != recorder->previousPair &&
           recorder->previousEvents == eventsBefore && recorder->previousChannels == buffer->channelCount &&
           recorder->previousSamples == buffer->sampleCount;
}

void WriteSeam(SimSeamRecorder* recorder, const SimListener* listener, const AudioBuffer* buffer, int32_t pair,
               const SimTonePoint* pointBefore, int32_t sampleRate) {
    const int32_t oldPair = recorder->previousPair;
    const int32_t samples = buffer->sampleCount;
    // The listener has already counted this buffer, so its number from 0 is one less than
    // buffersChecked.
    std::fprintf(recorder->file, "# seam %d: the tone moved from channels %d,%d to %d,%d with buffer %lld at %d Hz\n",
                 recorder->seamsWritten, oldPair, oldPair + 1, pair, pair + 1,
                 static_cast<long long>(listener->buffersChecked - 1), sampleRate);
    std::fputs("# ms old new tone old-is-tone new-is-tone\n", recorder->file);
    // The kept copy is planar: with 128 samples, channel 2 starts at float 256. Counting from
    // -samples puts its last row one sample before the move.
    WriteRows(recorder->file, listener, recorder->previous + static_cast<size_t>(oldPair) * samples,
              recorder->previous + static_cast<size_t>(pair) * samples, samples, &recorder->previousPoint, -samples,
              sampleRate);
    WriteRows(recorder->file, listener, buffer->outputs[oldPair], buffer->outputs[pair], samples, pointBefore, 0,
              sampleRate);
    std::fputs("\n\n", recorder->file);
    // Flushed after each seam, so that a finished block reaches the file even if the process ends
    // before CloseSeamRecorder.
    std::fflush(recorder->file);
    ++recorder->seamsWritten;
    --recorder->seamsLeft;
}

// Copies the samples because the stream refills the same output buffers before the next callback.
// The storage only ever grows.
void KeepAsPrevious(SimSeamRecorder* recorder, const AudioBuffer* buffer, SimBufferKind kind, int32_t pair,
                    const SimTonePoint* pointBefore, int32_t eventsBefore) {
    const int32_t needed = buffer->channelCount * buffer->sampleCount;
    if (needed > recorder->previousCapacity) {
        // The old samples are not needed any more, so nothing is carried over. A failed allocation
        // leaves the capacity at 0, and the next buffer tries again.
        std::free(recorder->previous);
        recorder->previous = static_cast<float*>(std::malloc(static_cast<size_t>(needed) * sizeof(float)));
        recorder->previousCapacity = recorder->previous != nullptr ? needed : 0;
    }
    if (recorder->previous == nullptr) {
        // Any kind but tone makes ToneMovedWith return false, so the missing copy is not read.
        recorder->previousKind = SIM_BUFFER_BROKEN;
        return;
    }
    for (int32_t c = 0; c < buffer->channelCount; ++c) {
        std::memcpy(recorder->previous + static_cast<size_t>(c) * buffer->sampleCount, buffer->outputs[c],
                    static_cast<size_t>(buffer->sampleCount) * sizeof(float));
    }
    recorder->previousChannels = buffer->channelCount;
    recorder->previousSamples = buffer->sampleCount;
    recorder->previousKind = kind;
    recorder->previousPair = pair;
    recorder->previousPoint = *pointBefore;
    recorder->previousEvents = eventsBefore;
}

}  // namespace

// Clears the recorder without releasing anything, so it must be new or already closed.
void OpenSeamRecorder(SimSeamRecorder* recorder, const char* path, int32_t seamLimit) {
    std::memset(recorder, 0, sizeof *recorder);
    recorder->previousKind = SIM_BUFFER_PASS_THROUGH;  // no buffer yet, so no tone to move from
    if (seamLimit > 0) {
        recorder->file = std::fopen(path, "wb");
        // While seamsLeft is above 0 the file is open, which WriteSeam relies on; if the open
        // fails, nothing is recorded.
        recorder->seamsLeft = recorder->file != nullptr ? seamLimit : 0;
    }
}

void RecordSeam(SimSeamRecorder* recorder, const SimListener* listener, const AudioBuffer* buffer, SimBufferKind kind,
                const SimTonePoint* pointBefore, int32_t eventsBefore, int32_t sampleRate) {
    if (recorder->seamsLeft <= 0) {
        return;
    }
    const int32_t pair = listener->lastPair;
    // Must come before KeepAsPrevious, which overwrites the earlier buffer. Buffers of every kind
    // are kept, so a silent one between two tones prevents a seam.
    if (ToneMovedWith(recorder, buffer, kind, pair, eventsBefore)) {
        WriteSeam(recorder, listener, buffer, pair, pointBefore, sampleRate);
    }
    KeepAsPrevious(recorder, buffer, kind, pair, pointBefore, eventsBefore);
}

void CloseSeamRecorder(SimSeamRecorder* recorder) {
    if (recorder->file != nullptr) {
        std::fclose(recorder->file);
    }
    std::free(recorder->previous);
    // Once zeroed, the recorder can be closed again without effect, and RecordSeam returns at
    // once.
    std::memset(recorder, 0, sizeof *recorder);
}
