// The audio callback on its own thread, buffer after buffer, while the test's
// main thread plays the window: installs and forgets layouts and clicks strips.
// Every output buffer is checked; ThreadSanitizer (preset host-tsan) watches the
// shared fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "audio/audio_callback.h"
#include "audio/tone.h"
#include "fake_mixer.h"
#include "fake_win32_control.h"
#include "host/remote_api.h"
#include "panel/strip_layout.h"

namespace {

constexpr int32_t AUDIO_BUFFERS = 100000;
constexpr int32_t MIN_LAYOUT_CHANGES = 2000;  // the audio thread runs on until the window made these
constexpr int64_t MAX_LAYOUT_CHANGES = 20000000;
constexpr int32_t SAMPLE_COUNT = 64;
constexpr int32_t WIDE_CHANNELS = 28;    // every strip of every layout fits
constexpr int32_t NARROW_CHANNELS = 22;  // the last strip of the eight-strip layout does not
constexpr uint32_t GUARD_BITS = 0x7FC0BEEF;
const int32_t SAMPLE_RATES[] = {48000, 44100, 96000, 8000};

// Signalling NaNs, one per channel and sample: never a tone sample, and quieted
// by any copy that goes through float arithmetic.
uint32_t InputBits(int32_t channel, int32_t sample) {
    return 0x7FA00000u | (static_cast<uint32_t>(channel) << 8) | static_cast<uint32_t>(sample);
}

bool IsFirstChannelOfSomeLayout(int32_t channel) {
    for (int32_t mixerType = 1; mixerType <= 3; ++mixerType) {
        const StripLayout* layout = FindStripLayout(mixerType);
        if (std::find(layout->stripFirstChannel, layout->stripFirstChannel + layout->stripCount, channel) !=
            layout->stripFirstChannel + layout->stripCount) {
            return true;
        }
    }
    return false;
}

struct Outcomes {
    int64_t checked = 0;
    int64_t toned = 0;
    int64_t passedThrough = 0;
    int64_t untouched = 0;
    int64_t wrong = 0;
};

// The audio thread's side: its own buffers and the record it hands the callback.
class AudioSide {
public:
    explicit AudioSide(AppState* app) : app_(app), inputs_(WIDE_CHANNELS), outputs_(WIDE_CHANNELS) {
        for (int32_t channel = 0; channel < WIDE_CHANNELS; ++channel) {
            inputs_[channel].resize(SAMPLE_COUNT);
            outputs_[channel].resize(SAMPLE_COUNT);
            for (int32_t sample = 0; sample < SAMPLE_COUNT; ++sample) {
                inputs_[channel][sample] = std::bit_cast<float>(InputBits(channel, sample));
            }
            record_.inputs[channel] = inputs_[channel].data();
            record_.outputs[channel] = outputs_[channel].data();
        }
        record_.sampleCount = SAMPLE_COUNT;
    }

    void Run(const std::atomic<int64_t>& layoutChanges) {
        Open(SAMPLE_RATES[0]);
        for (int32_t buffer = 0; buffer < AUDIO_BUFFERS || layoutChanges.load() < MIN_LAYOUT_CHANGES; ++buffer) {
            if (buffer % 5000 == 4999) {
                AudioCallback(app_, AUDIO_CMD_CLOSE, nullptr, 0);
                Open(SAMPLE_RATES[(buffer / 5000) % std::size(SAMPLE_RATES)]);
            }
            if (buffer % 1000 == 500) {
                AudioCallback(app_, AUDIO_CMD_RESTART, nullptr, 0);
            }
            ProcessAndCheck(buffer % 7 == 0 ? NARROW_CHANNELS : WIDE_CHANNELS);
        }
        AudioCallback(app_, AUDIO_CMD_CLOSE, nullptr, 0);
    }

    const Outcomes& outcomes() const {
        return outcomes_;
    }

private:
    void Open(int32_t sampleRate) {
        AudioInfo info{sampleRate};
        AudioCallback(app_, AUDIO_CMD_OPEN, &info, 0);
    }

