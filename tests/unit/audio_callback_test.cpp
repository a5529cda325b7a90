// The input-insert callback: which channels get the tone, which pass through
// bit for bit, and which commands change nothing. Runs on the test thread only.
#include "audio/audio_callback.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "audio/tone.h"
#include "fake_win32_control.h"
#include "panel/strip_layout.h"

namespace {

// Fill writes this pattern to each output sample before a call, so a sample that still holds it
// afterwards was not written.
constexpr uint32_t GUARD_BITS = 0x7FC0BEEF;  // a quiet NaN that no input carries
// Larger than the sample counts most tests use, so writes past the end of a buffer show. With 256
// samples, entries 256 to 511 must keep the guard.
constexpr int32_t CAPACITY = 512;            // samples each channel buffer holds
constexpr int32_t SAMPLE_RATE = 48000;
// Since NO_TONE + 1 is 0, a bare test for the second channel of the pair would match channel 0.
// Compare with NO_TONE before using a toneChannel.
constexpr int32_t NO_TONE = -1;

// These point into the layout tables and own nothing. Entry n is the first channel of strip n, and
// the tone goes to that channel and the next. In TYPE2, strip 2 gives channels 4 and 5, and strip
// 4 gives 14 and 15.
const int32_t* const TYPE1 = STRIP_LAYOUT_TYPE1.stripFirstChannel;
const int32_t* const TYPE2 = STRIP_LAYOUT_TYPE2.stripFirstChannel;
const int32_t* const TYPE3 = STRIP_LAYOUT_TYPE3.stripFirstChannel;

// Values an arithmetic copy would change: signalling and quiet NaNs with
// payloads, infinities, denormals and negative zero.
constexpr uint32_t AWKWARD_BITS[] = {0x7F800001, 0xFF800001, 0x7FA00000, 0x7FC00001, 0xFFC12345, 0x7F800000,
                                     0xFF800000, 0x00000001, 0x807FFFFF, 0x00400000, 0x80000000};

// Samples are compared as bits because float comparison fails here in both directions: a NaN
// differs from itself, while negative zero equals zero.
uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Input sample `sample` of channel `channel`: every other one an awkward value,
// the rest unique to the channel, so a copy from the wrong channel shows.
uint32_t InputBits(int32_t channel, int32_t sample) {
    // The index moves on with the channel as well as the sample, so neighbouring channels hold
    // different values at the same position. Channel 1, sample 4 gives entry 3; the list repeats
    // after 11 entries.
    if (sample % 2 == 0) {
        return AWKWARD_BITS[(channel + sample / 2) % std::size(AWKWARD_BITS)];
    }
    // Channel 3, sample 5 gives 3005. Sample numbers stay below 1000, so no two channels share a
    // value, and the largest, 127511, is still exact in a float.
    return Bits(static_cast<float>(channel * 1000 + sample));
}

// Pages whose end the test can make unreadable: a read there stops the test.
class Pages {
public:
    // The size is a whole number of pages and mmap returns a page-aligned address, so end() also
    // lies on a page boundary. LockLastPages depends on that.
    explicit Pages(size_t pageCount) : size_(pageCount * PageSize()) {
        memory_ = static_cast<char*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(memory_, MAP_FAILED);
    }
    ~Pages() {
        munmap(memory_, size_);
    }
    // A copy would hold the same address, and the second destructor would unmap the range again.
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;

