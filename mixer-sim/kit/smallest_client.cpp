// smallest_client.cpp: the smallest complete client of the Ondalux
// mixer's remote API. It finds the mixer through the registry, logs in
// and plays a 440 Hz sine at -12 dBFS into the second input strip
// (P.IN2: channels 2 and 3, counted from 0), while every other channel
// passes through. It follows the mixer when it stops and comes back, and
// ends when Enter is pressed or its input ends. Build it as a 32-bit
// program, for example with
//   i686-w64-mingw32-g++ -O2 -static smallest_client.cpp -o client.exe
// or, in Visual Studio's x86 Native Tools Command Prompt, with
//   cl /O2 /EHsc smallest_client.cpp advapi32.lib
// (not tried: no Microsoft compiler ran where this client was made)
// The main thread makes every call into the library; the callback runs
// on the mixer's audio thread; a third thread waits for Enter.
#include <windows.h>

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// The records the mixer hands to the callback, in their 32-bit layout.
struct AudioInfo {
    int32_t sampleRate;  // offset 0
};

struct AudioBuffer {
    int32_t reserved0;         // offset 0: not to be read
    int32_t sampleCount;       // offset 4: samples in each buffer
    int32_t channelCount;      // offset 8: channels in this call
    int32_t reserved12;        // offset 12: not to be read
    const float* inputs[128];  // offset 16: read only
    float* outputs[128];       // offset 528: each one must be written
};

static_assert(sizeof(void*) == 4,
              "the library is 32-bit: so is its client");
static_assert(offsetof(AudioBuffer, outputs) == 528, "the 32-bit layout");

typedef int32_t(WINAPI* AudioCallbackProc)(void* user, int32_t command,
                                           void* data, int32_t reserved);
typedef int32_t(WINAPI* PlainProc)(void);
typedef int32_t(WINAPI* RegisterProc)(int32_t mode,
                                      AudioCallbackProc callback,
                                      void* user, char* clientName);

const int32_t AUDIO_MODE_INPUT_INSERT = 1;
const int32_t AUDIO_CMD_OPEN = 1;
const int32_t AUDIO_CMD_RESTART = 3;
const int32_t AUDIO_CMD_INPUT = 10;
const int32_t MAX_CHANNELS = 128;

