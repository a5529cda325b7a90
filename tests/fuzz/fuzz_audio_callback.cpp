// Fuzz target: the audio callback under any sequence of commands the library may
// send, with any record contents, while the window thread's poll installs,
// forgets and changes the strip layout and a click changes the selected strip
// between commands. Every output buffer is checked against a model of the rules
// kept here, independent of the program. Runs on one thread.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_callback.h"
#include "fuzz_program.h"
#include "tone_reference.h"

// This target links with --wrap=malloc: the program's heap refuses blocks above
// HEAP_BLOCK_LIMIT, as a 32-bit process's heap refuses a table for a rate of
// hundreds of millions. Huge rates then take the path of a failed allocation
// (no table, silence) instead of filling gigabytes with sines, and every rate up
// to the limit gets its real table.
constexpr size_t HEAP_BLOCK_LIMIT = 4u << 20;

extern "C" void* __real_malloc(size_t size);
extern "C" void* __wrap_malloc(size_t size) {
    return size > HEAP_BLOCK_LIMIT ? nullptr : __real_malloc(size);
}

namespace {

constexpr int32_t LARGEST_TABLE = static_cast<int32_t>(HEAP_BLOCK_LIMIT / sizeof(float));

// The buffers are real memory of the size the record claims, so positive
// sample counts are folded into a range that keeps one input cheap.
constexpr int32_t MOST_SAMPLES = 4096;
constexpr int32_t MOST_SAMPLES_PER_BUFFER = 1 << 16;  // over all channels

// What the program should hold, as far as this target's rules are concerned.
struct Model {
    bool hasTable;
    int32_t rate;
    int32_t position;
    int32_t mixerType;
    const ExpectedLayout* layout;  // null while no layout with strips is installed
    int32_t selected;
    size_t posts;
};

// Data that the callback must never read (the commands without a record);
// poisoned, so that a read is an AddressSanitizer report.
alignas(8) uint8_t g_unreadable[64];

// The tone ResetProgram sets, at entry index of the table for rate: within one
// float ulp of the sine of its exact phase, times the gain.
bool IsTestToneSample(float sample, int32_t rate, int32_t index) {
    return IsToneSample(sample, TEST_TONE_GAIN, static_cast<int64_t>(TEST_TONE_FREQUENCY_HZ), rate, index);
}

bool SameBits(const float* a, const float* b, int32_t count) {
    return count <= 0 || std::memcmp(a, b, static_cast<size_t>(count) * sizeof(float)) == 0;
}

int32_t TakeRate(FuzzInput* in) {
    static const int32_t usual[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
    static const int32_t edges[] = {
        0, -1, 1, 2, INT_MIN, INT_MAX, 1 << 30, (1 << 30) - 1, LARGEST_TABLE, LARGEST_TABLE + 1, 880, 528, -48000};
    switch (TakeByte(in) % 4) {
    case 0:
        return TakeInt32(in);
    case 1:
        return TakeOneOf(in, edges);
    case 2:
        return TakeOneOf(in, usual);
    default:
        return 1 + static_cast<int32_t>(TakeByte(in));  // tiny tables wrap inside one buffer
    }
}

int32_t TakeChannelCount(FuzzInput* in) {
    static const int32_t edges[] = {-1, 0, 1, 2, 5, 6, 15, 16, 27, 28, 127, 128, 129, 1000, INT_MAX, INT_MIN};
    return TakeAnyEdgeOrSmall(in, edges, 131);
}

int32_t TakeSampleCount(FuzzInput* in) {
    static const int32_t edges[] = {INT_MIN, -1, 0, 1, 2, 255, 256, 4095, 4096, INT_MAX};
    return TakeAnyEdgeOrSmall(in, edges, 256);
}

int32_t TakeSelectedStrip(FuzzInput* in) {
    static const int32_t edges[] = {-1, INT_MIN, INT_MAX, 8, 3, 5};
    return TakeAnyEdgeOrSmall(in, edges, 8);
}

void CheckPostsCount(const Model& model) {
    Require(fake::Posts().size() == model.posts, "the callback and the poll post only the start command");
}

void CheckStartCommandPosted(const Model& model) {
    CheckPostsCount(model);
    const fake::PostRecord last = fake::Posts().back();
    Require(last.window == FUZZ_WINDOW && last.message == WM_COMMAND && last.wParam == 200 && last.lParam == 0,
            "the start command is WM_COMMAND 200, lParam 0, to the main window");
}

void OpenStream(FuzzInput* in, Model* model) {
    AudioInfo* info = new AudioInfo{TakeRate(in)};  // exactly the 4 bytes the library defines
    const int32_t rate = info->sampleRate;
    Require(AudioCallback(&g_app, AUDIO_CMD_OPEN, info, TakeInt32(in)) == 0, "the callback answers 0");
    delete info;
    model->hasTable = rate > 0 && rate <= LARGEST_TABLE;
    model->rate = rate;
    model->position = 0;
    Require((g_app.tone.waveTable != nullptr) == model->hasTable,
            "open builds a table exactly for a positive rate the heap can hold: " + std::to_string(rate));
    Require(!model->hasTable || (g_app.tone.waveLength == rate && g_app.tone.wavePosition == 0),
            "a new table starts at entry 0");
}

void CloseStream(FuzzInput* in, Model* model) {
    Require(AudioCallback(&g_app, AUDIO_CMD_CLOSE, g_unreadable, TakeInt32(in)) == 0, "the callback answers 0");
    model->hasTable = false;
    Require(g_app.tone.waveTable == nullptr, "close leaves no table");
}

void RequestRestart(FuzzInput* in, Model* model) {
    Require(AudioCallback(&g_app, AUDIO_CMD_RESTART, g_unreadable, TakeInt32(in)) == 0, "the callback answers 0");
    ++model->posts;
    CheckStartCommandPosted(*model);
}

void SendUnknownCommand(FuzzInput* in, const Model& model) {
    int32_t command = TakeInt32(in);
    if (command == AUDIO_CMD_OPEN || command == AUDIO_CMD_CLOSE || command == AUDIO_CMD_RESTART ||
        command == AUDIO_CMD_INPUT) {
        command += 100;
    }
    const float* table = g_app.tone.waveTable;
    const int32_t position = g_app.tone.wavePosition;
    const int32_t selected = g_app.link.selectedStrip.load();
    Require(AudioCallback(&g_app, command, g_unreadable, TakeInt32(in)) == 0, "the callback answers 0");
    Require(g_app.tone.waveTable == table && g_app.tone.wavePosition == position &&
                g_app.link.selectedStrip.load() == selected,
            "an unknown command " + std::to_string(command) + " changes nothing");
    CheckPostsCount(model);
}

// The poll of the window thread, with the mixer answering as the input says.
void Poll(FuzzInput* in, Model* model) {
    static const int32_t answers[] = {-1, 0, 1, -2, INT_MIN, INT_MAX};
    const int32_t answer = TakeByte(in) % 2 == 0 ? TakeOneOf(in, answers) : TakeInt32(in);
    const int32_t typeResult = TakeByte(in) % 4 == 0 ? TakeInt32(in) : 0;
    const int32_t type = TakeByte(in) % 3 == 0 ? TakeInt32(in) : TakeByte(in) % 6;
    g_fakeMixer.dirtyAfter = answer;
    g_fakeMixer.typeResult = typeResult;
    g_fakeMixer.type = type;
    PollMixer(&g_app, FUZZ_WINDOW);

    if (answer >= 0 && model->mixerType == 0 && typeResult == 0 && type != 0) {
        model->mixerType = type;
        model->layout = ExpectedLayoutOfType(type);
        model->posts += model->layout != nullptr ? 1 : 0;
    } else if (answer < 0 && model->mixerType != 0) {
        model->mixerType = 0;
        model->layout = nullptr;
    }
    const int32_t count = model->layout != nullptr ? model->layout->count : 0;
    Require(g_app.link.mixerType == model->mixerType && g_app.link.stripCount.load() == count,
            "the poll installs the layout of a known type and forgets it when the mixer goes away");
    Require(count == 0 || std::memcmp(g_app.link.stripFirstChannel.load(), model->layout->first,
                                      static_cast<size_t>(count) * sizeof(int32_t)) == 0,
            "the installed first channels are those of the type");
    CheckPostsCount(*model);
}

void SelectStrip(FuzzInput* in, Model* model) {
    model->selected = TakeSelectedStrip(in);
    g_app.link.selectedStrip.store(model->selected);
}

// One channel's memory, and its bits before the call.
struct Channel {
    std::unique_ptr<float[]> input;
    std::unique_ptr<float[]> output;  // null when the library processes in place
    std::vector<float> inputBefore;
    std::vector<float> outputBefore;
    float* Output() const {
        return output ? output.get() : input.get();
    }
};

enum class Expect { Untouched, Copy, Tone };

struct Buffer {
    std::unique_ptr<AudioBuffer> record;
    std::vector<Channel> channels;
    int32_t sampleCount;
    int32_t length;  // samples in each channel's memory
    bool inPlace;
};

float* RandomSamples(int32_t length, uint32_t* random) {
    float* samples = new float[static_cast<size_t>(length)];
    for (int32_t j = 0; j < length; ++j) {
        const uint32_t bits = NextRandom(random);  // NaNs, infinities and denormals included
        std::memcpy(&samples[j], &bits, sizeof bits);
    }
    return samples;
}

Buffer MakeBuffer(FuzzInput* in) {
    Buffer buffer;
    const int32_t channelCount = TakeChannelCount(in);
    int32_t sampleCount = TakeSampleCount(in);
    buffer.inPlace = TakeByte(in) % 4 == 0;
    uint32_t random = SeedFrom(in);

    const int32_t claimed = channelCount < 0                    ? 0
                            : channelCount > AUDIO_MAX_CHANNELS ? AUDIO_MAX_CHANNELS
                                                                : channelCount;
    const int32_t most = std::min(MOST_SAMPLES, MOST_SAMPLES_PER_BUFFER / std::max(claimed, 1));
    if (sampleCount > most) {
        sampleCount = 1 + (sampleCount - 1) % most;
    }
    buffer.sampleCount = sampleCount;
    buffer.length = std::max(sampleCount, 0);

    buffer.record.reset(new AudioBuffer{});
    AudioBuffer* record = buffer.record.get();
    record->unused0 = static_cast<int32_t>(NextRandom(&random));
    record->unused12 = static_cast<int32_t>(NextRandom(&random));
    record->sampleCount = sampleCount;
    record->channelCount = channelCount;
    buffer.channels.resize(static_cast<size_t>(claimed));
    for (int32_t i = 0; i < claimed; ++i) {
        Channel& channel = buffer.channels[static_cast<size_t>(i)];
        channel.input.reset(RandomSamples(buffer.length, &random));
        if (!buffer.inPlace) {
            channel.output.reset(RandomSamples(buffer.length, &random));
        }
        channel.inputBefore.assign(channel.input.get(), channel.input.get() + buffer.length);
        channel.outputBefore.assign(channel.Output(), channel.Output() + buffer.length);
        record->inputs[i] = channel.input.get();
        record->outputs[i] = channel.Output();
    }
    // Entries beyond the channel count are not part of the record.
    ASAN_POISON_MEMORY_REGION(&record->inputs[claimed], (AUDIO_MAX_CHANNELS - claimed) * sizeof(float*));
    ASAN_POISON_MEMORY_REGION(&record->outputs[claimed], (AUDIO_MAX_CHANNELS - claimed) * sizeof(float*));
    return buffer;
}

void ReleaseBuffer(Buffer* buffer) {
    AudioBuffer* record = buffer->record.get();
    ASAN_UNPOISON_MEMORY_REGION(record, sizeof *record);
    for (Channel& channel : buffer->channels) {
        ASAN_UNPOISON_MEMORY_REGION(channel.input.get(), static_cast<size_t>(buffer->length) * sizeof(float));
    }
}

void CheckChannel(const Buffer& buffer, const Channel& channel, int32_t index, Expect expect, const Model& model) {
    const std::string where = "channel " + std::to_string(index) + " of " + std::to_string(buffer.channels.size()) +
                              ", " + std::to_string(buffer.sampleCount) + " samples: ";
    if (!buffer.inPlace) {
        Require(SameBits(channel.input.get(), channel.inputBefore.data(), buffer.length),
                where + "inputs stay as they are");
    }
    const float* output = channel.Output();
    switch (expect) {
    case Expect::Untouched:
        Require(SameBits(output, channel.outputBefore.data(), buffer.length), where + "output untouched");
        break;
    case Expect::Copy:
        Require(SameBits(output, channel.inputBefore.data(), buffer.length), where + "input copied bit for bit");
        break;
    case Expect::Tone:
        for (int32_t j = 0; j < buffer.length; ++j) {
            const float silence = 0.0f;
            const bool expected =
                model.hasTable
                    ? IsTestToneSample(output[j], model.rate,
                                       static_cast<int32_t>((static_cast<int64_t>(model.position) + j) % model.rate))
                    : SameBits(&output[j], &silence, 1);
            Require(expected, where + "the tone (or silence without a table) at sample " + std::to_string(j));
        }
        break;
    }
}

void ProcessBuffer(FuzzInput* in, Model* model) {
    Buffer buffer = MakeBuffer(in);
    const AudioBuffer* record = buffer.record.get();
    const bool countsValid = record->sampleCount >= 0 && record->channelCount >= 0;
    const int32_t claimed = static_cast<int32_t>(buffer.channels.size());

    const bool selectedValid =
        model->layout != nullptr && model->selected >= 0 && model->selected < model->layout->count;
    // A pair that does not fit in the record gets no tone: the record passes through.
    int32_t toneChannel = -1;
    const Expect others = countsValid ? Expect::Copy : Expect::Untouched;
    if (countsValid && model->layout != nullptr) {
        const int32_t first = model->layout->first[selectedValid ? model->selected : 0];
        if (first + 2 <= claimed) {
            toneChannel = first;
        }
    }
    if (toneChannel >= 0 && !buffer.inPlace) {
        // The tone replaces the strip's own input, which is never read.
        for (int32_t i = toneChannel; i < toneChannel + 2; ++i) {
            ASAN_POISON_MEMORY_REGION(buffer.channels[static_cast<size_t>(i)].input.get(),
                                      static_cast<size_t>(buffer.length) * sizeof(float));
        }
    }

    Require(AudioCallback(&g_app, AUDIO_CMD_INPUT, buffer.record.get(), TakeInt32(in)) == 0, "the callback answers 0");
    ReleaseBuffer(&buffer);

    for (int32_t i = 0; i < claimed; ++i) {
        const bool tone = toneChannel >= 0 && (i == toneChannel || i == toneChannel + 1);
        CheckChannel(buffer, buffer.channels[static_cast<size_t>(i)], i, tone ? Expect::Tone : others, *model);
    }
    if (toneChannel >= 0 && model->hasTable) {
        model->position = static_cast<int32_t>((static_cast<int64_t>(model->position) + buffer.length) % model->rate);
    }
    Require(!model->hasTable || g_app.tone.wavePosition == model->position,
            "the tone's position runs on without a break");

    // With a layout the index is reset when out of range; without one, or for a
    // record with negative counts, leaving it or resetting it are both sound.
    const int32_t selected = g_app.link.selectedStrip.load();
    if (countsValid && model->layout != nullptr) {
        Require(selected == (selectedValid ? model->selected : 0), "an index out of range goes back to strip 0");
    } else {
        Require(selected == model->selected || (selected == 0 && !selectedValid), "the index changes only by reset");
    }
    model->selected = selected;
    CheckPostsCount(*model);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    BindFakeMixerOnce();
    ASAN_POISON_MEMORY_REGION(g_unreadable, sizeof g_unreadable);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size, 0};
    ResetProgram();
    Model model{};
    while (!Exhausted(&in)) {
        switch (TakeByte(&in) % 10) {
        case 0:
            OpenStream(&in, &model);
            break;
        case 1:
            CloseStream(&in, &model);
            break;
        case 2:
            RequestRestart(&in, &model);
            break;
        case 3:
        case 4:
        case 5:
            ProcessBuffer(&in, &model);
            break;
        case 6:
            SendUnknownCommand(&in, model);
            break;
        case 7:
            SelectStrip(&in, &model);
            break;
        default:
            Poll(&in, &model);
            break;
        }
    }
    AudioCallback(&g_app, AUDIO_CMD_CLOSE, nullptr, 0);
    Require(fake::Violations().empty(), "no misuse of the system");
    return 0;
}
