// The input-insert callback: opens and closes the tone with the stream, writes it
// into the selected strip and passes every other channel through. Runs on the
// library's audio thread, one command at a time.
#include "audio/audio_callback.h"

#include <atomic>
#include <cstring>

#include "app/app_state.h"
#include "audio/realtime.h"
#include "audio/tone.h"
#include "panel/strip_layout.h"

// clang's effect check cannot see into the C library's memmove and would take it
// for a call that may block; its builtin form it knows to be a plain copy.
#if defined(__GNUC__)
#define COPY_BYTES __builtin_memmove
#else
#define COPY_BYTES std::memmove
#endif

namespace {

constexpr int32_t NO_TONE_CHANNEL = -1;

// Sets the selection back to 0, but only the index just read, and only while
// the layout it was judged by is still installed: a click that landed since,
// maybe for a layout installed since, wins and takes effect with the next buffer.
void ResetSelection(AppState* app, int32_t selected, int32_t stripCount, const int32_t* firstChannels) REALTIME_SAFE {
    if (app->link.stripCount.load(std::memory_order_acquire) != stripCount ||
        app->link.stripFirstChannel.load(std::memory_order_acquire) != firstChannels) {
        return;
    }
    app->link.selectedStrip.compare_exchange_strong(selected, 0, std::memory_order_acq_rel, std::memory_order_acquire);
}

void OpenStream(AppState* app, const AudioInfo* info) {
    if (info == nullptr) {
        return;
    }
    BuildWaveTable(app, info->sampleRate);
}

void CloseStream(AppState* app) {
    FreeWaveTable(app);
}

void RequestRestart(AppState* app) {
    PostMessageA(app->window.hwnd, WM_COMMAND, CMD_START_AUDIO, 0);
}

// The window thread publishes a layout as stripCount 0, then the first-channel
// array, then the new count, each a release store; forgetting a layout stores
// count 0 alone. Reading the count first and the array second, both with
// acquire, gives an array at least as new as the one published with that count,
// never an older one or null. It can be a newer one: a read that stalls between
// the two loads can pair an old count with the array of a later, shorter layout.
// So the count is trusted only when the array it is paired with has at least
// that many entries; otherwise the buffer is treated as having no layout.
//
// The selection is read before both. A click stores it after reading the count
// it is valid for, so the count read here is never older than the layout of the
// click: read after the count, a stall could pair the count of an earlier,
// smaller layout with a click made since, and the reset would undo the click.
//
// Returns the first channel of the selected strip, or NO_TONE_CHANNEL.
int32_t FindToneChannel(AppState* app) REALTIME_SAFE {
    int32_t selected = app->link.selectedStrip.load(std::memory_order_acquire);
    const int32_t stripCount = app->link.stripCount.load(std::memory_order_acquire);
    const int32_t* firstChannels = app->link.stripFirstChannel.load(std::memory_order_acquire);
    if (stripCount <= 0 || FirstChannelArrayLength(firstChannels) < stripCount) {
        return NO_TONE_CHANNEL;
    }
    if (selected < 0 || selected >= stripCount) {
        ResetSelection(app, selected, stripCount, firstChannels);
        selected = 0;
    }
    return firstChannels[selected];
}

// memmove copies the bits: no float arithmetic that could quiet a signalling
// NaN, and correct when the library hands one buffer as input and output.
void CopyChannel(const float* input, float* output, int32_t sampleCount) REALTIME_SAFE {
    if (input != output) {
        COPY_BYTES(output, input, static_cast<size_t>(sampleCount) * sizeof(float));
    }
}

// Audio thread, every buffer: no allocation, no lock, no wait and no system
// call; only the layout lookup, the tone and plain copies.
void ProcessInputBuffer(AppState* app, const AudioBuffer* buffer) REALTIME_SAFE {
    if (buffer == nullptr || buffer->sampleCount < 0 || buffer->channelCount < 0) {
        return;
    }
    const int32_t sampleCount = buffer->sampleCount;
    const int32_t channelCount = buffer->channelCount < AUDIO_MAX_CHANNELS ? buffer->channelCount : AUDIO_MAX_CHANNELS;
    // A buffer too narrow for the selected strip's pair still has every output
    // to fill: it passes through whole, the tone's position waits, and the
    // selection stays for the next buffer that has room for the pair.
    const int32_t selectedChannel = FindToneChannel(app);
    const bool pairFits = selectedChannel != NO_TONE_CHANNEL && selectedChannel + 2 <= channelCount;
    const int32_t toneChannel = pairFits ? selectedChannel : NO_TONE_CHANNEL;
    if (pairFits) {
        RenderTone(app, buffer->outputs[toneChannel], buffer->outputs[toneChannel + 1], sampleCount);
    }
    for (int32_t channel = 0; channel < channelCount; ++channel) {
        if (toneChannel == NO_TONE_CHANNEL || channel < toneChannel || channel > toneChannel + 1) {
            CopyChannel(buffer->inputs[channel], buffer->outputs[channel], sampleCount);
        }
    }
}

}  // namespace

int32_t WINAPI AudioCallback(void* user, int32_t command, void* data, int32_t /*reserved*/) {
    AppState* app = static_cast<AppState*>(user);
    if (app == nullptr) {
        return 0;
    }
    switch (command) {
    case AUDIO_CMD_OPEN:
        OpenStream(app, static_cast<const AudioInfo*>(data));
        break;
    case AUDIO_CMD_CLOSE:
        CloseStream(app);
        break;
    case AUDIO_CMD_RESTART:
        RequestRestart(app);
        break;
    case AUDIO_CMD_INPUT:
        ProcessInputBuffer(app, static_cast<const AudioBuffer*>(data));
        break;
    default:
        break;
    }
    return 0;
}
