// The audio callback on its own thread, buffer after buffer, while the test's
// main thread plays the window: installs and forgets layouts and clicks strips.
// The window thread announces every state it is about to make, with a sequence
// number; each output buffer must be what a layout and a selection announced
// while its call ran ask for, and no click may be lost to the callback's reset.
// ThreadSanitizer (preset host-tsan) watches the shared fields.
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
#include "panel/panel.h"
#include "panel/strip_layout.h"

namespace {

constexpr int32_t AUDIO_BUFFERS = 100000;  // compared with the states of their call, at least
constexpr int32_t MOST_AUDIO_BUFFERS = 4 * AUDIO_BUFFERS;
constexpr int32_t MIN_LAYOUT_CHANGES = 2000;  // the audio thread runs on until the window made these
constexpr int64_t MAX_LAYOUT_CHANGES = 20000000;
constexpr int32_t SAMPLE_COUNT = 64;
constexpr int32_t WIDE_CHANNELS = 28;    // every strip of every layout fits
constexpr int32_t NARROW_CHANNELS = 22;  // the last strip of the eight-strip layout does not
constexpr uint32_t GUARD_BITS = 0x7FC0BEEF;
const int32_t SAMPLE_RATES[] = {48000, 44100, 96000, 8000};
constexpr int64_t NEVER = -1;
// Strip 4 is the first whose channels differ between the five- and the
// eight-strip layout (14 and 8): half the clicks go there, so that a buffer
// that pairs the count of one with the array of the other shows.
constexpr int32_t FIRST_STRIP_THAT_DIFFERS = 4;

// Signalling NaNs, one per channel and sample: never a tone sample, and quieted
// by any copy that goes through float arithmetic.
uint32_t InputBits(int32_t channel, int32_t sample) {
    return 0x7FA00000u | (static_cast<uint32_t>(channel) << 8) | static_cast<uint32_t>(sample);
}

// What the callback may see: a layout (a known mixer type, or 0 for none) and the
// selection. selectionMayBeZero: the callback may yet set the selection back
// to 0 (see WindowSide::ResetMayCome).
struct WindowState {
    int32_t mixerType;
    int32_t selection;
    bool selectionMayBeZero;
};

static_assert(KNOWN_MIXER_TYPES < 16, "a mixer type fits the four bits Pack gives it");

uint32_t Pack(const WindowState& state) {
    return static_cast<uint32_t>(state.mixerType) | static_cast<uint32_t>(state.selection) << 4 |
           (state.selectionMayBeZero ? 1u << 8 : 0u);
}

WindowState Unpack(uint32_t packed) {
    return {static_cast<int32_t>(packed & 0xF), static_cast<int32_t>((packed >> 4) & 0xF), (packed & (1u << 8)) != 0};
}

int32_t StripCountOf(int32_t mixerType) {
    const StripLayout* layout = FindStripLayout(mixerType);
    return layout != nullptr ? layout->stripCount : 0;
}

struct Announced {
    uint32_t mixerTypes;  // bit t: the layout of mixer type t, 0 for none
    uint32_t selections;  // bit s: strip s
};

// The window thread writes each state here before it makes it; the audio
// thread reads the states announced between the start and the end of a call.
class StateLog {
public:
    static constexpr uint64_t SIZE = 1u << 18;

    void Announce(const WindowState& state) {
        const uint64_t next = latest_.load(std::memory_order_relaxed) + 1;
        states_[next % SIZE].store(Pack(state), std::memory_order_relaxed);
        latest_.store(next, std::memory_order_release);
    }

    uint64_t Latest() const {
        return latest_.load(std::memory_order_acquire);
    }

