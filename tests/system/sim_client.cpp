// A stand-in client for testing the simulated mixer on its own: loads the
// library by path, plays the client's side of the protocol, and can make one
// chosen mistake so that the simulator's checks are seen to catch it. The main
// thread drives the library; the callback runs on the simulator's thread.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "audio/audio_callback.h"
#include "host/remote_api.h"
#include "sim_signal.h"

namespace {

enum ClientFault {
    FAULT_NONE,
    FAULT_WRONG_PAIR,    // the tone on channels 2,3 instead of 0,1
    FAULT_ONE_CHANNEL,   // the tone on channel 0 only, channel 1 copied
    FAULT_FLOAT_COPY,    // copies through float arithmetic: -0 and signalling NaNs change
    FAULT_PHASE_RESET,   // the tone restarts at position 0 with every buffer
    FAULT_SKIP_CHANNEL,  // the last channel is not copied
    FAULT_DOUBLE_GAIN,   // the tone scaled by 0.1 in double, not by 0.1f
    FAULT_NO_OUTPUT,     // returns without writing any output
};

constexpr int32_t NO_PAIR = -1;

struct FaultName {
    const char* name;
    ClientFault fault;
};

constexpr FaultName FAULT_NAMES[] = {
    {"none", FAULT_NONE},
    {"wrong-pair", FAULT_WRONG_PAIR},
    {"one-channel", FAULT_ONE_CHANNEL},
    {"float-copy", FAULT_FLOAT_COPY},
    {"phase-reset", FAULT_PHASE_RESET},
    {"skip-channel", FAULT_SKIP_CHANNEL},
    {"double-gain", FAULT_DOUBLE_GAIN},
    {"no-output", FAULT_NO_OUTPUT},
};

struct Client {
    ClientFault fault;
    ReferenceTone tone;
    int32_t position;
    std::atomic<int32_t> buffers;
    std::atomic<int32_t> restartRequests;
};

Client g_client;

float BitsToFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float ToneSample(Client* client, int32_t position) {
    if (client->fault == FAULT_DOUBLE_GAIN) {
        return static_cast<float>(0.1 * static_cast<double>(client->tone.table[position]));
    }
    return BitsToFloat(ToneSampleBits(&client->tone, position));
}

void CopyChannel(const Client* client, const float* input, float* output, int32_t count) {
    if (client->fault == FAULT_FLOAT_COPY) {
        volatile float zero = 0.0f;
        for (int32_t k = 0; k < count; ++k) {
            output[k] = input[k] + zero;
        }
        return;
    }
    std::memcpy(output, input, static_cast<size_t>(count) * sizeof(float));
}

// Copies every channel but the pair's; all of them for NO_PAIR.
void CopyOthers(const Client* client, const AudioBuffer* buffer, int32_t pair) {
    const int32_t copied = client->fault == FAULT_SKIP_CHANNEL ? buffer->channelCount - 1 : buffer->channelCount;
    for (int32_t c = 0; c < copied; ++c) {
        if (pair == NO_PAIR || (c != pair && c != pair + 1)) {
            CopyChannel(client, buffer->inputs[c], buffer->outputs[c], buffer->sampleCount);
        }
    }
}

void Render(Client* client, const AudioBuffer* buffer) {
    if (client->fault == FAULT_NO_OUTPUT) {
        return;
    }
    const int32_t pair = client->fault == FAULT_WRONG_PAIR ? 2 : 0;
    if (pair + 2 > buffer->channelCount) {
        CopyOthers(client, buffer, NO_PAIR);
        return;
    }
    if (client->fault == FAULT_PHASE_RESET) {
        client->position = 0;
    }
    for (int32_t k = 0; k < buffer->sampleCount; ++k) {
        const float sample = client->tone.table != nullptr ? ToneSample(client, client->position) : 0.0f;
        buffer->outputs[pair][k] = sample;
        buffer->outputs[pair + 1][k] = client->fault == FAULT_ONE_CHANNEL ? buffer->inputs[pair + 1][k] : sample;
        if (client->tone.table != nullptr) {
            client->position = (client->position + 1) % client->tone.length;
        }
    }
    CopyOthers(client, buffer, pair);
}

int32_t WINAPI ClientCallback(void* user, int32_t command, void* data, int32_t /*reserved*/) {
    Client* client = static_cast<Client*>(user);
    switch (command) {
    case AUDIO_CMD_OPEN:
        BuildReferenceTone(&client->tone, static_cast<const AudioInfo*>(data)->sampleRate);
        client->position = 0;
        break;
    case AUDIO_CMD_CLOSE:
        FreeReferenceTone(&client->tone);
        break;
    case AUDIO_CMD_RESTART:
        ++client->restartRequests;
        break;
    case AUDIO_CMD_INPUT:
        Render(client, static_cast<const AudioBuffer*>(data));
        ++client->buffers;
        break;
    default:
        break;
    }
    return 0;
}

template <typename Proc>
Proc Bind(HMODULE library, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Plays until the stream has delivered its last buffer and stayed quiet for a
// while, starting the callback again whenever the mixer asks for it.
void PlayUntilQuiet(Client* client, OLXR_AudioCallbackStartProc start) {
    int32_t restartsAnswered = 0;
    int32_t lastCount = -1;
    for (int32_t quietTicks = 0; quietTicks < 10; Sleep(50)) {
        if (client->restartRequests.load() > restartsAnswered) {
            ++restartsAnswered;
            start();
        }
        const int32_t count = client->buffers.load();
        quietTicks = count == lastCount && count > 0 ? quietTicks + 1 : 0;
        lastCount = count;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(
            "usage: sim_client LIBRARY_PATH none|wrong-pair|one-channel|float-copy|phase-reset|"
            "skip-channel|double-gain|no-output\n",
            stderr);
        return 2;
    }
    g_client.fault = static_cast<ClientFault>(-1);
    for (const FaultName& name : FAULT_NAMES) {
        if (std::strcmp(argv[2], name.name) == 0) {
            g_client.fault = name.fault;
        }
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr || g_client.fault == static_cast<ClientFault>(-1)) {
        std::fprintf(stderr, "cannot load %s or unknown fault %s\n", argv[1], argv[2]);
        return 2;
    }
    const auto login = Bind<OLXR_LoginProc>(library, "OLXR_Login");
    const auto logout = Bind<OLXR_LogoutProc>(library, "OLXR_Logout");
    const auto reg = Bind<OLXR_AudioCallbackRegisterProc>(library, "OLXR_AudioCallbackRegister");
    const auto start = Bind<OLXR_AudioCallbackStartProc>(library, "OLXR_AudioCallbackStart");
    const auto unregister = Bind<OLXR_AudioCallbackUnregisterProc>(library, "OLXR_AudioCallbackUnregister");
    char clientName[64] = "simulator self-test";
    if (login() < 0 || reg(AUDIO_MODE_INPUT_INSERT, ClientCallback, &g_client, clientName) != 0) {
        std::fputs("login or registration refused\n", stderr);
        return 1;
    }
    start();
    PlayUntilQuiet(&g_client, start);
    logout();
    unregister();
    std::printf("buffers: %d\n", g_client.buffers.load());
    return 0;
}