    static size_t PageSize() {
        return static_cast<size_t>(sysconf(_SC_PAGESIZE));
    }
    char* begin() const {
        return memory_;
    }
    char* end() const {
        return memory_ + size_;
    }
    // Protection works on whole pages only, so the range is counted back from end() in pages.
    // Writes there fault as well as reads.
    void LockLastPages(size_t pageCount) {
        mprotect(end() - pageCount * PageSize(), pageCount * PageSize(), PROT_NONE);
    }

private:
    size_t size_;
    char* memory_;
};

// An AudioBuffer that ends right where unreadable memory begins, so that no
// entry past the 128 of `inputs` and `outputs` can be read, with 128 channel
// buffers and one unreadable page for inputs that must not be read.
class AudioRig {
public:
    // The division rounds down, so one page is added for the remainder and one to be locked. A
    // record of 5000 bytes with 4096-byte pages gives 1 + 2 = 3 pages, of which two stay usable.
    AudioRig() : recordPages_(sizeof(AudioBuffer) / Pages::PageSize() + 2), forbiddenInput_(1) {
        recordPages_.LockLastPages(1);
        forbiddenInput_.LockLastPages(1);
        // The record is built in place so that its last byte touches the locked page. Its address
        // is aligned because the page boundary is and sizeof is a multiple of the alignment. The
        // memory belongs to recordPages_, so record_ must never be deleted.
        record_ = new (recordPages_.end() - Pages::PageSize() - sizeof(AudioBuffer)) AudioBuffer{};
        for (int32_t channel = 0; channel < AUDIO_MAX_CHANNELS; ++channel) {
            // The vectors get their full size once and are never resized afterwards, so the data()
            // pointers that Fill stores in the record stay valid.
            inputs_[channel].resize(CAPACITY);
            outputs_[channel].resize(CAPACITY);
        }
        Fill(CAPACITY);
    }

    // Fresh inputs and guarded outputs, every channel readable.
    void Fill(int32_t sampleCount) {
        // The whole capacity is refilled, whatever sampleCount says, and all the pointers are set
        // again. That also undoes ForbidReading and MakeInPlace, so call those after Fill.
        for (int32_t channel = 0; channel < AUDIO_MAX_CHANNELS; ++channel) {
            for (int32_t sample = 0; sample < CAPACITY; ++sample) {
                inputs_[channel][sample] = std::bit_cast<float>(InputBits(channel, sample));
                outputs_[channel][sample] = std::bit_cast<float>(GUARD_BITS);
            }
            record_->inputs[channel] = inputs_[channel].data();
            record_->outputs[channel] = outputs_[channel].data();
        }
        record_->sampleCount = sampleCount;
        // A test has to set its channel count after Fill, otherwise the callback sees a buffer
        // with no channels.
        record_->channelCount = 0;
    }

    // Swaps only the input pointer, for a page that faults on the first read. It lasts until the
    // next Fill.
    void ForbidReading(int32_t channel) {
        record_->inputs[channel] = reinterpret_cast<const float*>(forbiddenInput_.begin());
    }

    // Input and output then share memory, so channels that are not written hold their input
    // instead of the guard.
    void MakeInPlace() {
        for (int32_t channel = 0; channel < AUDIO_MAX_CHANNELS; ++channel) {
            record_->outputs[channel] = inputs_[channel].data();
        }
    }

