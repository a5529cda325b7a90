// What the benchmarks time, shared by the host benchmark and the i686 one: the
// input command on a realistic buffer, the tone renderer, and the baselines they
// are measured against. Runs on the benchmark's one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "audio/audio_callback.h"

constexpr int32_t BENCH_SAMPLE_COUNT = 512;
constexpr int32_t BENCH_SAMPLE_RATE = 48000;

// A stream opened at 48 kHz with the five-strip layout and strip 2 selected, and
// one buffer of channelCount channels of BENCH_SAMPLE_COUNT samples.
struct InsertBench {
    AppState app{};
    AudioBuffer record{};
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
};

void SetUpInsertBench(InsertBench* bench, int32_t channelCount);
void TearDownInsertBench(InsertBench* bench);

// The input command as the library issues it.
void RunInputCommand(InsertBench* bench);
// The baseline of the input command: memcpy of every channel of the buffer.
void CopyEveryChannel(InsertBench* bench);

// The tone into output channels 4 and 5, and its baseline: memcpy of two
// channels of the same length.
void RunRenderTone(InsertBench* bench);
void CopyTwoChannels(InsertBench* bench);

// The same tone computed with one std::sin per sample, as a renderer without
// a table would: the cost the table saves.
struct SineRenderer {
    double step;
    float gain;
    int32_t position;
    int32_t length;
};
void SetUpSineRenderer(SineRenderer* renderer, const AppState* app, int32_t sampleRate);
void RunSineRenderer(SineRenderer* renderer, InsertBench* bench);

// The stream-open command at a rate, on a stream closed before it, and its
// baseline: the table's one second of the tone with one std::sin per sample,
// as the table was first built, into memory that is already there.
void RunOpenCommand(AppState* app, int32_t sampleRate);
void RunCloseCommand(AppState* app);
struct SineLoop {
    std::vector<float> table;
    double step;
};
void SetUpSineLoop(SineLoop* loop, const AppState* app, int32_t sampleRate);
void RunSineLoop(SineLoop* loop);
