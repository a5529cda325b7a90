// The simulated mixer's audio stream: opens, feeds and closes the client's
// callback as the library side of the protocol and follows the timeline.
// Simulator audio thread, started and joined from the client's window thread.
#include <cinttypes>
#include <cstring>
#include <vector>

#include "sim_mixer.h"

namespace {

constexpr int32_t SUMMARY_EVERY_BUFFERS = 64;
constexpr DWORD STOP_POLL_MS = 20;
// Stream time is a sum of buffer lengths; a time on the timeline counts as
// reached when the sum is within rounding of it, so "2 s" at 128-sample blocks
// is the boundary at 96000 samples, not the one after.
constexpr double STREAM_TIME_TOLERANCE = 1e-9;
constexpr DWORD RESUME_POLL_MS = 20;

// The record's channel pointers lead into the two vectors, so resizing those by any way but
// SizeBuffers would leave the pointers dangling.
struct StreamBuffers {
    std::vector<float> inputs;
    std::vector<float> outputs;
    AudioBuffer record;
};

// Stream time is measured from a base that is set again after each wait for the client; otherwise
// the stream would rush to catch up on the time spent waiting.
struct Pacing {
    LARGE_INTEGER frequency;
    LARGE_INTEGER base;
    double secondsSinceBase;
};

// A wait of zero only looks at the event. Being manual-reset, it stays set for the later checks.
bool QuitRequested(SimMixer* mixer) {
    return WaitForSingleObject(mixer->quitEvent, 0) == WAIT_OBJECT_0;
}

void ResetPacing(Pacing* pacing) {
    QueryPerformanceFrequency(&pacing->frequency);
    QueryPerformanceCounter(&pacing->base);
    pacing->secondsSinceBase = 0.0;
}

// Holds the stream to the wall clock at the configured speed; returns false
// when the client asked the stream to end meanwhile.
bool Pace(SimMixer* mixer, Pacing* pacing, double bufferSeconds) {
    pacing->secondsSinceBase += bufferSeconds;
    // A speed of zero or less plays as fast as the client answers.
    if (mixer->config.speed <= 0.0) {
        return !QuitRequested(mixer);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const double elapsed =
        static_cast<double>(now.QuadPart - pacing->base.QuadPart) / static_cast<double>(pacing->frequency.QuadPart);
    // At speed 2, with 1.0 s of stream sent and 0.45 s gone by, the stream is 0.5 - 0.45 = 0.05 s
    // ahead and waits 50 ms.
    const double ahead = pacing->secondsSinceBase / mixer->config.speed - elapsed;
    // Fractions of a millisecond are cut off but not lost, because the next target is again
    // counted from the base. A late stream waits 0 ms and still notices a quit.
    const DWORD waitMs = ahead > 0.0 ? static_cast<DWORD>(ahead * 1000.0) : 0;
    return WaitForSingleObject(mixer->quitEvent, waitMs) != WAIT_OBJECT_0;
}

// Has to run after every change of blockSize or channelCount, and only between buffers, since the
// vectors may move their storage.
void SizeBuffers(SimMixer* mixer, StreamBuffers* buffers) {
    const size_t samples = static_cast<size_t>(mixer->channelCount) * static_cast<size_t>(mixer->blockSize);
    buffers->inputs.assign(samples, 0.0f);
    buffers->outputs.assign(samples, 0.0f);
    // Also clears the pointers of channels that a smaller count leaves out.
    std::memset(&buffers->record, 0, sizeof buffers->record);
    // The two words that the client must not read carry numbers that would send
    // a client reading them for the counts past its buffers.
    buffers->record.unused0 = 4 * mixer->channelCount + 3;
    buffers->record.unused12 = 4 * mixer->blockSize + 5;
    buffers->record.sampleCount = mixer->blockSize;
    buffers->record.channelCount = mixer->channelCount;
    for (int32_t c = 0; c < mixer->channelCount; ++c) {
        buffers->record.inputs[c] = buffers->inputs.data() + static_cast<size_t>(c) * mixer->blockSize;
        buffers->record.outputs[c] = buffers->outputs.data() + static_cast<size_t>(c) * mixer->blockSize;
    }
}

// Both sides are refilled for every buffer, so an output that the client skips shows the marker
// and not its last result.
void FillBuffers(SimMixer* mixer, StreamBuffers* buffers) {
    for (int32_t c = 0; c < mixer->channelCount; ++c) {
        float* input = buffers->inputs.data() + static_cast<size_t>(c) * mixer->blockSize;
        float* output = buffers->outputs.data() + static_cast<size_t>(c) * mixer->blockSize;
        for (int32_t k = 0; k < mixer->blockSize; ++k) {
            const uint32_t inputBits = InputSampleBits(c, mixer->inputSample + k);
            const uint32_t untouchedBits = UntouchedSampleBits(c, k);
            // Copied as bytes, because a float assignment may turn a signalling NaN into a quiet
            // one.
            std::memcpy(input + k, &inputBits, sizeof inputBits);
            std::memcpy(output + k, &untouchedBits, sizeof untouchedBits);
        }
    }
}

// SendOpen has already counted the stream, so the first one arrives here with streamOpens at 1.
// Later streams go on in the same file with the channel count chosen here, and a failed open is
// not tried again.
void OpenWavOnFirstStream(SimMixer* mixer) {
    if (mixer->wav.file != nullptr || mixer->streamOpens > 1) {
        return;
    }
    char path[SIM_PATH_SIZE + 32];
    std::snprintf(path, sizeof path, "%s\\output.wav", mixer->config.outputDirectory);
    const int32_t channels = mixer->config.wavChannels == SIM_WAV_ALL ? mixer->channelCount : 2;
    OpenWavFile(&mixer->wav, path, channels, mixer->sampleRate);
}

void AppendToWav(SimMixer* mixer, const StreamBuffers* buffers, SimBufferKind kind) {
    const float* channels[AUDIO_MAX_CHANNELS] = {};
    const int32_t count = mixer->wav.channelCount;
    int32_t first = 0;
    if (mixer->config.wavChannels == SIM_WAV_PAIR) {
        first = mixer->config.firstWavChannel;
    } else if (mixer->config.wavChannels == SIM_WAV_TONE) {
        const bool paired = kind == SIM_BUFFER_TONE || kind == SIM_BUFFER_SILENCE || kind == SIM_BUFFER_WRITTEN;
        first = paired ? mixer->listener.lastPair : -count;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t channel = first + i;
        if (channel >= 0 && channel < mixer->channelCount) {
            channels[i] = buffers->record.outputs[channel];
        }
    }
    AppendWavFrames(&mixer->wav, channels, mixer->blockSize);
}

// Each returns false when the stream was given up during the call.
bool SendOpen(SimMixer* mixer) {
    AudioInfo info{};
    info.sampleRate = mixer->sampleRate;
    ++mixer->streamOpens;
    char note[48];
    std::snprintf(note, sizeof note, "open %d", mixer->sampleRate);
    ListenNote(&mixer->listener, note);
    LogCall(&mixer->log, "callback AUDIO_CMD_OPEN sampleRate=%d", mixer->sampleRate);
    if (!CallClient(mixer, AUDIO_CMD_OPEN, &info, mixer->listener.buffersChecked)) {
        return false;
    }
    ListenStreamOpened(&mixer->listener, mixer->sampleRate);
    mixer->streamOpen = true;
    OpenWavOnFirstStream(mixer);
    return true;
}

bool SendClose(SimMixer* mixer) {
    ListenNote(&mixer->listener, "close");
    LogCall(&mixer->log, "callback AUDIO_CMD_CLOSE");
    if (!CallClient(mixer, AUDIO_CMD_CLOSE, nullptr, mixer->listener.buffersChecked)) {
        return false;
    }
    ListenStreamClosed(&mixer->listener);
    mixer->streamOpen = false;
    FinishWavFile(&mixer->wav);
    return true;
}

bool SendInput(SimMixer* mixer, StreamBuffers* buffers) {
    FillBuffers(mixer, buffers);
    if (!CallClient(mixer, AUDIO_CMD_INPUT, &buffers->record, mixer->listener.buffersChecked)) {
        return false;
    }
    const SimTonePoint pointBefore = mixer->listener.next;
    const int32_t eventsBefore = mixer->listener.streamEventCount;
    const SimBufferKind kind =
        ListenToBuffer(&mixer->listener, &buffers->record, mixer->inputSample, mixer->streamSeconds);
    RecordSeam(&mixer->seams, &mixer->listener, &buffers->record, kind, &pointBefore, eventsBefore, mixer->sampleRate);
    if (mixer->wav.file != nullptr) {
        AppendToWav(mixer, buffers, kind);
    }
    mixer->inputSample += mixer->blockSize;
    if (mixer->listener.buffersChecked % SUMMARY_EVERY_BUFFERS == 0) {
        WriteSummary(mixer);
    }
    return true;
}

// Arms the wait for the client's next OLXR_AudioCallbackStart; a start that came
// before this point belongs to the stream before and does not count.
void ExpectStart(SimMixer* mixer) {
    EnterCriticalSection(&mixer->lock);
    mixer->waitingForStart = true;
    ResetEvent(mixer->startEvent);
    LeaveCriticalSection(&mixer->lock);
}

// Waits for the client's start; a wait that the client must answer (after a
// restart request, after the mixer's return: what) is a fault once it has
// lasted the configured time, and goes on. Returns false when the stream must end.
bool AwaitStart(SimMixer* mixer, Pacing* pacing, const char* what) {
    SetMixerState(mixer, "waiting-start");
    HANDLE handles[2] = {mixer->quitEvent, mixer->startEvent};
    const DWORD timeout = what != nullptr ? static_cast<DWORD>(mixer->config.startWaitMs) : INFINITE;
    DWORD woken = WaitForMultipleObjects(2, handles, FALSE, timeout);
    if (woken == WAIT_TIMEOUT) {
        RecordFault(mixer, "the client did not call OLXR_AudioCallbackStart within %d ms of %s, before buffer %" PRId64,
                    mixer->config.startWaitMs, what, mixer->listener.buffersChecked);
        woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    }
    if (woken == WAIT_OBJECT_0) {
        return false;
    }
    SetMixerState(mixer, "streaming");
    ResetPacing(pacing);
    return true;
}

void SetRunning(SimMixer* mixer, bool running) {
    EnterCriticalSection(&mixer->lock);
    mixer->running = running;
    if (running) {
        // Set under the same lock as running, so a reader holding the lock cannot see the mixer
        // back without the mark.
        mixer->dirty = 1;  // everything changed while the mixer was away
    }
    LeaveCriticalSection(&mixer->lock);
    LogCall(&mixer->log, running ? "mixer running again" : "mixer stopped");
}

// A stop lasts its hold, or until a test that has seen what it waited for puts
// a file named "resume" into the output directory, which the stop deletes as it
// ends, so that the next stop holds again. Returns false when the stream must end.
bool HoldStop(SimMixer* mixer, const SimEvent* event) {
    char resume[SIM_PATH_SIZE + 32];
    std::snprintf(resume, sizeof resume, "%s\\resume", mixer->config.outputDirectory);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(event->holdMs)) {
        if (DeleteFileA(resume)) {
            return true;
        }
        if (WaitForSingleObject(mixer->quitEvent, RESUME_POLL_MS) == WAIT_OBJECT_0) {
            return false;
        }
    }
    return !QuitRequested(mixer);
}

bool StopMixerFor(SimMixer* mixer, const SimEvent* event, Pacing* pacing) {
    if (!SendClose(mixer)) {
        return false;
    }
    SetRunning(mixer, false);
    SetMixerState(mixer, "stopped");
    if (!HoldStop(mixer, event)) {
        return false;
    }
    ExpectStart(mixer);
    SetRunning(mixer, true);
    return AwaitStart(mixer, pacing, "the mixer's return") && SendOpen(mixer);
}

bool RequestRestart(SimMixer* mixer, Pacing* pacing) {
    ExpectStart(mixer);
    ListenNote(&mixer->listener, "restart");
    LogCall(&mixer->log, "callback AUDIO_CMD_RESTART");
    return CallClient(mixer, AUDIO_CMD_RESTART, nullptr, mixer->listener.buffersChecked) &&
           AwaitStart(mixer, pacing, "AUDIO_CMD_RESTART");
}

// Returns false when the stream must end.
bool RunEvent(SimMixer* mixer, const SimEvent* event, StreamBuffers* buffers, Pacing* pacing) {
    switch (event->kind) {
    case SIM_EVENT_STOP:
        return StopMixerFor(mixer, event, pacing);
    case SIM_EVENT_RESTART:
        return RequestRestart(mixer, pacing);
    case SIM_EVENT_REOPEN:
        if (!SendClose(mixer)) {
            return false;
        }
        mixer->sampleRate = event->value;
        return RequestRestart(mixer, pacing) && SendOpen(mixer);
    case SIM_EVENT_BLOCK:
        mixer->blockSize = event->value;
        SizeBuffers(mixer, buffers);
        return true;
    case SIM_EVENT_CHANNELS:
        mixer->channelCount = event->value < AUDIO_MAX_CHANNELS ? event->value : AUDIO_MAX_CHANNELS;
        SizeBuffers(mixer, buffers);
        return true;
    }
    return true;
}

// Reads and clears in one locked step, so one request pauses the stream once.
bool TakePauseRequest(SimMixer* mixer) {
    EnterCriticalSection(&mixer->lock);
    const bool requested = mixer->pauseRequested;
    mixer->pauseRequested = false;
    LeaveCriticalSection(&mixer->lock);
    return requested;
}

// The client asked for the stop itself: its next start may take as long as it likes.
bool PauseUntilStarted(SimMixer* mixer, Pacing* pacing) {
    if (!SendClose(mixer)) {
        return false;
    }
    ExpectStart(mixer);
    return AwaitStart(mixer, pacing, nullptr) && SendOpen(mixer);
}

// Everything before the duration is reached; returns false when the client
// ended the stream first.
bool PlayTimeline(SimMixer* mixer, StreamBuffers* buffers, Pacing* pacing) {
    while (mixer->streamSeconds < mixer->config.durationSeconds - STREAM_TIME_TOLERANCE) {
        while (mixer->nextEvent < mixer->config.eventCount &&
               mixer->config.events[mixer->nextEvent].atSeconds <= mixer->streamSeconds + STREAM_TIME_TOLERANCE) {
            const SimEvent* event = &mixer->config.events[mixer->nextEvent++];
            if (!RunEvent(mixer, event, buffers, pacing)) {
                return false;
            }
        }
        if (TakePauseRequest(mixer) && !PauseUntilStarted(mixer, pacing)) {
            return false;
        }
        if (!SendInput(mixer, buffers)) {
            return false;
        }
        const double bufferSeconds = static_cast<double>(mixer->blockSize) / mixer->sampleRate;
        mixer->streamSeconds += bufferSeconds;
        if (!Pace(mixer, pacing, bufferSeconds)) {
            return false;
        }
    }
    return true;
}

// Ends the stream as the client's unregistration asks: the close, unless the
// stream was given up, when the client must hear no more.
void EndStream(SimMixer* mixer) {
    if (mixer->streamOpen && !StreamAbandoned(mixer)) {
        SendClose(mixer);
    }
}

DWORD WINAPI StreamMain(void* parameter) {
    SimMixer* mixer = static_cast<SimMixer*>(parameter);
    StreamBuffers buffers;
    Pacing pacing;
    SizeBuffers(mixer, &buffers);
    ResetPacing(&pacing);
    SetMixerState(mixer, "streaming");
    for (int32_t i = 0; i < mixer->config.buffersBeforeOpen && !QuitRequested(mixer); ++i) {
        if (!SendInput(mixer, &buffers)) {
            return 0;
        }
    }
    if (!SendOpen(mixer)) {
        return 0;
    }
    if (PlayTimeline(mixer, &buffers, &pacing)) {
        // The stream stays open, without buffers, until the client unregisters.
        SetMixerState(mixer, "complete");
        FinishWavFile(&mixer->wav);
        WaitForSingleObject(mixer->quitEvent, INFINITE);
    }
    EndStream(mixer);
    return 0;
}

}  // namespace

