// The watch over the client's callback: the measured call, the exception
// handler and the watchdog. CallClient runs on the simulator audio thread, the
// handler on the thread that faults, the watchdog on a thread of its own.
#include "sim_guard.h"

#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "sim_mixer.h"

namespace {

constexpr int32_t CALLBACK_ARGUMENT_BYTES = 16;  // four arguments of 4 bytes, which a __stdcall callee takes off
constexpr DWORD WATCH_POLL_MS = 20;

// What the frame below reads and writes, at fixed offsets.
struct CallFrame {
    OLXR_AudioCallbackProc callback;
    void* user;
    int32_t command;
    void* data;
    int32_t reserved;
    int32_t result;
    int32_t bytesLeft;  // of the arguments, still on the stack after the callback returned
};

static_assert(sizeof(void*) == 4, "the simulated mixer is a 32-bit x86 library");
static_assert(offsetof(CallFrame, user) == 4 && offsetof(CallFrame, command) == 8 && offsetof(CallFrame, data) == 12 &&
                  offsetof(CallFrame, reserved) == 16 && offsetof(CallFrame, result) == 20 &&
                  offsetof(CallFrame, bytesLeft) == 24,
              "the offsets the call frame's instructions use");

// Calls the callback as a __stdcall function with its four arguments, notes
// how many of their 16 bytes it left on the stack (none for __stdcall, all for
// __cdecl, which leaves them to the caller) and puts the stack pointer back
// where it was, so that a callback of the wrong convention neither crashes
// the stream nor goes unnoticed. A compiler cannot be asked for the stack
// pointer, hence the few instructions; esi and edi, which every callee keeps,
// hold the old stack pointer and the frame across the call.
#if defined(_MSC_VER) && !defined(__clang__) && defined(_M_IX86)
void InvokeMeasured(CallFrame* frame) {
    __asm {
        mov edi, frame
        mov esi, esp
        push dword ptr [edi + 16]
        push dword ptr [edi + 12]
        push dword ptr [edi + 8]
        push dword ptr [edi + 4]
        call dword ptr [edi]
        mov [edi + 20], eax
        mov eax, esi
        sub eax, esp
        mov [edi + 24], eax
        mov esp, esi
    }
}
#elif defined(__GNUC__) && defined(__i386__)
void InvokeMeasured(CallFrame* frame) {
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl 16(%%edi)\n\t"
        "pushl 12(%%edi)\n\t"
        "pushl 8(%%edi)\n\t"
        "pushl 4(%%edi)\n\t"
        "call *(%%edi)\n\t"
        "movl %%eax, 20(%%edi)\n\t"
        "movl %%esi, %%eax\n\t"
        "subl %%esp, %%eax\n\t"
        "movl %%eax, 24(%%edi)\n\t"
        "movl %%esi, %%esp\n\t"
        :
        : "D"(frame)
        : "eax", "ecx", "edx", "esi", "memory", "cc");
}
#else
#error "the simulated mixer calls its client as a 32-bit x86 library does"
#endif

struct ExceptionName {
    DWORD code;
    const char* name;
};

constexpr ExceptionName EXCEPTION_NAMES[] = {
    {EXCEPTION_ACCESS_VIOLATION, "access violation"},
    {EXCEPTION_STACK_OVERFLOW, "stack overflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "privileged instruction"},
    {EXCEPTION_BREAKPOINT, "breakpoint"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "float division by zero"},
    {EXCEPTION_FLT_INVALID_OPERATION, "invalid float operation"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "misaligned data"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "array bounds exceeded"},
    {0xE06D7363u, "C++ exception"},
};

const char* ExceptionNameOf(DWORD code) {
    for (const ExceptionName& entry : EXCEPTION_NAMES) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "exception";
}

double SecondsSince(const SimCallWatch* watch) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - watch->started.QuadPart) / static_cast<double>(watch->frequency.QuadPart);
}