    void ProcessAndCheck(int32_t channelCount) {
        for (std::vector<float>& output : outputs_) {
            std::fill(output.begin(), output.end(), std::bit_cast<float>(GUARD_BITS));
        }
        record_.channelCount = channelCount;
        // The wave-table fields belong to the audio thread: it may look at them.
        const float* table = app_->waveTable;
        const int32_t length = app_->waveLength;
        const int32_t position = app_->wavePosition;

        AudioCallback(app_, AUDIO_CMD_INPUT, &record_, 0);

        ++outcomes_.checked;
        std::vector<int32_t> changed;
        int32_t guarded = 0;
        for (int32_t channel = 0; channel < WIDE_CHANNELS; ++channel) {
            bool copied = true;
            for (int32_t sample = 0; sample < SAMPLE_COUNT; ++sample) {
                const uint32_t bits = std::bit_cast<uint32_t>(outputs_[channel][sample]);
                copied = copied && bits == InputBits(channel, sample);
                guarded += bits == GUARD_BITS;
            }
            if (channel < channelCount && !copied) {
                changed.push_back(channel);
            }
        }
        const int32_t unusedChannelSamples = (WIDE_CHANNELS - channelCount) * SAMPLE_COUNT;
        if (guarded == WIDE_CHANNELS * SAMPLE_COUNT && channelCount < WIDE_CHANNELS && app_->wavePosition == position) {
            ++outcomes_.untouched;
        } else if (guarded != unusedChannelSamples) {
            ++outcomes_.wrong;
        } else if (changed.empty() && app_->wavePosition == position) {
            ++outcomes_.passedThrough;
        } else if (IsTonePair(changed, table, length, position)) {
            ++outcomes_.toned;
        } else {
            ++outcomes_.wrong;
        }
    }

    bool IsTonePair(const std::vector<int32_t>& changed, const float* table, int32_t length, int32_t position) const {
        if (changed.size() != 2 || changed[1] != changed[0] + 1 || !IsFirstChannelOfSomeLayout(changed[0])) {
            return false;
        }
        for (int32_t sample = 0; sample < SAMPLE_COUNT; ++sample) {
            const float expected = table != nullptr ? app_->toneGain * table[(position + sample) % length] : 0.0f;
            for (int32_t channel : changed) {
                if (std::bit_cast<uint32_t>(outputs_[channel][sample]) != std::bit_cast<uint32_t>(expected)) {
                    return false;
                }
            }
        }
        const int32_t positionAfter = table != nullptr ? (position + SAMPLE_COUNT) % length : position;
        return app_->wavePosition == positionAfter;
    }

    AppState* app_;
    AudioBuffer record_{};
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    Outcomes outcomes_;
};

// The window thread's side: what the poll timer and the clicks do to the layout.
void PlayTheWindow(AppState* app, HWND window, const std::atomic<bool>& audioDone,
                   std::atomic<int64_t>& layoutChanges) {
    const int32_t mixerTypes[] = {1, 2, 3, 3, 2, 1, 0, 4};
    uint32_t random = 12345;
    for (int64_t change = 0; change < MAX_LAYOUT_CHANGES && !audioDone.load(); ++change) {
        random = random * 1664525u + 1013904223u;
        const uint32_t choice = random >> 8;
        const int32_t stripCount = app->stripCount.load(std::memory_order_relaxed);
        if (choice % 4 != 0 && stripCount > 0) {
            app->selectedStrip.store(static_cast<int32_t>(choice % stripCount), std::memory_order_release);
        } else if (app->mixerType != 0) {
            app->mixerType = 0;
            app->stripCount.store(0, std::memory_order_release);
        } else {
            g_fakeMixer.typeResult = choice % 16 == 0 ? -1 : 0;
            g_fakeMixer.type = mixerTypes[choice % std::size(mixerTypes)];
            RefreshStripLayout(app, window);
        }
        if (change % 4096 == 0) {
            fake::Reset();  // the fake records every call; keep its memory bounded
        }
        layoutChanges.fetch_add(1);
    }
}

TEST(AudioStress, EveryBufferIsATonePairOfAnInstalledLayoutOrABitExactCopy) {
    fake::Reset();
    ResetFakeMixer();
    g_remoteApi = RemoteApi{};
    InstallFakeMixer();
    ASSERT_EQ(BindRemoteLibrary(), 0);

    static AppState app{};
    const HWND window = reinterpret_cast<HWND>(0x2222);
    InitTone(&app);
    app.hwnd = window;
    g_fakeMixer.type = 3;
    RefreshStripLayout(&app, window);
    app.selectedStrip.store(7);

    std::atomic<bool> audioDone{false};
    std::atomic<int64_t> layoutChanges{0};
    AudioSide audio(&app);
    std::thread audioThread([&] {
        audio.Run(layoutChanges);
        audioDone.store(true);
    });
    PlayTheWindow(&app, window, audioDone, layoutChanges);
    audioThread.join();

    const Outcomes& outcomes = audio.outcomes();
    std::printf(
        "buffers checked %lld: tone %lld, pass-through %lld, untouched %lld, wrong %lld; "
        "layout changes and clicks %lld\n",
        static_cast<long long>(outcomes.checked), static_cast<long long>(outcomes.toned),
        static_cast<long long>(outcomes.passedThrough), static_cast<long long>(outcomes.untouched),
        static_cast<long long>(outcomes.wrong), static_cast<long long>(layoutChanges.load()));
    EXPECT_EQ(outcomes.wrong, 0);
    EXPECT_GE(outcomes.checked, AUDIO_BUFFERS);
    EXPECT_GT(outcomes.toned, 0);
    EXPECT_GE(layoutChanges.load(), MIN_LAYOUT_CHANGES);
}

}  // namespace
