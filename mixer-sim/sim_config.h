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

// What the simulator holds the pair that the client writes to (MIXER_SIM_EXPECT).
enum SimExpectKind {
    SIM_EXPECT_PROGRAM,  // the program's own tone, from audio/tone.h, to the bit (or one ulp of its table)
    SIM_EXPECT_TONE,     // a sine of a given frequency and peak level, within the stated tolerances
    SIM_EXPECT_ANY,      // any signal: only the channels that pass through are checked
};

struct SimExpectation {
    SimExpectKind kind;
    double frequencyHz;  // program and tone
    double levelDb;      // the peak in dB of full scale (1.0); program and tone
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
    SimExpectation expect;
    int32_t watchdogPeriods;  // a callback that takes longer than this many buffer periods has hung
    int32_t startWaitMs;      // the longest wait for OLXR_AudioCallbackStart after a restart or the mixer's return
    int32_t eventCount;
    SimEvent events[SIM_MAX_EVENTS];
    char configError[SIM_PATH_SIZE];  // a setting that could not be read; empty when all were
};

// The type the simulator reports unless MIXER_SIM_TYPE says otherwise.
constexpr int32_t SIM_DEFAULT_MIXER_TYPE = 2;

// Channels of the input stage of a mixer type, as its strip layout ends
// (panel/strip_layout.h); a type without a layout gets the default type's.
int32_t DefaultChannelCount(int32_t mixerType);

// The program's tone as an expectation: TONE_FREQUENCY_HZ at TONE_GAIN.
SimExpectation ProgramExpectation();

// Reads "program", "any" or "tone:FREQUENCY_HZ:LEVEL_DB" (a frequency above 0,
// a level in dB of full scale); returns 0, or -1 and leaves expect unchanged.
int32_t ParseExpectation(const char* text, SimExpectation* expect);

// Fills config from the MIXER_SIM_* variables; outputs go next to the library
// (libraryDirectory) unless MIXER_SIM_OUTPUT_DIR says otherwise.
void ReadSimConfig(SimConfig* config, const char* libraryDirectory);

// Parses a timeline such as "stop@2/3000 restart@4 reopen@5:44100 block@6:256";
// returns 0, or -1 with the offending word in config->configError.
int32_t ParseTimeline(SimConfig* config, const char* timeline);
