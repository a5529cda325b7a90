// summary.txt: the mixer's facts, what it heard, and the verdict, written whole
// from a buffer of its own, so that the exception handler can write it too.
// Any thread, one at a time.
#include <cinttypes>
#include <cstddef>
#include <cstring>

#include "panel/strip_layout.h"
#include "sim_mixer.h"

namespace {

// Room for every line the listener keeps: 2048 segments with their measures,
// 2048 protocol events and 200 violations.
constexpr size_t SUMMARY_BYTES = 1024 * 1024;
constexpr size_t REASONS_BYTES = 16 * 1024;

// The states after which nothing the client does can change the record much:
// the stream has played its time, the client has gone, or the stream was given up.
bool SessionOver(const char* state) {
    for (const char* over : {"complete", "unregistered", "process-ended", "process-ended-while-streaming", "faulted"}) {
        if (std::strcmp(state, over) == 0) {
            return true;
        }
    }
    return false;
}

void WriteMixerFacts(SimMixer* mixer, SimText* text) {
    EnterCriticalSection(&mixer->lock);
    AppendText(text, "state: %s\n", mixer->state);
    AppendText(text, "logged-in: %d\nrunning: %d\nregistered: %d\nstart-calls: %d\n", mixer->loggedIn ? 1 : 0,
               mixer->running ? 1 : 0, mixer->registered ? 1 : 0, mixer->startCalls);
    LeaveCriticalSection(&mixer->lock);
    AppendText(text, "mixer-type: %d\nsample-rate: %d\nblock-size: %d\nchannels: %d\n", mixer->config.mixerType,
               mixer->sampleRate, mixer->blockSize, mixer->channelCount);
    AppendText(text, "stream-opens: %d\nstream-seconds: %.6f\nwav-frames: %" PRId64 "\n", mixer->streamOpens,
               mixer->streamSeconds, mixer->wav.framesWritten);
    AppendText(text, "limits: callback %d buffer periods (at least %lu ms), start %d ms\n",
               mixer->config.watchdogPeriods, static_cast<unsigned long>(SIM_WATCHDOG_FLOOR_MS),
               mixer->config.startWaitMs);
    if (mixer->config.configError[0] != '\0') {
        AppendText(text, "config-error: %s\n", mixer->config.configError);
    }
}

// The program plays its tone whenever its mixer type has strips; a client's
// own expectation always asks for the tone.
bool ToneRequired(const SimMixer* mixer) {
    switch (mixer->config.expect.kind) {
    case SIM_EXPECT_PROGRAM:
        return mixer->config.mixerType >= 1 && mixer->config.mixerType <= KNOWN_MIXER_TYPES;
    case SIM_EXPECT_TONE:
        return true;
    case SIM_EXPECT_ANY:
        return false;
    }
    return false;
}

// What a session that is over must have had: a login, a registration, a
// start, buffers checked, and the tone where one was expected.
void AppendEndReasons(SimMixer* mixer, bool faulted, SimText* reasons) {
    EnterCriticalSection(&mixer->lock);
    const bool everLoggedIn = mixer->everLoggedIn;
    const bool loginRefused = mixer->loginRefused;
    const bool everRegistered = mixer->everRegistered;
    const bool registrationRefused = mixer->registrationRefused;
    const bool streamStarted = mixer->streamStarted;
    LeaveCriticalSection(&mixer->lock);
    const SimListener* listener = &mixer->listener;
    if (!everLoggedIn) {
        if (loginRefused) {
            AppendText(reasons, "no stream ran: the login was refused (MIXER_SIM_LOGIN_RESULT=%d)\n",
                       mixer->config.loginResult);
        } else {
            AppendText(reasons, "no stream ran: the client never logged in\n");
        }
    } else if (!everRegistered) {
        if (registrationRefused) {
            AppendText(reasons,
                       "no stream ran: the registration was refused, the input insert is held by \"%.64s\" "
                       "(MIXER_SIM_INSERT_OWNER)\n",
                       mixer->config.insertOwner);
        } else {
            AppendText(reasons, "no stream ran: the client logged in but never registered its callback\n");
        }
    } else if (!streamStarted) {
        AppendText(reasons, "no stream ran: the client registered but never called OLXR_AudioCallbackStart\n");
    } else if (listener->buffersChecked == 0) {
        if (!faulted) {
            AppendText(reasons, "a stream ran but no buffer came back checked\n");
        }
    } else if (ToneRequired(mixer) && listener->toneBuffers == 0) {
        AppendText(reasons, "no buffer carried the expected tone\n");
    }
}

// A line of the reasons, without its line feed; the last may lack one when
// the reasons filled their buffer.
int LineLength(const char* line) {
    const char* end = std::strchr(line, '\n');
    return static_cast<int>(end != nullptr ? end - line : static_cast<ptrdiff_t>(std::strlen(line)));
}

const char* NextLine(const char* line) {
    const int length = LineLength(line);
    return line[length] == '\n' ? line + length + 1 : line + length;
}

// One reason a line, then the result: fail with the reasons, pass once the
// session is over without one, and running before that.
void WriteVerdict(SimMixer* mixer, SimText* text) {
    static char reasonBytes[REASONS_BYTES];
    SimText reasons{reasonBytes, sizeof reasonBytes, 0};
    reasonBytes[0] = '\0';
    if (mixer->config.configError[0] != '\0') {
        AppendText(&reasons, "a setting could not be read: %s\n", mixer->config.configError);
    }
    AppendFaults(mixer, &reasons);
    const bool faulted = reasons.length > 0;
    if (mixer->listener.violationCount > 0) {
        DescribeFirstViolation(&mixer->listener, &reasons);
        AppendText(&reasons, "\n");
    }
    EnterCriticalSection(&mixer->lock);
    const bool over = SessionOver(mixer->state);
    LeaveCriticalSection(&mixer->lock);
    if (over) {
        AppendEndReasons(mixer, faulted, &reasons);
    }
    if (reasons.length == 0) {
        AppendText(text, over ? "result: pass\n" : "result: running\n");
        return;
    }
    for (const char* line = reasonBytes; *line != '\0'; line = NextLine(line)) {
        AppendText(text, "reason: %.*s\n", LineLength(line), line);
    }
    AppendText(text, "result: fail: ");
    for (const char* line = reasonBytes; *line != '\0'; line = NextLine(line)) {
        AppendText(text, "%s%.*s", line == reasonBytes ? "" : "; ", LineLength(line), line);
    }
    AppendText(text, "\n");
}

bool WriteWhole(const char* path, const char* data, size_t length) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
    return wrote && written == length;
}

}  // namespace

void WriteSummary(SimMixer* mixer) {
    static char summaryBytes[SUMMARY_BYTES];
    char path[SIM_PATH_SIZE + 32];
    char temporary[SIM_PATH_SIZE + 32];
    std::snprintf(path, sizeof path, "%s\\summary.txt", mixer->config.outputDirectory);
    std::snprintf(temporary, sizeof temporary, "%s\\summary.tmp", mixer->config.outputDirectory);
    EnterCriticalSection(&mixer->summaryLock);
    SimText text{summaryBytes, sizeof summaryBytes, 0};
    summaryBytes[0] = '\0';
    WriteMixerFacts(mixer, &text);
    WriteListenerReport(&mixer->listener, &text);
    WriteVerdict(mixer, &text);
    // Readers poll this file while the stream runs: they see the old record or
    // the new one, never half of one.
    if (WriteWhole(temporary, summaryBytes, text.length)) {
        MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING);
    }
    LeaveCriticalSection(&mixer->summaryLock);
}