// First chance, on the thread that raised it: only an exception of the stream
// thread inside the callback is the client's fault, and only an error or a
// warning (informational codes carry debug output and thread names). The
// client may still handle it; if it does not, Windows ends the process
// without another word to this library, so the record is written now, and
// taken back if the callback returns after all.
LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
    static LONG handling = 0;
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    SimCallWatch* watch = &g_mixer.watch;
    if ((record->ExceptionCode & 0x80000000u) == 0 || GetCurrentThreadId() != watch->streamThreadId ||
        InterlockedExchange(&handling, 1) != 0) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    EnterCriticalSection(&watch->lock);
    const bool inCallback = watch->active && !watch->exceptionPending;
    if (inCallback) {
        watch->exceptionPending = true;
        std::snprintf(watch->pendingException.text, sizeof watch->pendingException.text,
                      "the callback raised exception 0x%08lX (%s) at address %p during %s, buffer %" PRId64,
                      static_cast<unsigned long>(record->ExceptionCode), ExceptionNameOf(record->ExceptionCode),
                      record->ExceptionAddress, CommandName(watch->command), watch->buffer);
    }
    LeaveCriticalSection(&watch->lock);
    if (inCallback) {
        LogCall(&g_mixer.log, "fault: %s", watch->pendingException.text);
        WriteSummary(&g_mixer);
    }
    InterlockedExchange(&handling, 0);
    return EXCEPTION_CONTINUE_SEARCH;
}

// The stream thread's handle signalled: it ended, inside the callback or not.
void NoteStreamThreadEnded(SimMixer* mixer) {
    SimCallWatch* watch = &mixer->watch;
    EnterCriticalSection(&watch->lock);
    const bool inCallback = watch->active && !watch->abandoned;
    const int32_t command = watch->command;
    const int64_t buffer = watch->buffer;
    LeaveCriticalSection(&watch->lock);
    if (inCallback) {
        RecordFault(mixer,
                    "the stream thread ended inside the callback during %s, buffer %" PRId64
                    " (ExitThread or TerminateThread)",
                    CommandName(command), buffer);
        SetMixerState(mixer, "faulted");
    }
}

void CheckCallDuration(SimMixer* mixer) {
    SimCallWatch* watch = &mixer->watch;
    EnterCriticalSection(&watch->lock);
    const bool hung = watch->active && !watch->abandoned && SecondsSince(watch) > watch->limitSeconds;
    watch->abandoned = watch->abandoned || hung;
    const int32_t command = watch->command;
    const int64_t buffer = watch->buffer;
    const double limitMs = 1000.0 * watch->limitSeconds;
    LeaveCriticalSection(&watch->lock);
    if (hung) {
        RecordFault(mixer, "the callback did not return within %d buffer periods (%.0f ms) during %s, buffer %" PRId64,
                    mixer->config.watchdogPeriods, limitMs, CommandName(command), buffer);
        SetMixerState(mixer, "faulted");
    }
}

DWORD WINAPI WatchMain(void* parameter) {
    SimMixer* mixer = static_cast<SimMixer*>(parameter);
    HANDLE handles[2] = {mixer->watch.watchStop, mixer->watch.watchedThread};
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, WATCH_POLL_MS);
        if (woken == WAIT_OBJECT_0) {
            return 0;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            NoteStreamThreadEnded(mixer);
            return 0;
        }
        CheckCallDuration(mixer);
    }
}

// The time the callback may take: the configured number of periods of the
// stream's buffers, and never less than the floor.
double CallLimitSeconds(const SimMixer* mixer) {
    const double periods = static_cast<double>(mixer->config.watchdogPeriods) * mixer->blockSize / mixer->sampleRate;
    const double floor = SIM_WATCHDOG_FLOOR_MS / 1000.0;
    return periods > floor ? periods : floor;
}

}  // namespace

const char* CommandName(int32_t command) {
    switch (command) {
    case AUDIO_CMD_OPEN:
        return "AUDIO_CMD_OPEN";
    case AUDIO_CMD_CLOSE:
        return "AUDIO_CMD_CLOSE";
    case AUDIO_CMD_RESTART:
        return "AUDIO_CMD_RESTART";
    case AUDIO_CMD_INPUT:
        return "AUDIO_CMD_INPUT";
    default:
        return "an unknown command";
    }
}

void InitCallWatch(SimMixer* mixer) {
    SimCallWatch* watch = &mixer->watch;
    InitializeCriticalSection(&watch->lock);
    QueryPerformanceFrequency(&watch->frequency);
    watch->handler = AddVectoredExceptionHandler(1, OnException);
}

void EndCallWatch(SimMixer* mixer) {
    if (mixer->watch.handler != nullptr) {
        RemoveVectoredExceptionHandler(mixer->watch.handler);
        mixer->watch.handler = nullptr;
    }
}

