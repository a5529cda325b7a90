// The simulated mixer's settings, read once from the environment when the
// library is loaded. Loader thread.
#include "sim_config.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/tone.h"
#include "panel/strip_layout.h"

namespace {

// Turns the MIXER_SIM_* environment variables into one SimConfig. ReadSimConfig clears the struct
// and fills it field by field through small readers, which take a default when a variable is unset
// or empty. A setting that cannot be read does not stop the load: NoteError keeps the first
// complaint in configError and reading goes on. ParseTimeline cuts the schedule into words, and
// ParseEvent checks each word against EVENT_NAMES. The mixer type has to be read before the
// channel count, whose default depends on it.
struct EventName {
    const char* word;
    SimEventKind kind;
    bool needsValue;
};

// The flag decides whether ParseEvent demands a :VALUE after the time. So reopen@5:44100 is
// accepted and reopen@5 refused, while restart@4:1 is refused because text is left over.
constexpr EventName EVENT_NAMES[] = {
    {"stop", SIM_EVENT_STOP, false},  {"restart", SIM_EVENT_RESTART, false},  {"reopen", SIM_EVENT_REOPEN, true},
    {"block", SIM_EVENT_BLOCK, true}, {"channels", SIM_EVENT_CHANNELS, true},
};

constexpr int32_t DEFAULT_STOP_HOLD_MS = 3000;
constexpr int32_t DEFAULT_WATCHDOG_PERIODS = 100;
constexpr int32_t DEFAULT_START_WAIT_MS = 5000;

// Text that does not fit is cut to targetSize - 1 characters; the result is zero-terminated either
// way.
void CopyText(char* target, int32_t targetSize, const char* text) {
    std::snprintf(target, static_cast<size_t>(targetSize), "%s", text);
}

// Writes only while configError is empty, so the setting that failed first is the one reported.
void NoteError(SimConfig* config, const char* name, const char* text) {
    if (config->configError[0] == '\0') {
        std::snprintf(config->configError, sizeof config->configError, "%s=%s", name, text);
    }
}

// Unset and empty variables give the fallback without a complaint; unreadable text gives it with
// one.
int32_t ReadInteger(SimConfig* config, const char* name, int32_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || text[0] == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The number must use up the whole text: 512 leaves end on the terminator, while 48k leaves it
    // on the k and falls back.
    if (*end != '\0') {
        NoteError(config, name, text);
        return fallback;
    }
    return static_cast<int32_t>(value);
}

double ReadReal(SimConfig* config, const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || text[0] == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Zero passes, unlike in a check for positive values: a speed of 0 means streaming as fast as
    // the client takes it.
    if (*end != '\0' || value < 0.0) {
        NoteError(config, name, text);
        return fallback;
    }
    return value;
}

void ReadWavChannels(SimConfig* config) {
    const char* text = std::getenv("MIXER_SIM_WAV");
    // Set before any parsing, so that each early return below, the one after an error included,
    // leaves a usable choice.
    config->wavChannels = SIM_WAV_TONE;
    config->firstWavChannel = 0;
    if (text == nullptr || text[0] == '\0' || std::strcmp(text, "tone") == 0) {
        return;
    }
    if (std::strcmp(text, "all") == 0) {
        config->wavChannels = SIM_WAV_ALL;
        return;
    }
    char* end = nullptr;
    const long first = std::strtol(text, &end, 10);
    if (*end != '\0' || first < 0) {
        NoteError(config, "MIXER_SIM_WAV", text);
        return;
    }
    // The number names the first channel of the pair: 4 selects channels 4 and 5.
    config->wavChannels = SIM_WAV_PAIR;
    config->firstWavChannel = static_cast<int32_t>(first);
}

void ReadExpectation(SimConfig* config) {
    // Set first because ParseExpectation leaves its target alone on failure: unreadable text keeps
    // the program's own tone.
    config->expect = ProgramExpectation();
    const char* text = std::getenv("MIXER_SIM_EXPECT");
    if (text != nullptr && text[0] != '\0' && ParseExpectation(text, &config->expect) != 0) {
        NoteError(config, "MIXER_SIM_EXPECT", text);
    }
}

// One word of the timeline: NAME@SECONDS, then :VALUE for the events that need
// one, and for stop an optional /HOLD_MS.
int32_t ParseEvent(const char* word, SimEvent* event) {
    const char* at = std::strchr(word, '@');
    if (at == nullptr) {
        return -1;
    }
    const EventName* found = nullptr;
    for (const EventName& name : EVENT_NAMES) {
        // The lengths are compared first because strncmp over the typed letters alone would let
        // st@2 pass as stop.
        if (std::strlen(name.word) == static_cast<size_t>(at - word) &&
            std::strncmp(word, name.word, static_cast<size_t>(at - word)) == 0) {
            found = &name;
        }
    }
    if (found == nullptr) {
        return -1;
    }
    char* end = nullptr;
    event->kind = found->kind;
    event->atSeconds = std::strtod(at + 1, &end);
    event->value = 0;
    // Applies to a stop without /HOLD_MS: stop@2 holds for 3000 ms, stop@2/500 for 500.
    event->holdMs = DEFAULT_STOP_HOLD_MS;
    // An end that has not moved means that no number followed the @.
    if (end == at + 1 || event->atSeconds < 0.0) {
        return -1;
    }
    if (found->needsValue) {
        if (*end != ':') {
            return -1;
        }
        const char* valueText = end + 1;
        event->value = static_cast<int32_t>(std::strtol(valueText, &end, 10));
        // A rate, block size or channel count must be at least 1, so reopen@5:0 is refused.
        if (end == valueText || event->value <= 0) {
            return -1;
        }
    } else if (found->kind == SIM_EVENT_STOP && *end == '/') {
        const char* holdText = end + 1;
        event->holdMs = static_cast<int32_t>(std::strtol(holdText, &end, 10));
        // A hold of 0 is allowed here, unlike the values above.
        if (end == holdText || event->holdMs < 0) {
            return -1;
        }
    }
    // Whatever the branches above did not consume makes the word invalid, such as the x in
    // stop@2x.
    return *end == '\0' ? 0 : -1;
}

}  // namespace

