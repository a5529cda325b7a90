// The simulated mixer's audio stream: opens, feeds and closes the client's
// callback as the library side of the protocol, follows the timeline, and
// writes the summary. Simulator audio thread, started and joined from the
// client's window thread.
#include <cinttypes>
#include <cstring>
#include <vector>

#include "sim_mixer.h"

namespace {

constexpr int32_t SUMMARY_EVERY_BUFFERS = 64;
// Stream time is a sum of buffer lengths; a time on the timeline counts as
// reached when the sum is within rounding of it, so "2 s" at 128-sample blocks
// is the boundary at 96000 samples, not the one after.
constexpr double STREAM_TIME_TOLERANCE = 1e-9;
constexpr DWORD RESUME_POLL_MS = 20;

struct StreamBuffers {
    std::vector<float> inputs;
    std::vector<float> outputs;
    AudioBuffer record;
};

struct Pacing {
    LARGE_INTEGER frequency;
    LARGE_INTEGER base;
    double secondsSinceBase;
};

bool QuitRequested(SimMixer* mixer) {
    return WaitForSingleObject(mixer->quitEvent, 0) == WAIT_OBJECT_0;
}

int32_t CallClient(SimMixer* mixer, int32_t command, void* data) {
    return mixer->callback(mixer->user, command, data, 0);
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
    if (mixer->config.speed <= 0.0) {
        return !QuitRequested(mixer);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const double elapsed =
        static_cast<double>(now.QuadPart - pacing->base.QuadPart) / static_cast<double>(pacing->frequency.QuadPart);
    const double ahead = pacing->secondsSinceBase / mixer->config.speed - elapsed;
    const DWORD waitMs = ahead > 0.0 ? static_cast<DWORD>(ahead * 1000.0) : 0;
    return WaitForSingleObject(mixer->quitEvent, waitMs) != WAIT_OBJECT_0;
}

void SizeBuffers(SimMixer* mixer, StreamBuffers* buffers) {
    const size_t samples = static_cast<size_t>(mixer->channelCount) * static_cast<size_t>(mixer->blockSize);
    buffers->inputs.assign(samples, 0.0f);
    buffers->outputs.assign(samples, 0.0f);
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

void FillBuffers(SimMixer* mixer, StreamBuffers* buffers) {
    for (int32_t c = 0; c < mixer->channelCount; ++c) {
        float* input = buffers->inputs.data() + static_cast<size_t>(c) * mixer->blockSize;
        float* output = buffers->outputs.data() + static_cast<size_t>(c) * mixer->blockSize;
        for (int32_t k = 0; k < mixer->blockSize; ++k) {
            const uint32_t inputBits = InputSampleBits(c, mixer->inputSample + k);
            const uint32_t untouchedBits = UntouchedSampleBits(c, k);
            std::memcpy(input + k, &inputBits, sizeof inputBits);
            std::memcpy(output + k, &untouchedBits, sizeof untouchedBits);
        }
    }
}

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
        first = kind == SIM_BUFFER_TONE || kind == SIM_BUFFER_SILENCE ? mixer->listener.lastPair : -count;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t channel = first + i;
        if (channel >= 0 && channel < mixer->channelCount) {
            channels[i] = buffers->record.outputs[channel];
        }
    }
    AppendWavFrames(&mixer->wav, channels, mixer->blockSize);
}

void SendOpen(SimMixer* mixer) {
    AudioInfo info{};
    info.sampleRate = mixer->sampleRate;
    ++mixer->streamOpens;
    char note[48];
    std::snprintf(note, sizeof note, "open %d", mixer->sampleRate);
    ListenNote(&mixer->listener, note);
    LogCall(&mixer->log, "callback AUDIO_CMD_OPEN sampleRate=%d", mixer->sampleRate);
    const int32_t result = CallClient(mixer, AUDIO_CMD_OPEN, &info);
    LogCall(&mixer->log, "callback AUDIO_CMD_OPEN -> %d", result);
    ListenStreamOpened(&mixer->listener, mixer->sampleRate);
    mixer->streamOpen = true;
    OpenWavOnFirstStream(mixer);
}

void SendClose(SimMixer* mixer) {
    ListenNote(&mixer->listener, "close");
    LogCall(&mixer->log, "callback AUDIO_CMD_CLOSE");
    CallClient(mixer, AUDIO_CMD_CLOSE, nullptr);
    ListenStreamClosed(&mixer->listener);
    mixer->streamOpen = false;
    FinishWavFile(&mixer->wav);
}

void SendInput(SimMixer* mixer, StreamBuffers* buffers) {
    FillBuffers(mixer, buffers);
    CallClient(mixer, AUDIO_CMD_INPUT, &buffers->record);
    const int32_t positionBefore = mixer->listener.tonePosition;
    const int32_t eventsBefore = mixer->listener.streamEventCount;
    const SimBufferKind kind = ListenToBuffer(&mixer->listener, &buffers->record, mixer->inputSample);
    RecordSeam(&mixer->seams, &mixer->listener, &buffers->record, kind, positionBefore, eventsBefore,
               mixer->sampleRate);
    if (mixer->wav.file != nullptr) {
        AppendToWav(mixer, buffers, kind);
    }
    mixer->inputSample += mixer->blockSize;
    if (mixer->listener.buffersChecked % SUMMARY_EVERY_BUFFERS == 0) {
        WriteSummary(mixer);
    }
}

// Arms the wait for the client's next OLXR_AudioCallbackStart; a start that came
// before this point belongs to the stream before and does not count.
void ExpectStart(SimMixer* mixer) {
    EnterCriticalSection(&mixer->lock);
    mixer->waitingForStart = true;
    ResetEvent(mixer->startEvent);
    LeaveCriticalSection(&mixer->lock);
}

bool AwaitStart(SimMixer* mixer, Pacing* pacing) {
    SetMixerState(mixer, "waiting-start");
    HANDLE handles[2] = {mixer->quitEvent, mixer->startEvent};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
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
        mixer->dirty = 1;  // everything changed while the mixer was away
    }
    LeaveCriticalSection(&mixer->lock);
    LogCall(&mixer->log, running ? "mixer running again" : "mixer stopped");
}