void SetMixerState(SimMixer* mixer, const char* state) {
    EnterCriticalSection(&mixer->lock);
    // Only the pointer is kept, so the text has to outlive its use; a string literal does.
    mixer->state = state;
    LeaveCriticalSection(&mixer->lock);
    LogCall(&mixer->log, "state %s", state);
    WriteSummary(mixer);
}

// Made suspended, so that the watch knows the thread before it calls the client.
void StartStreamThread(SimMixer* mixer) {
    ResetEvent(mixer->quitEvent);
    DWORD threadId = 0;
    mixer->thread = CreateThread(nullptr, 0, StreamMain, mixer, CREATE_SUSPENDED, &threadId);
    if (mixer->thread == nullptr) {
        return;
    }
    mixer->streamStarted = true;
    WatchStreamThread(mixer, mixer->thread, threadId);
    ResumeThread(mixer->thread);
}

// Joins the stream thread, unless the watchdog gave it up inside the callback:
// that thread is left to end by itself, should the callback ever return.
void StopStreamThread(SimMixer* mixer) {
    if (mixer->thread == nullptr) {
        return;
    }
    SetEvent(mixer->quitEvent);
    while (WaitForSingleObject(mixer->thread, STOP_POLL_MS) == WAIT_TIMEOUT && !StreamAbandoned(mixer)) {
    }
    StopWatching(mixer);
    CloseHandle(mixer->thread);
    mixer->thread = nullptr;
}