    // The layouts and selections of the states first to last, each as a set of
    // bits. False when the window has written over one of them meanwhile.
    bool Read(uint64_t first, uint64_t last, Announced* announced) const {
        *announced = {};
        for (uint64_t sequence = first; sequence <= last && last - first < SIZE; ++sequence) {
            const WindowState state = Unpack(states_[sequence % SIZE].load(std::memory_order_relaxed));
            announced->mixerTypes |= 1u << state.mixerType;
            announced->selections |= 1u << state.selection | (state.selectionMayBeZero ? 1u : 0u);
        }
        return Latest() - first < SIZE;
    }

private:
    std::atomic<uint32_t> states_[SIZE] = {};
    std::atomic<uint64_t> latest_{0};
};

// What a buffer came back as.
enum class Kind { PassedThrough, Toned, Wrong };
struct Outcome {
    Kind kind;
    int32_t toneChannel;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.kind == b.kind && (a.kind != Kind::Toned || a.toneChannel == b.toneChannel);
}

// What a layout (none for a mixer type without strips) and a selection ask of
// a buffer with channelCount channels: one too narrow for the strip's pair
// passes through whole, as one without a layout does.
Outcome ExpectedOutcome(int32_t mixerType, int32_t selection, int32_t channelCount) {
    const StripLayout* layout = FindStripLayout(mixerType);
    if (layout == nullptr) {
        return {Kind::PassedThrough, 0};
    }
    const int32_t toneChannel = layout->stripFirstChannel[selection < layout->stripCount ? selection : 0];
    return toneChannel + 2 > channelCount ? Outcome{Kind::PassedThrough, 0} : Outcome{Kind::Toned, toneChannel};
}

// The three fields are read one after the other, so a call can pair the layout
// of one announced state with the selection of another; never a layout or a
// selection that was not announced while it ran.
bool IsExpected(const Outcome& outcome, const Announced& announced, int32_t channelCount) {
    for (int32_t mixerType = 0; mixerType <= KNOWN_MIXER_TYPES; ++mixerType) {
        for (int32_t selection = 0; selection < STRIP_SLOTS; ++selection) {
            if ((announced.mixerTypes >> mixerType & 1u) != 0 && (announced.selections >> selection & 1u) != 0 &&
                ExpectedOutcome(mixerType, selection, channelCount) == outcome) {
                return true;
            }
        }
    }
    return false;
}

struct AudioFigures {
    int64_t checked = 0;  // compared with the states announced while their call ran
    int64_t toned = 0;
    int64_t passedThrough = 0;
    int64_t unchecked = 0;  // the window wrote over the states of the call meanwhile
    int64_t wrong = 0;
    int64_t firstWrong = NEVER;
};

// The audio thread's side: its own buffers and the record it hands the callback.
class AudioSide {
public:
    AudioSide(AppState* app, const StateLog* log)
        : app_(app), log_(log), inputs_(WIDE_CHANNELS), outputs_(WIDE_CHANNELS) {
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

    // Until AUDIO_BUFFERS buffers were compared, at most MOST_AUDIO_BUFFERS of
    // them, and until the window made its changes.
    void Run(const std::atomic<int64_t>& layoutChanges) {
        Open(SAMPLE_RATES[0]);
        for (int32_t buffer = 0; (figures_.checked < AUDIO_BUFFERS && buffer < MOST_AUDIO_BUFFERS) ||
                                 layoutChanges.load() < MIN_LAYOUT_CHANGES;
             ++buffer) {
            if (buffer % 5000 == 4999) {
                AudioCallback(app_, AUDIO_CMD_CLOSE, nullptr, 0);
                Open(SAMPLE_RATES[(buffer / 5000) % std::size(SAMPLE_RATES)]);
            }
            if (buffer % 1000 == 500) {
                AudioCallback(app_, AUDIO_CMD_RESTART, nullptr, 0);
            }
            ProcessAndCheck(buffer, buffer % 7 == 0 ? NARROW_CHANNELS : WIDE_CHANNELS);
            buffersDone_.store(buffer + 1, std::memory_order_relaxed);
        }
        AudioCallback(app_, AUDIO_CMD_CLOSE, nullptr, 0);
    }

    int64_t BuffersDone() const {
        return buffersDone_.load(std::memory_order_relaxed);
    }

    // The state announced last when the call now running began.
    uint64_t CallStart() const {
        return callStart_.load(std::memory_order_relaxed);
    }

    const AudioFigures& figures() const {
        return figures_;
    }

private:
    void Open(int32_t sampleRate) {
        AudioInfo info{sampleRate};
        AudioCallback(app_, AUDIO_CMD_OPEN, &info, 0);
    }

    void ProcessAndCheck(int32_t buffer, int32_t channelCount) {
        for (std::vector<float>& output : outputs_) {
            std::fill(output.begin(), output.end(), std::bit_cast<float>(GUARD_BITS));
        }
        record_.channelCount = channelCount;
        // The wave-table fields belong to the audio thread: it may look at them.
        const float* table = app_->tone.waveTable;
        const int32_t length = app_->tone.waveLength;
        const int32_t position = app_->tone.wavePosition;

        const uint64_t announcedBefore = log_->Latest();
        callStart_.store(announcedBefore, std::memory_order_relaxed);
        AudioCallback(app_, AUDIO_CMD_INPUT, &record_, 0);
        const uint64_t announcedAfter = log_->Latest();

        // The fields hold at least the state before the one last announced, and
        // nothing of a state announced after the call. The first state, number 1,
        // is the start.
        const uint64_t first = announcedBefore > 1 ? announcedBefore - 1 : 1;
        Announced announced;
        if (!log_->Read(first, announcedAfter, &announced)) {
            ++figures_.unchecked;
            return;
        }
        ++figures_.checked;
        const Outcome outcome = Classify(channelCount, table, length, position);
        if (outcome.kind == Kind::Wrong || !IsExpected(outcome, announced, channelCount)) {
            if (figures_.wrong++ == 0) {
                figures_.firstWrong = buffer;
            }
            return;
        }
        ++(outcome.kind == Kind::Toned ? figures_.toned : figures_.passedThrough);
    }

    Outcome Classify(int32_t channelCount, const float* table, int32_t length, int32_t position) const {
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
        const bool positionKept = app_->tone.wavePosition == position;
        // Every channel of the buffer is written, whatever the layout asks.
        if (guarded != (WIDE_CHANNELS - channelCount) * SAMPLE_COUNT) {
            return {Kind::Wrong, 0};
        }
        if (changed.empty() && positionKept) {
            return {Kind::PassedThrough, 0};
        }
        if (IsTonePair(changed, table, length, position)) {
            return {Kind::Toned, changed[0]};
        }
        return {Kind::Wrong, 0};
    }

    bool IsTonePair(const std::vector<int32_t>& changed, const float* table, int32_t length, int32_t position) const {
        if (changed.size() != 2 || changed[1] != changed[0] + 1) {
            return false;
        }
        for (int32_t sample = 0; sample < SAMPLE_COUNT; ++sample) {
            const float expected = table != nullptr ? app_->tone.toneGain * table[(position + sample) % length] : 0.0f;
            for (int32_t channel : changed) {
                if (std::bit_cast<uint32_t>(outputs_[channel][sample]) != std::bit_cast<uint32_t>(expected)) {
                    return false;
                }
            }
        }
        const int32_t positionAfter = table != nullptr ? (position + SAMPLE_COUNT) % length : position;
        return app_->tone.wavePosition == positionAfter;
    }

    AppState* app_;
    const StateLog* log_;
    AudioBuffer record_{};
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::atomic<int64_t> buffersDone_{0};
    std::atomic<uint64_t> callStart_{0};
    AudioFigures figures_;
};

struct WindowFigures {
    int64_t clicks = 0;
    int64_t resets = 0;              // selections the callback set back to 0, rightly
    int64_t lostClicks = 0;          // a 0 where no reset could come, or any other value not clicked
    int64_t firstLostClick = NEVER;  // in audio buffers
};

// The window thread's side: what the poll timer and the clicks do to the
// layout, each announced before it is made.
class WindowSide {
public:
    WindowSide(AppState* app, HWND window, StateLog* log, const AudioSide* audio)
        : app_(app), window_(window), log_(log), audio_(audio) {}