// A stop lasts its hold, or until a test that has seen what it waited for puts
// a file named "resume" into the output directory; taking the file away lets
// the next stop hold again. Returns false when the stream must end.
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
    SendClose(mixer);
    SetRunning(mixer, false);
    SetMixerState(mixer, "stopped");
    if (!HoldStop(mixer, event)) {
        return false;
    }
    ExpectStart(mixer);
    SetRunning(mixer, true);
    if (!AwaitStart(mixer, pacing)) {
        return false;
    }
    SendOpen(mixer);
    return true;
}

bool RequestRestart(SimMixer* mixer, Pacing* pacing) {
    ExpectStart(mixer);
    ListenNote(&mixer->listener, "restart");
    LogCall(&mixer->log, "callback AUDIO_CMD_RESTART");
    CallClient(mixer, AUDIO_CMD_RESTART, nullptr);
    return AwaitStart(mixer, pacing);
}

// Returns false when the stream must end.
bool RunEvent(SimMixer* mixer, const SimEvent* event, StreamBuffers* buffers, Pacing* pacing) {
    switch (event->kind) {
    case SIM_EVENT_STOP:
        return StopMixerFor(mixer, event, pacing);
    case SIM_EVENT_RESTART:
        return RequestRestart(mixer, pacing);
    case SIM_EVENT_REOPEN:
        SendClose(mixer);
        mixer->sampleRate = event->value;
        if (!RequestRestart(mixer, pacing)) {
            return false;
        }
        SendOpen(mixer);
        return true;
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

bool TakePauseRequest(SimMixer* mixer) {
    EnterCriticalSection(&mixer->lock);
    const bool requested = mixer->pauseRequested;
    mixer->pauseRequested = false;
    LeaveCriticalSection(&mixer->lock);
    return requested;
}

bool PauseUntilStarted(SimMixer* mixer, Pacing* pacing) {
    SendClose(mixer);
    ExpectStart(mixer);
    if (!AwaitStart(mixer, pacing)) {
        return false;
    }
    SendOpen(mixer);
    return true;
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
        SendInput(mixer, buffers);
        const double bufferSeconds = static_cast<double>(mixer->blockSize) / mixer->sampleRate;
        mixer->streamSeconds += bufferSeconds;
        if (!Pace(mixer, pacing, bufferSeconds)) {
            return false;
        }
    }
    return true;
}

DWORD WINAPI StreamMain(void* parameter) {
    SimMixer* mixer = static_cast<SimMixer*>(parameter);
    StreamBuffers buffers;
    Pacing pacing;
    SizeBuffers(mixer, &buffers);
    ResetPacing(&pacing);
    SetMixerState(mixer, "streaming");
    for (int32_t i = 0; i < mixer->config.buffersBeforeOpen && !QuitRequested(mixer); ++i) {
        SendInput(mixer, &buffers);
    }
    SendOpen(mixer);
    if (PlayTimeline(mixer, &buffers, &pacing)) {
        // The stream stays open, without buffers, until the client unregisters.
        SetMixerState(mixer, "complete");
        FinishWavFile(&mixer->wav);
        WaitForSingleObject(mixer->quitEvent, INFINITE);
    }
    if (mixer->streamOpen) {
        SendClose(mixer);
    }
    return 0;
}

void WriteMixerFacts(SimMixer* mixer, FILE* file) {
    EnterCriticalSection(&mixer->lock);
    std::fprintf(file, "state: %s\n", mixer->state);
    std::fprintf(file, "logged-in: %d\nrunning: %d\nregistered: %d\nstart-calls: %d\n", mixer->loggedIn ? 1 : 0,
                 mixer->running ? 1 : 0, mixer->registered ? 1 : 0, mixer->startCalls);
    LeaveCriticalSection(&mixer->lock);
    std::fprintf(file, "mixer-type: %d\nsample-rate: %d\nblock-size: %d\nchannels: %d\n", mixer->config.mixerType,
                 mixer->sampleRate, mixer->blockSize, mixer->channelCount);
    std::fprintf(file, "stream-opens: %d\nstream-seconds: %.6f\nwav-frames: %" PRId64 "\n", mixer->streamOpens,
                 mixer->streamSeconds, mixer->wav.framesWritten);
    if (mixer->config.configError[0] != '\0') {
        std::fprintf(file, "config-error: %s\n", mixer->config.configError);
    }
}

}  // namespace

