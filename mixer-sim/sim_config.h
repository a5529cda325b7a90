// The simulated mixer's settings, read once from the environment when the
// library is loaded. Loader thread; read-only afterwards on every thread.
#pragma once

#include <cstdint>

constexpr int32_t SIM_MAX_EVENTS = 512;  // a long soak has a fault every few seconds
constexpr int32_t SIM_PATH_SIZE = 512;

enum SimEventKind {
    SIM_EVENT_STOP,      // the mixer stops for holdMs of wall time, then comes back
    SIM_EVENT_RESTART,   // AUDIO_CMD_RESTART on the open stream
    SIM_EVENT_REOPEN,    // close, restart request, then a new stream at value Hz
    SIM_EVENT_BLOCK,     // later buffers carry value samples per channel
    SIM_EVENT_CHANNELS,  // later buffers carry value channels
};

// One entry of the timeline; due at the first buffer boundary at or after
// atSeconds of stream time (the samples delivered, not the wall clock).
struct SimEvent {
    SimEventKind kind;
    double atSeconds;
    int32_t value;
    int32_t holdMs;
};

enum SimWavChannels {
    SIM_WAV_TONE,  // two channels: whichever pair carried the tone, per buffer
    SIM_WAV_ALL,   // every output channel of the first stream's width
    SIM_WAV_PAIR,  // two fixed channels, firstWavChannel and the next one
};

struct SimConfig {
    int32_t mixerType;
    int32_t sampleRate;
    int32_t blockSize;
    int32_t channelCount;
    double durationSeconds;
    double speed;  // 1 is real time; 0 streams as fast as the client takes it
    int32_t loginResult;
    int32_t dirtyAtLoad;
    int32_t buffersBeforeOpen;
    int32_t seamLimit;                // moves of the tone to record in seams.txt; 0 records none
    char insertOwner[SIM_PATH_SIZE];  // empty: the insert is free; 64 or more characters fill the whole name buffer
    SimWavChannels wavChannels;
    int32_t firstWavChannel;
    char outputDirectory[SIM_PATH_SIZE];
    int32_t eventCount;
    SimEvent events[SIM_MAX_EVENTS];
    char configError[SIM_PATH_SIZE];  // a setting that could not be read; empty when all were
};

// Channels of the input stage of each known mixer type: two per hardware input
// strip, eight per virtual one.
int32_t DefaultChannelCount(int32_t mixerType);

// Fills config from the MIXER_SIM_* variables; outputs go next to the library
// (libraryDirectory) unless MIXER_SIM_OUTPUT_DIR says otherwise.
void ReadSimConfig(SimConfig* config, const char* libraryDirectory);

// Parses a timeline such as "stop@2/3000 restart@4 reopen@5:44100 block@6:256";
// returns 0, or -1 with the offending word in config->configError.
int32_t ParseTimeline(SimConfig* config, const char* timeline);