bool CallClient(SimMixer* mixer, int32_t command, void* data, int64_t buffer) {
    SimCallWatch* watch = &mixer->watch;
    CallFrame frame{mixer->callback, mixer->user, command, data, 0, 0, 0};
    EnterCriticalSection(&watch->lock);
    watch->active = true;
    watch->command = command;
    watch->buffer = buffer;
    watch->limitSeconds = CallLimitSeconds(mixer);
    QueryPerformanceCounter(&watch->started);
    LeaveCriticalSection(&watch->lock);
    InvokeMeasured(&frame);
    EnterCriticalSection(&watch->lock);
    watch->active = false;
    const bool abandoned = watch->abandoned;
    const bool exceptionHandled = watch->exceptionPending;
    watch->exceptionPending = false;
    const bool wrongConvention = frame.bytesLeft != 0 && !watch->conventionNoted;
    watch->conventionNoted = watch->conventionNoted || wrongConvention;
    LeaveCriticalSection(&watch->lock);
    if (command == AUDIO_CMD_OPEN) {
        LogCall(&mixer->log, "callback AUDIO_CMD_OPEN -> %d", frame.result);
    }
    if (wrongConvention) {
        RecordFault(mixer,
                    "the callback left %d of the %d bytes of its arguments on the stack during %s: it must be "
                    "__stdcall (WINAPI) with four 4-byte arguments%s",
                    frame.bytesLeft, CALLBACK_ARGUMENT_BYTES, CommandName(command),
                    frame.bytesLeft == CALLBACK_ARGUMENT_BYTES ? ", and is __cdecl" : "");
    }
    if (exceptionHandled) {
        LogCall(&mixer->log, "the client handled the exception in its callback");
        WriteSummary(mixer);
    }
    return !abandoned;
}

void WatchStreamThread(SimMixer* mixer, HANDLE thread, DWORD threadId) {
    SimCallWatch* watch = &mixer->watch;
    watch->streamThreadId = threadId;
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &watch->watchedThread, SYNCHRONIZE, FALSE, 0);
    watch->watchStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    watch->watchThread = CreateThread(nullptr, 0, WatchMain, mixer, 0, nullptr);
}

void StopWatching(SimMixer* mixer) {
    SimCallWatch* watch = &mixer->watch;
    if (watch->watchThread == nullptr) {
        return;
    }
    SetEvent(watch->watchStop);
    WaitForSingleObject(watch->watchThread, INFINITE);
    CloseHandle(watch->watchThread);
    CloseHandle(watch->watchStop);
    CloseHandle(watch->watchedThread);
    watch->watchThread = nullptr;
    watch->watchStop = nullptr;
    watch->watchedThread = nullptr;
}

bool StreamAbandoned(SimMixer* mixer) {
    EnterCriticalSection(&mixer->watch.lock);
    const bool abandoned = mixer->watch.abandoned;
    LeaveCriticalSection(&mixer->watch.lock);
    return abandoned;
}

void RecordFault(SimMixer* mixer, const char* format, ...) {
    SimFault fault;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(fault.text, sizeof fault.text, format, arguments);
    va_end(arguments);
    SimCallWatch* watch = &mixer->watch;
    EnterCriticalSection(&watch->lock);
    if (watch->faultCount < SIM_MAX_FAULTS) {
        watch->faults[watch->faultCount++] = fault;
    }
    LeaveCriticalSection(&watch->lock);
    LogCall(&mixer->log, "fault: %s", fault.text);
    WriteSummary(mixer);
}

void NoteProcessEnd(SimMixer* mixer) {
    SimCallWatch* watch = &mixer->watch;
    if (watch->active && GetCurrentThreadId() == watch->streamThreadId) {
        RecordFault(mixer,
                    "the process ended from inside the callback during %s, buffer %" PRId64
                    " (exit, abort or ExitProcess)",
                    CommandName(watch->command), watch->buffer);
    }
}

void AppendFaults(SimMixer* mixer, SimText* reasons) {
    SimCallWatch* watch = &mixer->watch;
    EnterCriticalSection(&watch->lock);
    for (int32_t i = 0; i < watch->faultCount; ++i) {
        AppendText(reasons, "%s\n", watch->faults[i].text);
    }
    if (watch->exceptionPending) {
        AppendText(reasons, "%s\n", watch->pendingException.text);
    }
    LeaveCriticalSection(&watch->lock);
}