int32_t DefaultChannelCount(int32_t mixerType) {
    // Types count from 1 and the table from 0, so type 2 reads entry 1. Replacing an unknown type
    // first keeps the index inside the table.
    if (mixerType < 1 || mixerType > KNOWN_MIXER_TYPES) {
        mixerType = SIM_DEFAULT_MIXER_TYPE;
    }
    return KNOWN_LAYOUTS[mixerType - 1]->inputChannels;
}

SimExpectation ProgramExpectation() {
    // The gain becomes a peak level in dB of full scale: a gain of 0.5 would give about -6.02.
    return SimExpectation{SIM_EXPECT_PROGRAM, static_cast<double>(TONE_FREQUENCY_HZ),
                          20.0 * std::log10(static_cast<double>(TONE_GAIN))};
}

int32_t ParseExpectation(const char* text, SimExpectation* expect) {
    if (std::strcmp(text, "program") == 0) {
        *expect = ProgramExpectation();
        return 0;
    }
    if (std::strcmp(text, "any") == 0) {
        *expect = SimExpectation{SIM_EXPECT_ANY, 0.0, 0.0};
        return 0;
    }
    if (std::strncmp(text, "tone:", 5) != 0) {
        return -1;
    }
    char* end = nullptr;
    const double frequency = std::strtod(text + 5, &end);
    // strtod also accepts nan and inf, which are refused here along with zero and negative
    // frequencies.
    if (end == text + 5 || *end != ':' || !(frequency > 0.0) || !std::isfinite(frequency)) {
        return -1;
    }
    const char* levelText = end + 1;
    const double level = std::strtod(levelText, &end);
    // The level may have either sign; tone:440:-12 asks for a 440 Hz sine peaking at -12 dB. The
    // target is written only after this last check.
    if (end == levelText || *end != '\0' || !std::isfinite(level)) {
        return -1;
    }
    *expect = SimExpectation{SIM_EXPECT_TONE, frequency, level};
    return 0;
}

