// The simulated mixer's watch over the client's callback: each call goes
// through a frame that measures what the callback took off the stack; a
// vectored exception handler records a fault inside the callback before the
// process goes; a watchdog thread finds a callback that does not return, and a
// stream thread that ended inside one. The calls run on the simulator audio
// thread, the handler on the thread that faults, the watchdog on its own.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sim_text.h"

struct SimMixer;

constexpr int32_t SIM_MAX_FAULTS = 16;
constexpr int32_t SIM_FAULT_TEXT_SIZE = 224;
// A callback may take as long as this many buffer periods, but never less than this.
constexpr DWORD SIM_WATCHDOG_FLOOR_MS = 500;

struct SimFault {
    char text[SIM_FAULT_TEXT_SIZE];
};

// The call under way and what went wrong, under lock.
struct SimCallWatch {
    CRITICAL_SECTION lock;
    bool active;
    int32_t command;
    int64_t buffer;  // the input buffer's number, or the number of the next one
    LARGE_INTEGER started;
    LARGE_INTEGER frequency;
    double limitSeconds;
    bool conventionNoted;
    bool abandoned;  // the watchdog gave the stream up: it ends when the callback returns
    DWORD streamThreadId;
    int32_t faultCount;
    SimFault faults[SIM_MAX_FAULTS];
    bool exceptionPending;  // raised inside the call under way; gone if the callback returns
    SimFault pendingException;
    HANDLE watchThread;
    HANDLE watchStop;
    HANDLE watchedThread;
    PVOID handler;
};

// DllMain: the lock and the exception handler, and their end.
void InitCallWatch(SimMixer* mixer);
void EndCallWatch(SimMixer* mixer);

// Calls the client's callback from the stream thread; buffer numbers the input
// buffer, or the next one for the other commands. Returns false when the
// watchdog gave the stream up while the callback ran: the stream must end at
// once, without another call.
bool CallClient(SimMixer* mixer, int32_t command, void* data, int64_t buffer);

// The stream thread, made suspended: watched from here on. Then resumed by the caller.
void WatchStreamThread(SimMixer* mixer, HANDLE thread, DWORD threadId);
void StopWatching(SimMixer* mixer);
bool StreamAbandoned(SimMixer* mixer);

// A fault of the client: kept for the verdict, logged, and written into the
// summary at once.
void RecordFault(SimMixer* mixer, const char* format, ...);

// DllMain, as the process ends: a process ended from inside the callback is a fault.
void NoteProcessEnd(SimMixer* mixer);

// One line per fault, the pending exception included.
void AppendFaults(SimMixer* mixer, SimText* reasons);

const char* CommandName(int32_t command);