    // The layout and the selection the test starts from.
    void Start(int32_t mixerType, int32_t selection) {
        g_fakeMixer.type = mixerType;
        RefreshStripLayout(app_, window_);
        app_->link.selectedStrip.store(selection);
        mixerType_ = mixerType;
        selection_ = selection;
        fewestStripsSinceClick_ = StripCountOf(mixerType);
        log_->Announce({mixerType_, selection_, false});
    }

    void Run(const std::atomic<bool>& audioDone, std::atomic<int64_t>& layoutChanges) {
        const int32_t mixerTypes[] = {1, 2, 3, 3, 2, 1, 0, TYPE_WITHOUT_STRIPS};
        uint32_t random = 12345;
        for (int64_t change = 0; change < MAX_LAYOUT_CHANGES && !audioDone.load(); ++change) {
            random = random * 1664525u + 1013904223u;
            // Each decision takes bits of its own.
            const uint32_t choice = random >> 8;
            CheckTheClickIsKept();
            const int32_t stripCount = StripCountOf(mixerType_);
            if ((choice & 3) != 0 && stripCount > 0) {
                Click((choice & 4) != 0 ? std::min(FIRST_STRIP_THAT_DIFFERS, stripCount - 1)
                                        : static_cast<int32_t>((choice >> 3) % stripCount));
            } else if (app_->link.mixerType != 0) {
                ForgetTheMixer();
            } else {
                FindTheMixer(((choice >> 10) & 15) == 0 ? -1 : 0, mixerTypes[(choice >> 14) % std::size(mixerTypes)]);
            }
            NoteAnOutOfRangeSelection();
            if (change % 4096 == 0) {
                fake::Reset();  // the fake records every call; keep its memory bounded
            }
            layoutChanges.fetch_add(1);
        }
    }

    const WindowFigures& figures() const {
        return figures_;
    }

private:
    // The selection changes behind the window's back only when the callback
    // sets it back to 0, and that only when a reset may come (below).
    void CheckTheClickIsKept() {
        const int32_t seen = app_->link.selectedStrip.load(std::memory_order_acquire);
        if (seen != selection_) {
            if (seen == 0 && ResetMayCome()) {
                ++figures_.resets;
            } else if (figures_.lostClicks++ == 0) {
                figures_.firstLostClick = audio_->BuffersDone();
            }
            selection_ = seen;
        }
        oldestRunningCall_ = audio_->CallStart();  // from here on only this call or later ones can reset
    }