void SetMixerState(SimMixer* mixer, const char* state) {
    EnterCriticalSection(&mixer->lock);
    mixer->state = state;
    LeaveCriticalSection(&mixer->lock);
    LogCall(&mixer->log, "state %s", state);
    WriteSummary(mixer);
}

void WriteSummary(SimMixer* mixer) {
    char path[SIM_PATH_SIZE + 32];
    char temporary[SIM_PATH_SIZE + 32];
    std::snprintf(path, sizeof path, "%s\\summary.txt", mixer->config.outputDirectory);
    std::snprintf(temporary, sizeof temporary, "%s\\summary.tmp", mixer->config.outputDirectory);
    FILE* file = std::fopen(temporary, "wb");
    if (file == nullptr) {
        return;
    }
    WriteMixerFacts(mixer, file);
    WriteListenerReport(&mixer->listener, file);
    std::fclose(file);
    // Readers poll this file while the stream runs: they see the old record or
    // the new one, never half of one.
    MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING);
}

void StartStreamThread(SimMixer* mixer) {
    ResetEvent(mixer->quitEvent);
    mixer->thread = CreateThread(nullptr, 0, StreamMain, mixer, 0, nullptr);
}

void StopStreamThread(SimMixer* mixer) {
    if (mixer->thread == nullptr) {
        return;
    }
    SetEvent(mixer->quitEvent);
    WaitForSingleObject(mixer->thread, INFINITE);
    CloseHandle(mixer->thread);
    mixer->thread = nullptr;
}
