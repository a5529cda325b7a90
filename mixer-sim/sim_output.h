// The files that the simulated mixer leaves for the tests: the call log and the
// mixed output as a 32-bit float WAV file. The call log is written from every
// thread under its own lock; the WAV file only from the simulator audio thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

struct SimCallLog {
    CRITICAL_SECTION lock;
    FILE* file;
    LARGE_INTEGER start;
    LARGE_INTEGER frequency;
};

void OpenCallLog(SimCallLog* log, const char* path);
// One line: milliseconds since the library was loaded, then the text.
void LogCall(SimCallLog* log, const char* format, ...);
void CloseCallLog(SimCallLog* log);

struct SimWavFile {
    FILE* file;
    int32_t channelCount;
    int32_t sampleRate;
    int64_t framesWritten;
};

// Writes the header now and fixes its sizes in FinishWavFile.
void OpenWavFile(SimWavFile* wav, const char* path, int32_t channelCount, int32_t sampleRate);
// Appends sampleCount frames; channels[i] is the planar buffer of WAV channel
// i, or null for silence.
void AppendWavFrames(SimWavFile* wav, const float* const* channels, int32_t sampleCount);
// Brings the header up to date; the file stays open for more frames.
void FinishWavFile(SimWavFile* wav);
void CloseWavFile(SimWavFile* wav);