    AudioBuffer* record() {
        return record_;
    }
    // Goes through the record, not outputs_, so that it also finds the right samples after
    // MakeInPlace.
    const float* output(int32_t channel) const {
        return record_->outputs[channel];
    }

private:
    Pages recordPages_;
    Pages forbiddenInput_;
    AudioBuffer* record_ = nullptr;
    std::vector<float> inputs_[AUDIO_MAX_CHANNELS];
    std::vector<float> outputs_[AUDIO_MAX_CHANNELS];
};

// GoogleTest builds a new fixture for each test, so app and rig start fresh, but the cases inside
// one test share them and have to reset what they change.
class AudioCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        InitTone(&app);
        app.window.hwnd = window;
    }
    // Releases the wave table of a stream the test left open. Some tests have closed theirs
    // already, so a second close has to do no harm.
    void TearDown() override {
        AudioCallback(&app, AUDIO_CMD_CLOSE, nullptr, 0);
    }

    // The record lives only for this call, so the callback must take the rate from it before
    // returning.
    void Open(int32_t sampleRate) {
        AudioInfo info{sampleRate};
        EXPECT_EQ(AudioCallback(&app, AUDIO_CMD_OPEN, &info, 0), 0);
    }

    // The three values are stored as given, with no check that they fit together. Tests use this
    // to pair an array with a wrong count or a selection out of range.
    void SetLayout(int32_t stripCount, const int32_t* firstChannels, int32_t selectedStrip) {
        app.link.stripFirstChannel.store(firstChannels);
        app.link.stripCount.store(stripCount);
        app.link.selectedStrip.store(selectedStrip);
    }

    // The tone the next sampleCount samples should carry: silence without a table.
    std::vector<uint32_t> ExpectedTone(int32_t sampleCount) const {
        // Call this before the callback, which moves wavePosition on. From position 47900 with
        // 48000 entries, samples 0 to 99 read entries 47900 to 47999 and sample 100 reads entry 0.
        // A negative count gives an empty vector; converted to a size, it would ask for a huge
        // one.
        std::vector<uint32_t> tone(sampleCount > 0 ? sampleCount : 0, 0);
        for (int32_t sample = 0; app.tone.waveTable != nullptr && sample < sampleCount; ++sample) {
            // The result is compared bit for bit, so the callback must arrive at exactly the float
            // that this one multiplication gives.
            tone[sample] =
                Bits(app.tone.toneGain * app.tone.waveTable[(app.tone.wavePosition + sample) % app.tone.waveLength]);
        }
        return tone;
    }

    AppState app{};
    AudioRig rig;
    HWND window = reinterpret_cast<HWND>(0x1234);
};

struct InputCase {
    const char* name;
    int32_t stripCount;
    const int32_t* firstChannels;
    int32_t selectedStrip;
    int32_t channelCount;
    int32_t sampleCount;
    bool streamOpen;
    int32_t toneChannel;  // first of the two channels that get the tone, or NO_TONE
    bool untouched;       // a negative count: no output sample written, no input read
    // Differs from selectedStrip only where the selection lies outside an installed layout and is
    // set back to 0.
    int32_t selectedStripAfter;
};

