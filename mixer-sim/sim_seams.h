// The outputs on both sides of each move of the tone from one pair of channels
// to another, for a close look at the seam: the old pair's and the new pair's
// first channels over the buffer before the move and the buffer after it, beside
// the expected tone. Simulator audio thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include "audio/audio_callback.h"
#include "sim_listener.h"

struct SimSeamRecorder {
    FILE* file;
    int32_t seamsLeft;
    int32_t seamsWritten;
    // The last buffer as the client left it, with what the listener made of it.
    float* previous;
    int32_t previousCapacity;
    int32_t previousChannels;
    int32_t previousSamples;
    SimBufferKind previousKind;
    int32_t previousPair;
    SimTonePoint previousPoint;  // of the expected tone at the buffer's first sample
    int32_t previousEvents;      // stream events noted before the buffer
};

// Records at most seamLimit seams into the file at path; 0 records nothing.
void OpenSeamRecorder(SimSeamRecorder* recorder, const char* path, int32_t seamLimit);

// After the listener has checked a buffer; pointBefore is the expected tone's
// place at the buffer's first sample and eventsBefore the count of stream
// events noted before it. Writes a seam when the tone moved with it.
void RecordSeam(SimSeamRecorder* recorder, const SimListener* listener, const AudioBuffer* buffer, SimBufferKind kind,
                const SimTonePoint* pointBefore, int32_t eventsBefore, int32_t sampleRate);

void CloseSeamRecorder(SimSeamRecorder* recorder);
