// The timed kernels and their baselines, kept in their own file so that the
// timing loops cannot see through them. Runs on the benchmark's one thread.
#include "insert_kernels.h"

#include <cmath>
#include <cstring>

#include "audio/tone.h"
#include "panel/strip_layout.h"

namespace {

// Zero-based, and the left half of a pair: the functions that use it also touch channel 5, so the
// bench must have been set up with at least 6 channels.
constexpr int32_t TONE_CHANNEL = 4;  // strip 2 of the five-strip layout

}  // namespace

// Opens the stream first, then builds the one buffer that each later run reuses. channelCount must
// fit the pointer arrays of the record, since nothing here checks it.
void SetUpInsertBench(InsertBench* bench, int32_t channelCount) {
    InitTone(&bench->app);
    bench->app.link.stripFirstChannel.store(STRIP_LAYOUT_TYPE2.stripFirstChannel);
    bench->app.link.stripCount.store(STRIP_LAYOUT_TYPE2.stripCount);
    bench->app.link.selectedStrip.store(2);
    AudioInfo info{BENCH_SAMPLE_RATE};
    AudioCallback(&bench->app, AUDIO_CMD_OPEN, &info, 0);

    bench->inputs.assign(channelCount, std::vector<float>(BENCH_SAMPLE_COUNT));
    bench->outputs.assign(channelCount, std::vector<float>(BENCH_SAMPLE_COUNT));
    for (int32_t channel = 0; channel < channelCount; ++channel) {
        for (int32_t sample = 0; sample < BENCH_SAMPLE_COUNT; ++sample) {
            // A ramp running on across channels: channel 1 starts at 512 * 1e-6, and 128 channels
            // end at 65535 * 1e-6, about 0.066.
            bench->inputs[channel][sample] = static_cast<float>(channel * BENCH_SAMPLE_COUNT + sample) * 1e-6f;
        }
        // Borrowed pointers into the vectors. Samples may be rewritten in place between runs, but
        // resizing a vector would leave the record dangling.
        bench->record.inputs[channel] = bench->inputs[channel].data();
        bench->record.outputs[channel] = bench->outputs[channel].data();
    }
    bench->record.sampleCount = BENCH_SAMPLE_COUNT;
    bench->record.channelCount = channelCount;
}

// Only closes the stream; the sample buffers go when the bench itself is destroyed.
void TearDownInsertBench(InsertBench* bench) {
    AudioCallback(&bench->app, AUDIO_CMD_CLOSE, nullptr, 0);
}

void RunInputCommand(InsertBench* bench) {
    AudioCallback(&bench->app, AUDIO_CMD_INPUT, &bench->record, 0);
}

// The length is read from the record, as the callback reads it: a length known
// at compile time would let the compiler inline a copy the callback cannot use.
void CopyEveryChannel(InsertBench* bench) {
    for (int32_t channel = 0; channel < bench->record.channelCount; ++channel) {
        std::memcpy(bench->record.outputs[channel], bench->record.inputs[channel],
                    static_cast<size_t>(bench->record.sampleCount) * sizeof(float));
    }
}

// Each call moves the table position on by 512, so at 48000 Hz the 94th call from position 0
// wraps, ending at 128.
void RunRenderTone(InsertBench* bench) {
    RenderTone(&bench->app, bench->record.outputs[TONE_CHANNEL], bench->record.outputs[TONE_CHANNEL + 1],
               BENCH_SAMPLE_COUNT);
}

void CopyTwoChannels(InsertBench* bench) {
    for (int32_t channel = TONE_CHANNEL; channel < TONE_CHANNEL + 2; ++channel) {
        std::memcpy(bench->record.outputs[channel], bench->record.inputs[channel],
                    static_cast<size_t>(bench->record.sampleCount) * sizeof(float));
    }
}

// Needs InitTone to have run on app and a positive rate. 220 Hz at 48000 Hz gives a step of about
// 0.0288 radians per sample.
void SetUpSineRenderer(SineRenderer* renderer, const AppState* app, int32_t sampleRate) {
    renderer->step =
        (static_cast<double>(app->tone.toneFrequency) * 6.283185307179586) / static_cast<double>(sampleRate);
    renderer->gain = app->tone.toneGain;
    renderer->position = 0;
    renderer->length = sampleRate;
}

void RunSineRenderer(SineRenderer* renderer, InsertBench* bench) {
    float* left = bench->record.outputs[TONE_CHANNEL];
    float* right = bench->record.outputs[TONE_CHANNEL + 1];
    for (int32_t sample = 0; sample < BENCH_SAMPLE_COUNT; ++sample) {
        // The phase is position times step, not a running sum, so rounding errors do not pile up.
        const float value =
            renderer->gain * static_cast<float>(std::sin(static_cast<double>(renderer->position) * renderer->step));
        left[sample] = value;
        right[sample] = value;
        // One second holds whole cycles of a whole frequency, so restarting at 0 leaves no jump in
        // the wave.
        if (++renderer->position >= renderer->length) {
            renderer->position = 0;
        }
    }
}

void RunOpenCommand(AppState* app, int32_t sampleRate) {
    AudioInfo info{sampleRate};
    AudioCallback(app, AUDIO_CMD_OPEN, &info, 0);
}

void RunCloseCommand(AppState* app) {
    AudioCallback(app, AUDIO_CMD_CLOSE, nullptr, 0);
}

// Allocating and zeroing here keeps that cost out of the timed RunSineLoop.
void SetUpSineLoop(SineLoop* loop, const AppState* app, int32_t sampleRate) {
    loop->table.assign(static_cast<size_t>(sampleRate), 0.0f);
    loop->step = (static_cast<double>(app->tone.toneFrequency) * 6.283185307179586) / static_cast<double>(sampleRate);
}

void RunSineLoop(SineLoop* loop) {
    const int32_t length = static_cast<int32_t>(loop->table.size());
    for (int32_t i = 0; i < length; ++i) {
        // Bare sine, without the gain.
        loop->table[i] = static_cast<float>(std::sin(static_cast<double>(i) * loop->step));
    }
}