int32_t ParseTimeline(SimConfig* config, const char* timeline) {
    config->eventCount = 0;
    char words[SIM_MAX_EVENTS * 32];  // room for the longest word of every event
    // strtok writes terminators into the text it splits, so it works on a copy and leaves the
    // caller's string alone.
    CopyText(words, sizeof words, timeline);
    for (char* word = std::strtok(words, " ,;"); word != nullptr; word = std::strtok(nullptr, " ,;")) {
        SimEvent event{};
        // On a refused word the events before it stay in the list, which keeps the order in which
        // they were written.
        if (config->eventCount == SIM_MAX_EVENTS || ParseEvent(word, &event) != 0) {
            NoteError(config, "MIXER_SIM_TIMELINE", word);
            return -1;
        }
        config->events[config->eventCount++] = event;
    }
    return 0;
}

void ReadSimConfig(SimConfig* config, const char* libraryDirectory) {
    *config = SimConfig{};
    config->mixerType = ReadInteger(config, "MIXER_SIM_TYPE", SIM_DEFAULT_MIXER_TYPE);
    config->sampleRate = ReadInteger(config, "MIXER_SIM_RATE", 48000);
    config->blockSize = ReadInteger(config, "MIXER_SIM_BLOCK", 512);
    // An explicit channel count wins; otherwise the type read above decides.
    config->channelCount = ReadInteger(config, "MIXER_SIM_CHANNELS", DefaultChannelCount(config->mixerType));
    config->durationSeconds = ReadReal(config, "MIXER_SIM_DURATION", 10.0);
    config->speed = ReadReal(config, "MIXER_SIM_SPEED", 1.0);
    config->loginResult = ReadInteger(config, "MIXER_SIM_LOGIN_RESULT", 0);
    config->dirtyAtLoad = ReadInteger(config, "MIXER_SIM_DIRTY_AT_LOAD", 0);
    config->buffersBeforeOpen = ReadInteger(config, "MIXER_SIM_BUFFERS_BEFORE_OPEN", 0);
    config->seamLimit = ReadInteger(config, "MIXER_SIM_SEAMS", 0);
    const char* owner = std::getenv("MIXER_SIM_INSERT_OWNER");
    CopyText(config->insertOwner, sizeof config->insertOwner, owner != nullptr ? owner : "");
    ReadWavChannels(config);
    ReadExpectation(config);
    config->watchdogPeriods = ReadInteger(config, "MIXER_SIM_WATCHDOG_PERIODS", DEFAULT_WATCHDOG_PERIODS);
    config->startWaitMs = ReadInteger(config, "MIXER_SIM_START_WAIT_MS", DEFAULT_START_WAIT_MS);
    const char* directory = std::getenv("MIXER_SIM_OUTPUT_DIR");
    // An empty variable counts as unset here, so the outputs then go next to the library.
    CopyText(config->outputDirectory, sizeof config->outputDirectory,
             directory != nullptr && directory[0] != '\0' ? directory : libraryDirectory);
    const char* timeline = std::getenv("MIXER_SIM_TIMELINE");
    ParseTimeline(config, timeline != nullptr ? timeline : "");
    // The values stay as read; only the complaint is recorded. 128 is also the number of input and
    // output pointers in the callback's buffer record.
    if (config->sampleRate <= 0 || config->blockSize <= 0 || config->channelCount < 0 || config->channelCount > 128) {
        NoteError(config, "rate/block/channels", "out of range");
    }
    if (config->watchdogPeriods <= 0 || config->startWaitMs <= 0) {
        NoteError(config, "watchdog/start-wait", "out of range");
    }
    // A sine needs more than two samples per cycle: at 48000 Hz, 23999 Hz passes and 24000 Hz is
    // noted. This needs both the rate and the expectation to have been read.
    if (config->expect.kind == SIM_EXPECT_TONE && !(2.0 * config->expect.frequencyHz < config->sampleRate)) {
        NoteError(config, "MIXER_SIM_EXPECT", "a frequency at or above half the sample rate");
    }
}