TEST_F(AudioCallbackTest, InputBufferPutsTheToneIntoTheSelectedStripAndCopiesTheRest) {
    // The pair has to fit completely: strip 7 of TYPE3 starts at channel 26 and needs 28 channels,
    // so 27 pass everything through. An index outside the count resets the selection even when the
    // buffer is too narrow for strip 0. With no count or no array the selection stays. Before the
    // stream opens, the pair is still written, with silence.
    const InputCase cases[] = {
        {"five strips, strip 2, 22 channels", 5, TYPE2, 2, 22, 256, true, 4, false, 2},
        {"three strips, strip 2, 12 channels", 3, TYPE1, 2, 12, 256, true, 4, false, 2},
        {"eight strips, strip 7, 27 channels", 8, TYPE3, 7, 27, 256, true, NO_TONE, false, 7},
        {"eight strips, strip 7, 22 channels", 8, TYPE3, 7, 22, 256, true, NO_TONE, false, 7},
        {"five strips, strip 4, 15 channels", 5, TYPE2, 4, 15, 256, true, NO_TONE, false, 4},
        {"no channels", 5, TYPE2, 2, 0, 256, true, NO_TONE, false, 2},
        {"strip 7 of three goes back to strip 0, one channel", 3, TYPE1, 7, 1, 256, true, NO_TONE, false, 0},
        {"eight strips, strip 7, 28 channels", 8, TYPE3, 7, 28, 256, true, 26, false, 7},
        {"strip 7 of three goes back to strip 0", 3, TYPE1, 7, 12, 256, true, 0, false, 0},
        {"strip 3 of three, the count itself, goes back to strip 0", 3, TYPE1, 3, 12, 256, true, 0, false, 0},
        {"strip 8 of eight goes back to strip 0", 8, TYPE3, 8, 28, 256, true, 0, false, 0},
        {"a negative strip goes back to strip 0", 3, TYPE1, -1, 12, 256, true, 0, false, 0},
        {"no layout ever installed", 0, nullptr, 3, 22, 256, true, NO_TONE, false, 3},
        {"forgotten layout passes through", 0, TYPE3, 7, 28, 256, true, NO_TONE, false, 7},
        {"count of a newer layout with a shorter array", 8, TYPE1, 6, 28, 256, true, NO_TONE, false, 6},
        {"count without an array", 5, nullptr, 0, 22, 256, true, NO_TONE, false, 0},
        {"before the stream opens", 5, TYPE2, 2, 22, 256, false, 4, false, 2},
        {"no samples", 5, TYPE2, 2, 22, 0, true, 4, false, 2},
        {"one sample", 8, TYPE3, 5, 28, 1, true, 10, false, 5},
        {"more than 128 channels", 5, TYPE2, 4, 200, 256, true, 14, false, 4},
        {"negative channel count", 5, TYPE2, 2, -1, 256, true, NO_TONE, true, 2},
        {"negative sample count", 5, TYPE2, 2, 22, -1, true, NO_TONE, true, 2},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the table of the previous case, so a case with streamOpen false really runs
        // without one.
        AudioCallback(&app, AUDIO_CMD_CLOSE, nullptr, 0);
        if (c.streamOpen) {
            Open(SAMPLE_RATE);
            app.tone.wavePosition = 47900;  // the buffer crosses the wrap point
        }
        SetLayout(c.stripCount, c.firstChannels, c.selectedStrip);
        rig.Fill(c.sampleCount);
        rig.record()->channelCount = c.channelCount;
        // The number of channels the callback should handle: 200 is cut to 128 and -1 becomes 0.
        const int32_t processed = std::min(std::max(c.channelCount, 0), AUDIO_MAX_CHANNELS);
        for (int32_t channel = 0; channel < processed; ++channel) {
            // The tone replaces the input of its two channels, so even reading them is an error.
            // With a negative sample count, all 22 inputs are forbidden.
            if (c.untouched ||
                (c.toneChannel != NO_TONE && (channel == c.toneChannel || channel == c.toneChannel + 1))) {
                rig.ForbidReading(channel);
            }
        }
        const std::vector<uint32_t> tone = ExpectedTone(c.sampleCount);
        const int32_t positionBefore = app.tone.wavePosition;

        EXPECT_EQ(AudioCallback(&app, AUDIO_CMD_INPUT, rig.record(), 0), 0);

        int wrongSamples = 0;
        // Checks all 128 channels over the full capacity, not just the part that was asked for, to
        // catch writes beyond either count.
        for (int32_t channel = 0; channel < AUDIO_MAX_CHANNELS; ++channel) {
            const bool written = !c.untouched && channel < processed;
            const bool toned = c.toneChannel != NO_TONE && (channel == c.toneChannel || channel == c.toneChannel + 1);
            for (int32_t sample = 0; sample < CAPACITY; ++sample) {
                uint32_t expected = GUARD_BITS;
                if (written && sample < c.sampleCount) {
                    expected = toned ? tone[sample] : InputBits(channel, sample);
                }
                const uint32_t actual = Bits(rig.output(channel)[sample]);
                // Each wrong sample is counted, but only the first five are printed, so a broken
                // channel does not flood the log.
                if (actual != expected && ++wrongSamples <= 5) {
                    ADD_FAILURE() << "channel " << channel << " sample " << sample << ": " << std::hex << actual
                                  << " instead of " << expected;
                }
            }
        }
        EXPECT_EQ(wrongSamples, 0);
        // The position moves only when tone samples were really rendered. From 47900, 256 samples
        // lead to 48156 % 48000 = 156.
        const bool rendered = !c.untouched && c.toneChannel != NO_TONE && c.streamOpen && c.sampleCount > 0;
        EXPECT_EQ(app.tone.wavePosition, rendered ? (positionBefore + c.sampleCount) % SAMPLE_RATE : positionBefore);
        EXPECT_EQ(app.link.selectedStrip.load(), c.selectedStripAfter);
    }
}

