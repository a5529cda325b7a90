// The input-insert callback and the records the library hands it. Runs on the
// library's audio thread, one command at a time.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

constexpr int32_t AUDIO_MODE_INPUT_INSERT = 1;

constexpr int32_t AUDIO_CMD_OPEN = 1;
constexpr int32_t AUDIO_CMD_CLOSE = 2;
constexpr int32_t AUDIO_CMD_RESTART = 3;
constexpr int32_t AUDIO_CMD_INPUT = 10;

constexpr int32_t AUDIO_MAX_CHANNELS = 128;

// Wire records defined by the library: the layout is fixed, pointers 4 bytes on i686.
struct AudioInfo {
    int32_t sampleRate;
};

struct AudioBuffer {
    int32_t unused0;
    int32_t sampleCount;
    int32_t channelCount;
    int32_t unused12;
    const float* inputs[AUDIO_MAX_CHANNELS];
    float* outputs[AUDIO_MAX_CHANNELS];
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(AudioInfo, sampleRate) == 0, "AudioInfo wire layout");
static_assert(offsetof(AudioBuffer, sampleCount) == 4, "AudioBuffer wire layout");
static_assert(offsetof(AudioBuffer, channelCount) == 8, "AudioBuffer wire layout");
static_assert(offsetof(AudioBuffer, inputs) == 16, "AudioBuffer wire layout");
static_assert(offsetof(AudioBuffer, outputs) == 528, "AudioBuffer wire layout");
#endif

// user is the AppState given at registration. Always returns 0.
int32_t WINAPI AudioCallback(void* user, int32_t command, void* data, int32_t reserved);