const char UNINSTALL_KEY[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "Harlune:Ondalux {5E2C08B9-4471-2093}";

const double TONE_HZ = 440.0;
const double TONE_DBFS = -12.0;   // the peak, of full scale 1.0
const int32_t FIRST_CHANNEL = 2;  // P.IN2 in every mixer type
const DWORD POLL_MS = 500;

// The callback's own state, touched on the mixer's audio thread only.
struct Tone {
    double amplitude;
    double cyclesPerSample;
    double phase;  // in cycles, from 0 to 1
};

HANDLE g_restartAsked;  // set by the callback, answered by main
HANDLE g_stopAsked;     // set when Enter is pressed or the input ends

// One buffer: the tone into the strip's two channels, the same samples in
// both, and every other channel copied with memmove, which keeps each
// sample's bits (a float assignment through the x87 would quiet a
// signalling NaN) and stays right if an output is its own input. No
// allocation, no lock, no wait.
void PlayBuffer(Tone* tone, AudioBuffer* buffer) {
    const int32_t count = buffer->sampleCount;
    int32_t channels = buffer->channelCount;
    channels = channels < MAX_CHANNELS ? channels : MAX_CHANNELS;
    if (count <= 0) {
        return;
    }
    const bool fits = FIRST_CHANNEL + 2 <= channels;
    for (int32_t c = 0; c < channels; ++c) {
        if (!fits || (c != FIRST_CHANNEL && c != FIRST_CHANNEL + 1)) {
            memmove(buffer->outputs[c], buffer->inputs[c],
                    count * sizeof(float));
        }
    }
    if (!fits) {
        return;  // the tone's position waits for a buffer it fits in
    }
    float* left = buffer->outputs[FIRST_CHANNEL];
    float* right = buffer->outputs[FIRST_CHANNEL + 1];
    for (int32_t k = 0; k < count; ++k) {
        const double angle = 6.283185307179586 * tone->phase;
        const float sample = (float)(tone->amplitude * sin(angle));
        left[k] = sample;
        right[k] = sample;
        tone->phase += tone->cyclesPerSample;
        if (tone->phase >= 1.0) {
            tone->phase -= 1.0;
        }
    }
}

// Called by the library on its audio thread, one command at a time.
int32_t WINAPI Callback(void* user, int32_t command, void* data,
                        int32_t /*reserved*/) {
    Tone* tone = (Tone*)user;
    if (command == AUDIO_CMD_OPEN) {
        const int32_t rate = ((AudioInfo*)data)->sampleRate;
        tone->cyclesPerSample = rate > 0 ? TONE_HZ / rate : 0.0;
        tone->phase = 0.0;
    } else if (command == AUDIO_CMD_RESTART) {
        SetEvent(g_restartAsked);  // main answers: no library call here
    } else if (command == AUDIO_CMD_INPUT) {
        PlayBuffer(tone, (AudioBuffer*)data);
    }
    return 0;
}

// The mixer's folder: its uninstaller's, from the uninstall entry in the
// 32-bit registry view, where a 32-bit installer writes, or else in the
// 64-bit view. The value may be in quotes and followed by options.
bool FindMixerFolder(char* folder, DWORD size) {
    const REGSAM views[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
    for (REGSAM view : views) {
        HKEY entry;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, 0,
                          KEY_READ | view, &entry) != ERROR_SUCCESS) {
            continue;
        }
        DWORD type = 0;
        DWORD bytes = size - 1;
        const LONG read = RegQueryValueExA(entry, "UninstallString", NULL,
                                           &type, (BYTE*)folder, &bytes);
        RegCloseKey(entry);
        if (read != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        folder[bytes] = '\0';
        char* path = folder;
        if (*path == '"') {
            ++path;
            char* closing = strchr(path, '"');
            if (closing != NULL) {
                *closing = '\0';
            }
        }
        char* lastSlash = strrchr(path, '\\');
        if (lastSlash == NULL) {
            continue;
        }
        *lastSlash = '\0';
        memmove(folder, path, strlen(path) + 1);
        return true;
    }
    return false;
}

// By full path, and so that the DLLs it imports come from its own folder,
// never from beside this program.
HMODULE LoadMixerLibrary(const char* folder) {
    char path[MAX_PATH + 32];
    snprintf(path, sizeof path, "%s\\OndaluxRemote.dll", folder);
    HMODULE library = LoadLibraryExA(
        path, NULL,
        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == NULL && GetLastError() == ERROR_INVALID_PARAMETER) {
        // Windows 7 without update KB2533623 lacks those two flags.
        library =
            LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return library;
}

template <typename Proc>
Proc Bind(HMODULE library, const char* name) {
    return (Proc)(void*)GetProcAddress(library, name);
}

DWORD WINAPI WaitForEnter(void*) {
    char line[64];
    fgets(line, sizeof line, stdin);
    SetEvent(g_stopAsked);
    return 0;
}

// Until Enter: each restart request is answered with a start, and every
// 500 ms the mixer is polled. A negative answer means that it has gone;
// the first answer of 0 or more after that, that it is back, and then it
// waits for a start as well.
void FollowMixer(PlainProc isParametersDirty, PlainProc start) {
    HANDLE events[2] = {g_stopAsked, g_restartAsked};
    bool away = false;
    for (;;) {
        const DWORD woken =
            WaitForMultipleObjects(2, events, FALSE, POLL_MS);
        if (woken == WAIT_OBJECT_0) {
            return;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            start();
            continue;
        }
        const bool running = isParametersDirty() >= 0;
        if (running && away) {
            start();
        }
        away = !running;
    }
}

int main() {
    char folder[MAX_PATH];
    if (!FindMixerFolder(folder, sizeof folder)) {
        puts("Ondalux is not installed");
        return 1;
    }
    HMODULE library = LoadMixerLibrary(folder);
    PlainProc login = Bind<PlainProc>(library, "OLXR_Login");
    PlainProc logout = Bind<PlainProc>(library, "OLXR_Logout");
    PlainProc isParametersDirty =
        Bind<PlainProc>(library, "OLXR_IsParametersDirty");
    RegisterProc registerCallback =
        Bind<RegisterProc>(library, "OLXR_AudioCallbackRegister");
    PlainProc start = Bind<PlainProc>(library, "OLXR_AudioCallbackStart");
    PlainProc unregisterCallback =
        Bind<PlainProc>(library, "OLXR_AudioCallbackUnregister");
    if (library == NULL || !login || !logout || !isParametersDirty ||
        !registerCallback || !start || !unregisterCallback) {
        printf("%s\\OndaluxRemote.dll cannot be used\n", folder);
        return 1;
    }
    if (login() < 0) {
        puts("the mixer refused the login");
        return 1;
    }
    static Tone tone = {pow(10.0, TONE_DBFS / 20.0), 0.0, 0.0};
    char clientName[64] = "Smallest client";
    g_restartAsked = CreateEventA(NULL, FALSE, FALSE, NULL);
    g_stopAsked = CreateEventA(NULL, TRUE, FALSE, NULL);
    const int32_t registered = registerCallback(
        AUDIO_MODE_INPUT_INSERT, Callback, &tone, clientName);
    if (registered == 1 || registered < 0) {
        printf("the input insert is not free: %.64s\n",
               registered == 1 ? clientName : "registration refused");
        logout();
        return 1;
    }
    start();
    puts("Playing 440 Hz at -12 dBFS into P.IN2. Press Enter to stop.");
    CloseHandle(CreateThread(NULL, 0, WaitForEnter, NULL, 0, NULL));
    FollowMixer(isParametersDirty, start);
    unregisterCallback();
    logout();
    return 0;
}