// Only the buffers with 28, 28, 34 and 28 channels carry the tone. The position goes from 47850 to
// 47950, 50, 150 and 250, and stays put during the narrow buffers between them.
TEST_F(AudioCallbackTest, BuffersTooNarrowForThePairPassThroughAndTheToneGoesOnWhereItStopped) {
    constexpr int32_t sampleCount = 100;
    constexpr int32_t pairFirst = 26;  // strip 7 of eight
    constexpr int32_t channelCounts[] = {28, 27, 28, 0, 22, 1, 34, 27, 28};
    Open(SAMPLE_RATE);
    app.tone.wavePosition = SAMPLE_RATE - 150;  // the second buffer with the tone crosses the wrap point
    SetLayout(8, TYPE3, 7);
    // A copy, so that the expected values do not depend on the table the callback works with.
    const std::vector<float> table(app.tone.waveTable, app.tone.waveTable + SAMPLE_RATE);
    int32_t position = app.tone.wavePosition;
    for (size_t buffer = 0; buffer < std::size(channelCounts); ++buffer) {
        const int32_t channelCount = channelCounts[buffer];
        SCOPED_TRACE("buffer " + std::to_string(buffer) + " of " + std::to_string(channelCount) + " channels");
        const bool toned = pairFirst + 2 <= channelCount;
        rig.Fill(sampleCount);
        rig.record()->channelCount = channelCount;

        EXPECT_EQ(AudioCallback(&app, AUDIO_CMD_INPUT, rig.record(), 0), 0);

        int wrongSamples = 0;
        for (int32_t channel = 0; channel < AUDIO_MAX_CHANNELS; ++channel) {
            for (int32_t sample = 0; sample < sampleCount; ++sample) {
                uint32_t expected = GUARD_BITS;
                if (toned && channel >= pairFirst && channel < pairFirst + 2) {
                    expected = Bits(app.tone.toneGain * table[(position + sample) % SAMPLE_RATE]);
                } else if (channel < channelCount) {
                    expected = InputBits(channel, sample);
                }
                wrongSamples += Bits(rig.output(channel)[sample]) != expected;
            }
        }
        EXPECT_EQ(wrongSamples, 0);
        if (toned) {
            position = (position + sampleCount) % SAMPLE_RATE;
        }
        EXPECT_EQ(app.tone.wavePosition, position);
        // A buffer too narrow for the pair must not reset the selection, or the tone would come
        // back on the wrong strip.
        EXPECT_EQ(app.link.selectedStrip.load(), 7);
    }
}

TEST_F(AudioCallbackTest, AStripResetToZeroStaysThereUntilAClick) {
    Open(SAMPLE_RATE);
    SetLayout(3, TYPE1, 7);
    rig.Fill(64);
    rig.record()->channelCount = 12;
    AudioCallback(&app, AUDIO_CMD_INPUT, rig.record(), 0);
    // The first buffer sets strip 7 of three back to 0; this one shows that 0, being valid, is
    // left alone.
    AudioCallback(&app, AUDIO_CMD_INPUT, rig.record(), 0);
    EXPECT_EQ(app.link.selectedStrip.load(), 0);

    app.link.selectedStrip.store(1);
    rig.Fill(64);
    rig.record()->channelCount = 12;
    // Taken only now because the two earlier buffers moved the position from 0 to 128.
    const std::vector<uint32_t> tone = ExpectedTone(64);
    AudioCallback(&app, AUDIO_CMD_INPUT, rig.record(), 0);

    EXPECT_EQ(app.link.selectedStrip.load(), 1);
    EXPECT_EQ(Bits(rig.output(2)[63]), tone[63]);
    // Channel 0 carried the tone while strip 0 was selected and must pass its input through again.
    EXPECT_EQ(Bits(rig.output(0)[63]), InputBits(0, 63));
}