    // The callback may yet set the selection back to 0 when a layout without a
    // strip of that index was installed since the click, or when a buffer still
    // running may have read the index while it was out of range: a click that
    // stores that same index again looks to its compare-exchange like the index
    // it read, and a single index cannot tell them apart.
    bool ResetMayCome() const {
        if (selection_ == 0) {
            return false;
        }
        const uint64_t outOfRangeAt = outOfRangeAt_[selection_];
        return selection_ >= fewestStripsSinceClick_ || (outOfRangeAt != 0 && outOfRangeAt + 1 >= oldestRunningCall_);
    }

    void NoteAnOutOfRangeSelection() {
        if (selection_ != 0 && selection_ >= fewestStripsSinceClick_) {
            outOfRangeAt_[selection_] = log_->Latest();
        }
    }

    void Click(int32_t strip) {
        selection_ = strip;
        fewestStripsSinceClick_ = StripCountOf(mixerType_);
        log_->Announce({mixerType_, strip, ResetMayCome()});
        app_->link.selectedStrip.store(strip, std::memory_order_release);
        ++figures_.clicks;
    }

    void ForgetTheMixer() {
        mixerType_ = 0;
        log_->Announce({mixerType_, selection_, false});
        app_->link.mixerType = 0;
        app_->link.stripCount.store(0, std::memory_order_release);
    }

    // The fake mixer answers typeResult and type; a type without strips leaves no layout.
    void FindTheMixer(int32_t typeResult, int32_t type) {
        if (typeResult == 0 && StripCountOf(type) > 0) {
            mixerType_ = type;
            log_->Announce({mixerType_, selection_, ResetMayCome()});
            fewestStripsSinceClick_ = std::min(fewestStripsSinceClick_, StripCountOf(type));
        }
        g_fakeMixer.typeResult = typeResult;
        g_fakeMixer.type = type;
        RefreshStripLayout(app_, window_);
    }

    AppState* app_;
    HWND window_;
    StateLog* log_;
    const AudioSide* audio_;
    int32_t mixerType_ = 0;  // the layout installed: 0 for none
    int32_t selection_ = 0;  // what the window last saw in selectedStrip
    int32_t fewestStripsSinceClick_ = 0;
    uint64_t outOfRangeAt_[STRIP_SLOTS] = {};  // by index: the last state it was out of range in
    uint64_t oldestRunningCall_ = 0;
    WindowFigures figures_;
};

TEST(AudioStress, EveryBufferIsWhatAStateOfItsCallAsksForAndNoClickIsLost) {
    fake::Reset();
    ResetFakeMixer();
    g_remoteApi = RemoteApi{};
    InstallFakeMixer();
    ASSERT_EQ(BindRemoteLibrary(), 0);

    static AppState app{};
    static StateLog log;
    const HWND window = reinterpret_cast<HWND>(0x2222);
    InitTone(&app);
    app.window.hwnd = window;

    std::atomic<bool> audioDone{false};
    std::atomic<int64_t> layoutChanges{0};
    AudioSide audio(&app, &log);
    WindowSide windowSide(&app, window, &log, &audio);
    windowSide.Start(3, 7);
    std::thread audioThread([&] {
        audio.Run(layoutChanges);
        audioDone.store(true);
    });
    windowSide.Run(audioDone, layoutChanges);
    audioThread.join();

    const AudioFigures& buffers = audio.figures();
    const WindowFigures& clicks = windowSide.figures();
    std::printf(
        "buffers checked %lld: tone %lld, pass-through %lld, unchecked %lld, wrong %lld "
        "(first at buffer %lld)\nlayout changes and clicks %lld: clicks %lld, selections reset %lld, "
        "clicks lost %lld (first at buffer %lld)\n",
        static_cast<long long>(buffers.checked), static_cast<long long>(buffers.toned),
        static_cast<long long>(buffers.passedThrough), static_cast<long long>(buffers.unchecked),
        static_cast<long long>(buffers.wrong), static_cast<long long>(buffers.firstWrong),
        static_cast<long long>(layoutChanges.load()), static_cast<long long>(clicks.clicks),
        static_cast<long long>(clicks.resets), static_cast<long long>(clicks.lostClicks),
        static_cast<long long>(clicks.firstLostClick));
    EXPECT_EQ(buffers.wrong, 0);
    EXPECT_EQ(clicks.lostClicks, 0);
    EXPECT_GE(buffers.checked, AUDIO_BUFFERS);
    EXPECT_GT(buffers.toned, 0);
    EXPECT_GE(layoutChanges.load(), MIN_LAYOUT_CHANGES);
}

}  // namespace
