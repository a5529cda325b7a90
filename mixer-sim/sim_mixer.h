// The simulated mixer's whole state: what the client sees through the exports
// (window thread of the client) and the stream that the simulator audio thread
// plays. Fields under "lock" are shared; the rest belong to one side.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host/remote_api.h"
#include "sim_config.h"
#include "sim_guard.h"
#include "sim_listener.h"
#include "sim_output.h"
#include "sim_seams.h"

struct SimMixer {
    SimConfig config;
    SimCallLog log;
    char libraryDirectory[SIM_PATH_SIZE];

    CRITICAL_SECTION lock;
    bool everLoggedIn;
    bool loginRefused;
    bool everRegistered;
    bool registrationRefused;  // the insert is held by MIXER_SIM_INSERT_OWNER
    bool streamStarted;
    bool loggedIn;
    bool running;
    int32_t dirty;
    bool registered;
    bool unregistered;
    OLXR_AudioCallbackProc callback;
    void* user;
    bool waitingForStart;  // the stream waits for the client's OLXR_AudioCallbackStart
    bool pauseRequested;   // OLXR_AudioCallbackStop asked the stream to close
    int32_t startCalls;
    const char* state;
    HANDLE startEvent;  // auto-reset: one start lets the waiting stream go on
    HANDLE quitEvent;   // manual-reset: the stream thread ends
    HANDLE thread;

    SimCallWatch watch;
    CRITICAL_SECTION summaryLock;  // one summary written at a time, from whichever thread

    // Simulator audio thread only (and whoever joined it).
    SimListener listener;
    SimWavFile wav;
    SimSeamRecorder seams;
    int32_t sampleRate;
    int32_t blockSize;
    int32_t channelCount;
    int32_t streamOpens;
    bool streamOpen;
    int64_t inputSample;  // run-wide index of the next input sample
    double streamSeconds;
    int32_t nextEvent;
};

extern SimMixer g_mixer;

// Both run on the client's window thread, inside the exports.
void StartStreamThread(SimMixer* mixer);
void StopStreamThread(SimMixer* mixer);

// Replaces summary.txt in the output directory with the current record and
// its verdict. Any thread; from another than the stream thread only while that
// thread is in the callback, or gone, or not yet made.
void WriteSummary(SimMixer* mixer);

void SetMixerState(SimMixer* mixer, const char* state);