TEST_F(AudioCallbackTest, ABufferUsedForInputAndOutputKeepsItsPassThroughChannels) {
    Open(SAMPLE_RATE);
    SetLayout(5, TYPE2, 3);
    rig.Fill(CAPACITY);
    rig.MakeInPlace();
    rig.record()->channelCount = 22;
    // Strip 3 of TYPE2 is channels 6 and 7. The call overwrites their inputs, so the check below
    // works from this vector and from InputBits instead of the buffers.
    const std::vector<uint32_t> tone = ExpectedTone(CAPACITY);

    AudioCallback(&app, AUDIO_CMD_INPUT, rig.record(), 0);

    int wrongSamples = 0;
    for (int32_t channel = 0; channel < 22; ++channel) {
        for (int32_t sample = 0; sample < CAPACITY; ++sample) {
            const bool toned = channel == 6 || channel == 7;
            wrongSamples += Bits(rig.output(channel)[sample]) != (toned ? tone[sample] : InputBits(channel, sample));
        }
    }
    EXPECT_EQ(wrongSamples, 0);
}

TEST_F(AudioCallbackTest, AStreamOfBuffersCarriesOneUnbrokenWave) {
    constexpr int32_t sampleCount = 480;
    constexpr int32_t buffers = 1000;  // ten seconds: the table wraps ten times
    Open(SAMPLE_RATE);
    SetLayout(5, TYPE2, 2);
    std::vector<float> table(app.tone.waveTable, app.tone.waveTable + SAMPLE_RATE);
    // Set directly, without Fill: the constructor has already filled the inputs, and separate
    // outputs leave them intact from one buffer to the next.
    rig.record()->sampleCount = sampleCount;
    rig.record()->channelCount = 22;

    int wrongSamples = 0;
    for (int32_t buffer = 0; buffer < buffers; ++buffer) {
        EXPECT_EQ(AudioCallback(&app, AUDIO_CMD_INPUT, rig.record(), 0), 0);
        for (int32_t sample = 0; sample < sampleCount; ++sample) {
            // The position is worked out from the buffer number instead of being read from app, so
            // a sample lost or repeated between buffers shows. Buffer 100 starts at 48000 % 48000
            // = 0.
            const float expected = app.tone.toneGain * table[(buffer * sampleCount + sample) % SAMPLE_RATE];
            wrongSamples += Bits(rig.output(4)[sample]) != Bits(expected);
            wrongSamples += Bits(rig.output(5)[sample]) != Bits(expected);
            wrongSamples += Bits(rig.output(14)[sample]) != InputBits(14, sample);
        }
    }
    AudioCallback(&app, AUDIO_CMD_CLOSE, nullptr, 0);

    EXPECT_EQ(wrongSamples, 0);
    EXPECT_EQ(app.tone.waveTable, nullptr);
}

TEST_F(AudioCallbackTest, OpenBuildsATableForTheRateAndCloseReleasesIt) {
    Open(44100);
    ASSERT_NE(app.tone.waveTable, nullptr);
    // The table holds one second, one entry for each sample, so its length equals the rate.
    EXPECT_EQ(app.tone.waveLength, 44100);
    EXPECT_EQ(app.tone.wavePosition, 0);

    // A value other than 0, so that the check after the second open proves the position was reset.
    app.tone.wavePosition = 999;
    Open(96000);  // again, without a close in between
    ASSERT_NE(app.tone.waveTable, nullptr);
    EXPECT_EQ(app.tone.waveLength, 96000);
    EXPECT_EQ(app.tone.wavePosition, 0);

    EXPECT_EQ(AudioCallback(&app, AUDIO_CMD_CLOSE, nullptr, 0), 0);
    EXPECT_EQ(app.tone.waveTable, nullptr);
}

