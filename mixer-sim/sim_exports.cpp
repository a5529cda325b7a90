// The 26 exports of the simulated remote-control library and its entry point.
// The exports run on the client's thread (its window thread); DllMain on the
// loader's.
#include <windows.h>

#include <cstring>
#include <type_traits>

#include "sim_mixer.h"

// Answers the remote-control library's exports from this one mixer record. DllMain has LoadMixer
// fill it from the settings before a client can call an export, and UnloadMixer writes the final
// summary and closes the files. A client logs in, registers a callback, starts the stream, and at
// the end unregisters and logs out; calls made outside a live session are mostly refused. The
// exports change the session flags under the mixer's lock and write their log lines outside it.
// The parameter and device exports give fixed answers.
SimMixer g_mixer;

namespace {

// Clients test the sign: a negative result is a failure. The 1 is used only by registration, to
// say that the insert belongs to another client whose name is now in the buffer.
constexpr int32_t SIM_RESULT_OK = 0;
constexpr int32_t SIM_RESULT_FAILED = -1;
constexpr int32_t SIM_RESULT_IN_USE = 1;
constexpr int32_t SIM_CLIENT_NAME_SIZE = 64;
constexpr int32_t SIM_VERSION = 0x01000000;

// Nothing answers but the session of a logged-in client with the mixer running.
bool Reachable(SimMixer* mixer) {
    // Both flags are read under one hold of the lock, so they belong to the same moment. The lock
    // is released before the caller acts, so the answer describes the moment of the check only.
    EnterCriticalSection(&mixer->lock);
    const bool reachable = mixer->loggedIn && mixer->running;
    LeaveCriticalSection(&mixer->lock);
    return reachable;
}

// Hands the result back, so that an export can log and return it in one statement.
int32_t Logged(const char* name, int32_t result) {
    LogCall(&g_mixer.log, "%s -> %d", name, result);
    return result;
}

// Before the first stream, nothing else writes the record: a client that
// never gets as far still leaves one.
void WriteSummaryBeforeStream(SimMixer* mixer) {
    EnterCriticalSection(&mixer->lock);
    // Only the pointer is read under the lock; the summary is written after its release. Once a
    // stream thread exists, this function writes nothing.
    const bool streaming = mixer->thread != nullptr;
    LeaveCriticalSection(&mixer->lock);
    if (!streaming) {
        WriteSummary(mixer);
    }
}

// Writes the configured owner into the client's name buffer as the library
// would: zero-terminated when it fits, all 64 bytes and no terminator when not.
void WriteOwnerName(char* clientName, const char* owner) {
    const size_t length = std::strlen(owner);
    // A name of 63 characters still fits with its terminator; one of 64 fills the buffer and
    // leaves none. A client must therefore bound its reading, as a %.64s format does.
    if (length >= static_cast<size_t>(SIM_CLIENT_NAME_SIZE)) {
        std::memcpy(clientName, owner, SIM_CLIENT_NAME_SIZE);
        return;
    }
    std::memcpy(clientName, owner, length + 1);
}

void LibraryDirectoryOf(HINSTANCE module, char* directory) {
    char path[SIM_PATH_SIZE];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // GetModuleFileNameA returns the buffer size when the path was cut, here 512, and the
    // terminator then goes into the last byte, 511.
    path[length < sizeof path ? length : sizeof path - 1] = '\0';
    char* lastSlash = std::strrchr(path, '\\');
    // Cutting at the last backslash drops the library's file name; a path without one is kept
    // whole.
    if (lastSlash != nullptr) {
        *lastSlash = '\0';
    }
    std::snprintf(directory, SIM_PATH_SIZE, "%s", path);
}

void LoadMixer(HINSTANCE module) {
    SimMixer* mixer = &g_mixer;
    // The order below matters. The directory is the default place for outputs, so it comes before
    // the settings; the settings come before the listener, the stream values and the output paths,
    // which are taken from them.
    LibraryDirectoryOf(module, mixer->libraryDirectory);
    ReadSimConfig(&mixer->config, mixer->libraryDirectory);
    InitializeCriticalSection(&mixer->lock);
    InitializeCriticalSection(&mixer->summaryLock);
    InitCallWatch(mixer);
    InitListener(&mixer->listener, &mixer->config.expect, mixer->config.mixerType);
    // The simulated mixer is up from the moment of loading, so a client needs no OLXR_RunOndalux
    // before it logs in.
    mixer->running = true;
    mixer->dirty = mixer->config.dirtyAtLoad;
    mixer->state = "loaded";
    mixer->sampleRate = mixer->config.sampleRate;
    mixer->blockSize = mixer->config.blockSize;
    mixer->channelCount = mixer->config.channelCount;
    // This event resets itself, so one start releases one wait. The quit event below is reset by
    // hand and stays set once signalled, so a later wait on it also returns at once.
    mixer->startEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    mixer->quitEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The 32 extra bytes hold the file name: a directory of 511 characters plus \calls.log still
    // fits.
    char path[SIM_PATH_SIZE + 32];
    std::snprintf(path, sizeof path, "%s\\calls.log", mixer->config.outputDirectory);
    OpenCallLog(&mixer->log, path);
    std::snprintf(path, sizeof path, "%s\\seams.txt", mixer->config.outputDirectory);
    OpenSeamRecorder(&mixer->seams, path, mixer->config.seamLimit);
    // The last two texts are both empty when the settings were read without complaint, so
    // config-error= appears only with a reason behind it.
    LogCall(&mixer->log, "loaded type=%d rate=%d block=%d channels=%d%s%s", mixer->config.mixerType, mixer->sampleRate,
            mixer->blockSize, mixer->channelCount, mixer->config.configError[0] != '\0' ? " config-error=" : "",
            mixer->config.configError);
}

// At process end the stream thread, if the client never unregistered, is gone
// already, unless it is the thread that ended the process; the record is
// written as it was left.
void UnloadMixer() {
    SimMixer* mixer = &g_mixer;
    NoteProcessEnd(mixer);
    // After an unregister the state set there is kept. Otherwise the thread pointer tells a client
    // that ended in mid-stream from one that never started a stream.
    if (!mixer->unregistered) {
        mixer->state = mixer->thread != nullptr ? "process-ended-while-streaming" : "process-ended";
    }
    // Comes after the state is settled, so that the summary carries the final one.
    WriteSummary(mixer);
    EndCallWatch(mixer);
    CloseWavFile(&mixer->wav);
    CloseSeamRecorder(&mixer->seams);
    // A thread that ended while holding the log's lock never gives it back. The lock is therefore
    // only tried: if it is taken, the last line and the close are left out rather than waited for.
    if (TryEnterCriticalSection(&mixer->log.lock)) {
        LeaveCriticalSection(&mixer->log.lock);
        LogCall(&mixer->log, "unloaded");
        CloseCallLog(&mixer->log);
    }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Turns off the notifications for threads that begin and end, which leaves the two
        // process-wide reasons handled below.
        DisableThreadLibraryCalls(module);
        LoadMixer(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        UnloadMixer();
    }
    // A setting that could not be read does not fail the load; it shows in the log's first line
    // instead.
    return TRUE;
}

int32_t WINAPI OLXR_Login(void) {
    // The answer comes from the settings, so a refused login can be rehearsed with a negative
    // value.
    const int32_t result = g_mixer.config.loginResult;
    EnterCriticalSection(&g_mixer.lock);
    // Any result of 0 or more opens the session, so 1 counts as logged in too. A refused login
    // also ends a session that was open before.
    g_mixer.loggedIn = result >= 0;
    // This flag and the next only ever turn on here, so a later login with another outcome does
    // not wipe out what happened earlier.
    g_mixer.everLoggedIn = g_mixer.everLoggedIn || result >= 0;
    g_mixer.loginRefused = g_mixer.loginRefused || result < 0;
    LeaveCriticalSection(&g_mixer.lock);
    Logged("OLXR_Login", result);
    WriteSummaryBeforeStream(&g_mixer);
    return result;
}

int32_t WINAPI OLXR_Logout(void) {
    EnterCriticalSection(&g_mixer.lock);
    // The old value decides the answer: a second logout in a row returns -1. Only the login flag
    // changes; a registration and its stream thread are left as they are.
    const bool wasLoggedIn = g_mixer.loggedIn;
    g_mixer.loggedIn = false;
    LeaveCriticalSection(&g_mixer.lock);
    return Logged("OLXR_Logout", wasLoggedIn ? SIM_RESULT_OK : SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_RunOndalux(void) {
    // Starts nothing and needs no login: it succeeds whatever the session's state.
    return Logged("OLXR_RunOndalux", SIM_RESULT_OK);
}

int32_t WINAPI OLXR_GetOndaluxType(int32_t* type) {
    // The null test comes first and needs no lock. Both refusals give the same -1 and write
    // nothing through the pointer.
    if (type == nullptr || !Reachable(&g_mixer)) {
        return Logged("OLXR_GetOndaluxType", SIM_RESULT_FAILED);
    }
    *type = g_mixer.config.mixerType;
    // Logged with its value, which the plain name-and-result line would not show.
    LogCall(&g_mixer.log, "OLXR_GetOndaluxType type=%d -> 0", *type);
    return SIM_RESULT_OK;
}

int32_t WINAPI OLXR_GetOndaluxVersion(int32_t* version) {
    if (version == nullptr || !Reachable(&g_mixer)) {
        return Logged("OLXR_GetOndaluxVersion", SIM_RESULT_FAILED);
    }
    *version = SIM_VERSION;
    return Logged("OLXR_GetOndaluxVersion", SIM_RESULT_OK);
}

int32_t WINAPI OLXR_IsParametersDirty(void) {
    EnterCriticalSection(&g_mixer.lock);
    int32_t result = SIM_RESULT_FAILED;
    // Reading the flag clears it, under the same hold of the lock, so a change is reported once.
    // With dirtyAtLoad at 1 the first poll in a session returns 1 and the next 0, unless the flag
    // was set again. Without a session the answer is -1 and the flag is kept; a polling client
    // takes that negative answer as the mixer having gone.
    if (g_mixer.loggedIn && g_mixer.running) {
        result = g_mixer.dirty;
        g_mixer.dirty = 0;
    }
    LeaveCriticalSection(&g_mixer.lock);
    return Logged("OLXR_IsParametersDirty", result);
}

// The parameter, level, MIDI and device functions: this mixer has no
// parameters, meters, MIDI or devices to speak of, and says so.
int32_t WINAPI OLXR_GetParameterFloat(const char* /*name*/, float* /*value*/) {
    // The output argument is not written, here and in the getters below, so a caller has to check
    // the result before using its variable.
    return Logged("OLXR_GetParameterFloat", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_GetParameterStringA(const char* /*name*/, char* /*text*/, int32_t /*textSize*/) {
    return Logged("OLXR_GetParameterStringA", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_GetParameterStringW(const char* /*name*/, WCHAR* /*text*/, int32_t /*textSize*/) {
    return Logged("OLXR_GetParameterStringW", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_GetLevel(int32_t /*levelType*/, int32_t /*channel*/, float* /*level*/) {
    return Logged("OLXR_GetLevel", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_GetMidiMessage(unsigned char* /*message*/, int32_t /*messageSize*/) {
    // Answers 0 where its neighbours answer -1, and leaves the message buffer untouched.
    return Logged("OLXR_GetMidiMessage", SIM_RESULT_OK);
}

int32_t WINAPI OLXR_SetParameterFloat(const char* /*name*/, float /*value*/) {
    return Logged("OLXR_SetParameterFloat", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_SetParameters(const char* /*script*/) {
    return Logged("OLXR_SetParameters", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_SetParametersW(const WCHAR* /*script*/) {
    return Logged("OLXR_SetParametersW", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_SetParameterStringA(const char* /*name*/, const char* /*text*/) {
    return Logged("OLXR_SetParameterStringA", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_SetParameterStringW(const char* /*name*/, const WCHAR* /*text*/) {
    return Logged("OLXR_SetParameterStringW", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_Output_GetDeviceNumber(void) {
    // A count of 0 means that a client looping over the devices never asks for a description.
    return Logged("OLXR_Output_GetDeviceNumber", 0);
}

int32_t WINAPI OLXR_Output_GetDeviceDescA(int32_t /*index*/, int32_t* /*deviceType*/, char* /*name*/,
                                          char* /*hardwareId*/) {
    // With no devices no index is valid, so each one is refused and the buffers stay as they were.
    return Logged("OLXR_Output_GetDeviceDescA", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_Output_GetDeviceDescW(int32_t /*index*/, int32_t* /*deviceType*/, WCHAR* /*name*/,
                                          WCHAR* /*hardwareId*/) {
    return Logged("OLXR_Output_GetDeviceDescW", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_Input_GetDeviceNumber(void) {
    return Logged("OLXR_Input_GetDeviceNumber", 0);
}

int32_t WINAPI OLXR_Input_GetDeviceDescA(int32_t /*index*/, int32_t* /*deviceType*/, char* /*name*/,
                                         char* /*hardwareId*/) {
    return Logged("OLXR_Input_GetDeviceDescA", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_Input_GetDeviceDescW(int32_t /*index*/, int32_t* /*deviceType*/, WCHAR* /*name*/,
                                         WCHAR* /*hardwareId*/) {
    return Logged("OLXR_Input_GetDeviceDescW", SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_AudioCallbackRegister(int32_t mode, OLXR_AudioCallbackProc callback, void* user, char* clientName) {
    SimMixer* mixer = &g_mixer;
    // Logged before the checks, so a refused call still shows its mode and name, and before the
    // owner's name can overwrite the buffer. The .64 stops the read at the buffer's size if no
    // terminator is found.
    LogCall(&mixer->log, "OLXR_AudioCallbackRegister mode=%d client=\"%.64s\"", mode,
            clientName != nullptr ? clientName : "(null)");
    // The two pointers are tested before they are used or stored, and the session last, since that
    // test takes the lock.
    if (mode != AUDIO_MODE_INPUT_INSERT || callback == nullptr || clientName == nullptr || !Reachable(mixer)) {
        return Logged("OLXR_AudioCallbackRegister", SIM_RESULT_FAILED);
    }
    // A configured owner makes each otherwise valid registration end here: the caller's name is
    // replaced by the owner's, the answer is 1, and no callback is stored.
    if (mixer->config.insertOwner[0] != '\0') {
        WriteOwnerName(clientName, mixer->config.insertOwner);
        EnterCriticalSection(&mixer->lock);
        mixer->registrationRefused = true;
        LeaveCriticalSection(&mixer->lock);
        Logged("OLXR_AudioCallbackRegister", SIM_RESULT_IN_USE);
        WriteSummaryBeforeStream(mixer);
        return SIM_RESULT_IN_USE;
    }
    EnterCriticalSection(&mixer->lock);
    // Function and argument are stored under one hold of the lock, so a reader that takes the lock
    // never sees one without the other. Registering again replaces both. No stream begins until
    // OLXR_AudioCallbackStart.
    mixer->callback = callback;
    mixer->user = user;
    mixer->registered = true;
    mixer->everRegistered = true;
    LeaveCriticalSection(&mixer->lock);
    Logged("OLXR_AudioCallbackRegister", SIM_RESULT_OK);
    WriteSummaryBeforeStream(mixer);
    return SIM_RESULT_OK;
}

// One stream per client: a start while the stream plays changes nothing; a start
// while the stream waits for one (first start, after a restart request, after
// the mixer came back) lets it go on. A stream given up by the watchdog stays
// given up: its thread may still be inside the callback.
int32_t WINAPI OLXR_AudioCallbackStart(void) {
    SimMixer* mixer = &g_mixer;
    EnterCriticalSection(&mixer->lock);
    // Counts each call, the refused ones and those without effect included.
    ++mixer->startCalls;
    int32_t result = SIM_RESULT_OK;
    // Stands when none of the branches below applies: the thread exists and is not waiting, so the
    // call succeeds and changes nothing.
    const char* effect = "stream already playing";
    if (!mixer->registered || !mixer->loggedIn || !mixer->running || StreamAbandoned(mixer)) {
        result = SIM_RESULT_FAILED;
        effect = "refused";
    } else if (mixer->thread == nullptr) {
        // Runs with the lock still held, so two starts cannot both find the thread missing and
        // create one each.
        StartStreamThread(mixer);
        effect = "stream thread started";
    } else if (mixer->waitingForStart) {
        // Cleared before the event is set: a second start then finds nothing waiting and leaves no
        // extra signal behind, which would let a later wait pass without a start of its own.
        mixer->waitingForStart = false;
        SetEvent(mixer->startEvent);
        effect = "stream resumed";
    }
    LeaveCriticalSection(&mixer->lock);
    LogCall(&mixer->log, "OLXR_AudioCallbackStart (%s) -> %d", effect, result);
    return result;
}

int32_t WINAPI OLXR_AudioCallbackStop(void) {
    EnterCriticalSection(&g_mixer.lock);
    const bool streaming = g_mixer.thread != nullptr;
    // Only leaves a request and does not wait for the stream to pause. With no stream thread the
    // flag is cleared and the call fails, so no old request is left for a later stream.
    g_mixer.pauseRequested = streaming;
    LeaveCriticalSection(&g_mixer.lock);
    return Logged("OLXR_AudioCallbackStop", streaming ? SIM_RESULT_OK : SIM_RESULT_FAILED);
}

int32_t WINAPI OLXR_AudioCallbackUnregister(void) {
    SimMixer* mixer = &g_mixer;
    // Logged on entry as well as at the end, so the log shows the call even while stopping the
    // stream takes its time.
    LogCall(&mixer->log, "OLXR_AudioCallbackUnregister");
    // Stops the stream first, while the callback is still stored, and before this function takes
    // the lock.
    StopStreamThread(mixer);
    EnterCriticalSection(&mixer->lock);
    // Decides the result only: an unregister without a registration still stops, records and
    // finishes everything, but returns -1.
    const bool wasRegistered = mixer->registered;
    mixer->registered = false;
    // Tells UnloadMixer to keep the state set here instead of reporting a process that just ended.
    mixer->unregistered = true;
    mixer->callback = nullptr;
    mixer->state = "unregistered";
    LeaveCriticalSection(&mixer->lock);
    // Written after the state has changed, so that the record says unregistered.
    WriteSummary(mixer);
    FinishWavFile(&mixer->wav);
    return Logged("OLXR_AudioCallbackUnregister", wasRegistered ? SIM_RESULT_OK : SIM_RESULT_FAILED);
}

}  // extern "C"

// Each export has exactly the type under which the client binds it.
static_assert(std::is_same_v<decltype(&OLXR_Login), OLXR_LoginProc>);
// GetProcAddress gives the client an untyped address, so no compiler compares the two sides at the
// binding. Without these checks a changed parameter list would show only at run time; in a 32-bit
// build, where a WINAPI function removes its own arguments, it would upset the caller's stack.
static_assert(std::is_same_v<decltype(&OLXR_Logout), OLXR_LogoutProc>);
static_assert(std::is_same_v<decltype(&OLXR_RunOndalux), OLXR_RunOndaluxProc>);
static_assert(std::is_same_v<decltype(&OLXR_GetOndaluxType), OLXR_GetOndaluxTypeProc>);
static_assert(std::is_same_v<decltype(&OLXR_GetOndaluxVersion), OLXR_GetOndaluxVersionProc>);
static_assert(std::is_same_v<decltype(&OLXR_IsParametersDirty), OLXR_IsParametersDirtyProc>);
static_assert(std::is_same_v<decltype(&OLXR_GetParameterFloat), OLXR_GetParameterFloatProc>);
// The A and W forms differ only in char against WCHAR, so a swapped pair is caught here.
static_assert(std::is_same_v<decltype(&OLXR_GetParameterStringA), OLXR_GetParameterStringAProc>);
static_assert(std::is_same_v<decltype(&OLXR_GetParameterStringW), OLXR_GetParameterStringWProc>);
static_assert(std::is_same_v<decltype(&OLXR_GetLevel), OLXR_GetLevelProc>);
static_assert(std::is_same_v<decltype(&OLXR_GetMidiMessage), OLXR_GetMidiMessageProc>);
static_assert(std::is_same_v<decltype(&OLXR_SetParameterFloat), OLXR_SetParameterFloatProc>);
static_assert(std::is_same_v<decltype(&OLXR_SetParameters), OLXR_SetParametersProc>);
static_assert(std::is_same_v<decltype(&OLXR_SetParametersW), OLXR_SetParametersWProc>);
static_assert(std::is_same_v<decltype(&OLXR_SetParameterStringA), OLXR_SetParameterStringAProc>);
static_assert(std::is_same_v<decltype(&OLXR_SetParameterStringW), OLXR_SetParameterStringWProc>);
// Output and input exports share their typedefs, so these checks cannot tell the two directions
// apart; only the names do.
static_assert(std::is_same_v<decltype(&OLXR_Output_GetDeviceNumber), OLXR_GetDeviceNumberProc>);
static_assert(std::is_same_v<decltype(&OLXR_Output_GetDeviceDescA), OLXR_GetDeviceDescAProc>);
static_assert(std::is_same_v<decltype(&OLXR_Output_GetDeviceDescW), OLXR_GetDeviceDescWProc>);
static_assert(std::is_same_v<decltype(&OLXR_Input_GetDeviceNumber), OLXR_GetDeviceNumberProc>);
static_assert(std::is_same_v<decltype(&OLXR_Input_GetDeviceDescA), OLXR_GetDeviceDescAProc>);
static_assert(std::is_same_v<decltype(&OLXR_Input_GetDeviceDescW), OLXR_GetDeviceDescWProc>);
// This type includes the callback's own signature, so a change to OLXR_AudioCallbackProc reaches
// both sides together.
static_assert(std::is_same_v<decltype(&OLXR_AudioCallbackRegister), OLXR_AudioCallbackRegisterProc>);
static_assert(std::is_same_v<decltype(&OLXR_AudioCallbackStart), OLXR_AudioCallbackStartProc>);
static_assert(std::is_same_v<decltype(&OLXR_AudioCallbackStop), OLXR_AudioCallbackStopProc>);
static_assert(std::is_same_v<decltype(&OLXR_AudioCallbackUnregister), OLXR_AudioCallbackUnregisterProc>);
