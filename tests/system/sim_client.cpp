// A stand-in client for testing the simulated mixer on its own: loads the
// library by path, plays the client's side of the protocol with the program's
// tone, and can make one chosen mistake so that the simulator's checks and its
// verdict are seen to catch it. It plays until its standard input ends. The
// main thread drives the library; the callback runs on the simulator's thread,
// a reader of the standard input on one of its own.
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio_callback.h"
#include "audio/tone.h"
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
    FAULT_DOUBLE_GAIN,   // the tone scaled by the decimal gain in double, not by TONE_GAIN in float
    FAULT_NO_OUTPUT,     // returns without writing any output
    FAULT_ONE_ULP,       // every entry one float step above the correctly rounded sine: within the promise
    FAULT_TWO_ULPS,      // two steps above: beyond it
    FAULT_CDECL,         // the callback declared __cdecl, not __stdcall
    FAULT_OUTSIDE_PAIR,  // the tone also written into channel 2, outside the pair 0,1
    FAULT_HANG,          // the callback never returns from the tenth buffer
    FAULT_CRASH,         // the callback writes through a null pointer at the tenth buffer
    FAULT_EXIT_THREAD,   // the callback ends the mixer's thread at the tenth buffer
    FAULT_NO_RESTART,    // AUDIO_CMD_RESTART is never answered
    FAULT_NO_REGISTER,   // logs in and never registers
};

constexpr int32_t FAULTY_BUFFER = 10;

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
    {"one-ulp", FAULT_ONE_ULP},
    {"two-ulps", FAULT_TWO_ULPS},
    {"cdecl", FAULT_CDECL},
    {"outside-pair", FAULT_OUTSIDE_PAIR},
    {"hang", FAULT_HANG},
    {"crash", FAULT_CRASH},
    {"exit-thread", FAULT_EXIT_THREAD},
    {"no-restart", FAULT_NO_RESTART},
    {"no-register", FAULT_NO_REGISTER},
};

struct Client {
    ClientFault fault;
    ReferenceTone tone;
    int32_t position;
    std::atomic<int32_t> buffers;
    HANDLE restartRequested;  // auto-reset: the callback asks the main thread to start again
    HANDLE inputEnded;        // manual-reset: the standard input has ended
    void* nowhere;            // null, where the crash writes
};

Client g_client;

float BitsToFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The gain as the decimal number that TONE_GAIN stands for, in double (0.1
// where TONE_GAIN is the float nearest to it): six decimals tell the two apart.
double DecimalGain() {
    return std::round(static_cast<double>(TONE_GAIN) * 1e6) / 1e6;
}

// The program's sample from an entry so many float steps above the reference's.
float SampleSteppedUp(const Client* client, int32_t position, int32_t steps) {
    float entry = client->tone.table[position];
    for (int32_t i = 0; i < steps && entry != 0.0f; ++i) {
        entry = std::nextafter(entry, 2.0f);
    }
    return static_cast<float>(static_cast<double>(TONE_GAIN) * static_cast<double>(entry));
}

float ToneSample(Client* client, int32_t position) {
    switch (client->fault) {
    case FAULT_DOUBLE_GAIN:
        return static_cast<float>(DecimalGain() * static_cast<double>(client->tone.table[position]));
    case FAULT_ONE_ULP:
        return SampleSteppedUp(client, position, 1);
    case FAULT_TWO_ULPS:
        return SampleSteppedUp(client, position, 2);
    default:
        return BitsToFloat(ToneSampleBits(&client->tone, position));
    }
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
    if (client->fault == FAULT_OUTSIDE_PAIR && buffer->channelCount > 2) {
        std::memcpy(buffer->outputs[2], buffer->outputs[0], static_cast<size_t>(buffer->sampleCount) * sizeof(float));
    }
}

// The faults that end the call itself, at the tenth buffer.
void FailAtTheTenthBuffer(const Client* client) {
    if (client->buffers.load() != FAULTY_BUFFER) {
        return;
    }
    switch (client->fault) {
    case FAULT_HANG:
        Sleep(INFINITE);
        break;
    case FAULT_CRASH:
        *static_cast<volatile int32_t*>(client->nowhere) = 1;
        break;
    case FAULT_EXIT_THREAD:
        ExitThread(0);
    default:
        break;
    }
}

int32_t HandleCommand(Client* client, int32_t command, void* data) {
    switch (command) {
    case AUDIO_CMD_OPEN:
        BuildReferenceTone(&client->tone, PROGRAM_TONE_CYCLES, static_cast<const AudioInfo*>(data)->sampleRate);
        client->position = 0;
        break;
    case AUDIO_CMD_CLOSE:
        FreeReferenceTone(&client->tone);
        break;
    case AUDIO_CMD_RESTART:
        SetEvent(client->restartRequested);
        break;
    case AUDIO_CMD_INPUT:
        FailAtTheTenthBuffer(client);
        Render(client, static_cast<const AudioBuffer*>(data));
        ++client->buffers;
        break;
    default:
        break;
    }
    return 0;
}

int32_t WINAPI ClientCallback(void* user, int32_t command, void* data, int32_t /*reserved*/) {
    return HandleCommand(static_cast<Client*>(user), command, data);
}

// The same callback under the wrong convention: it leaves its arguments on the stack.
int32_t __cdecl CdeclClientCallback(void* user, int32_t command, void* data, int32_t /*reserved*/) {
    return HandleCommand(static_cast<Client*>(user), command, data);
}

template <typename Proc>
Proc Bind(HMODULE library, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

DWORD WINAPI ReadUntilInputEnds(void* parameter) {
    Client* client = static_cast<Client*>(parameter);
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
    }
    SetEvent(client->inputEnded);
    return 0;
}

// Plays until the standard input ends, starting the callback again whenever
// the mixer asks for it, unless the fault is never to answer.
void PlayUntilInputEnds(Client* client, OLXR_AudioCallbackStartProc start) {
    HANDLE events[2] = {client->inputEnded, client->restartRequested};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        if (client->fault != FAULT_NO_RESTART) {
            start();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(
            "usage: sim_client LIBRARY_PATH FAULT (none, or one of the mistakes it can make); "
            "plays until its standard input ends\n",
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
    g_client.restartRequested = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_client.inputEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, ReadUntilInputEnds, &g_client, 0, nullptr));
    char clientName[64] = "simulator self-test";
    if (login() < 0) {
        std::fputs("login refused\n", stderr);
        return 1;
    }
    if (g_client.fault == FAULT_NO_REGISTER) {
        WaitForSingleObject(g_client.inputEnded, INFINITE);
        logout();
        return 0;
    }
    const OLXR_AudioCallbackProc callback =
        g_client.fault == FAULT_CDECL
            ? reinterpret_cast<OLXR_AudioCallbackProc>(reinterpret_cast<void*>(&CdeclClientCallback))
            : ClientCallback;
    if (reg(AUDIO_MODE_INPUT_INSERT, callback, &g_client, clientName) != 0) {
        std::fputs("registration refused\n", stderr);
        return 1;
    }
    start();
    PlayUntilInputEnds(&g_client, start);
    logout();
    unregister();
    std::printf("buffers: %d\n", g_client.buffers.load());
    return 0;
}