// A restart only posts the command. The running stream keeps its table, position and selection
// during the call.
TEST_F(AudioCallbackTest, RestartPostsOneStartCommandToTheWindow) {
    Open(SAMPLE_RATE);
    SetLayout(5, TYPE2, 2);
    app.tone.wavePosition = 5;

    EXPECT_EQ(AudioCallback(&app, AUDIO_CMD_RESTART, nullptr, 0), 0);

    const std::vector<fake::PostRecord> posts = fake::Posts();
    // Has to be an ASSERT, since the lines below index posts[0].
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].window, window);
    EXPECT_EQ(posts[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(posts[0].wParam, static_cast<WPARAM>(CMD_START_AUDIO));
    EXPECT_EQ(posts[0].lParam, 0);
    EXPECT_NE(app.tone.waveTable, nullptr);
    EXPECT_EQ(app.tone.wavePosition, 5);
    EXPECT_EQ(app.link.selectedStrip.load(), 2);
}

// Commands that change nothing and answer 0: an open or a buffer without its
// record, every command the protocol does not know (with a buffer's record or
// a stream's), and every command for a null state. The stream, its position,
// the selection and every output stay as they were, and nothing is posted.
TEST_F(AudioCallbackTest, CommandsWithoutTheirRecordOrStateOrUnknownChangeNothingAndAnswerZero) {
    // The name is a std::string because some names are put together at run time and the case must
    // own them.
    struct Case {
        std::string name;
        bool nullState;
        int32_t command;
        enum { None, Buffer, Stream } data;
    };
    std::vector<Case> cases = {
        {"an open without its record", false, AUDIO_CMD_OPEN, Case::None},
        {"a buffer without its record", false, AUDIO_CMD_INPUT, Case::None},
        {"a null state: open", true, AUDIO_CMD_OPEN, Case::Stream},
        {"a null state: a buffer", true, AUDIO_CMD_INPUT, Case::Buffer},
        {"a null state: restart", true, AUDIO_CMD_RESTART, Case::None},
        {"a null state: close", true, AUDIO_CMD_CLOSE, Case::None},
    };
    for (int32_t command : {0, 4, 9, 11, -1}) {
        cases.push_back({"command " + std::to_string(command) + " with a buffer", false, command, Case::Buffer});
        cases.push_back({"command " + std::to_string(command) + " with a stream", false, command, Case::Stream});
    }
    // The rate differs from that of the open stream, so a command wrongly taken for an open would
    // leave a waveLength of 8000.
    AudioInfo info{8000};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        AudioCallback(&app, AUDIO_CMD_CLOSE, nullptr, 0);
        Open(SAMPLE_RATE);
        // Strip 7 of three is chosen on purpose: a buffer that was processed would set it back to
        // 0.
        SetLayout(3, TYPE1, 7);
        app.tone.wavePosition = 5;
        const float* table = app.tone.waveTable;
        rig.Fill(64);
        rig.record()->channelCount = 12;
        void* const data = each.data == Case::Buffer   ? static_cast<void*>(rig.record())
                           : each.data == Case::Stream ? static_cast<void*>(&info)
                                                       : nullptr;

        EXPECT_EQ(AudioCallback(each.nullState ? nullptr : &app, each.command, data, 0), 0);

        // A rebuilt table could land at the same address, so the length and the position are
        // checked too; an open would set the position to 0.
        EXPECT_EQ(app.tone.waveTable, table);
        EXPECT_EQ(app.tone.waveLength, SAMPLE_RATE);
        EXPECT_EQ(app.tone.wavePosition, 5);
        EXPECT_EQ(app.link.selectedStrip.load(), 7);
        int written = 0;
        for (int32_t channel = 0; channel < AUDIO_MAX_CHANNELS; ++channel) {
            for (int32_t sample = 0; sample < CAPACITY; ++sample) {
                written += Bits(rig.output(channel)[sample]) != GUARD_BITS;
            }
        }
        EXPECT_EQ(written, 0) << "output samples written";
        // Posts add up over the cases, so a single stray one fails this check from then on.
        EXPECT_TRUE(fake::Posts().empty());
    }
}

}  // namespace
