// The program as the audio and panel fuzz targets run it: bound to the fake
// mixer once, reset to a fresh start before every input, and the strip layouts
// written out from their definition for the targets' own expectations.
// Single-threaded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "app/app_state.h"
#include "app/main_window.h"
#include "audio/tone.h"
#include "fake_mixer.h"
#include "fake_win32_control.h"
#include "fuzz_input.h"
#include "host/remote_api.h"
#include "tone_reference.h"

HWND const FUZZ_WINDOW = reinterpret_cast<HWND>(0x5150);

// The three layouts by mixer type.
struct ExpectedLayout {
    int32_t count;
    int32_t first[8];
    const char* labels[8];
};
inline const ExpectedLayout EXPECTED_LAYOUTS[] = {
    {3, {0, 2, 4}, {"P.IN1", "P.IN2", "V.IN1"}},
    {5, {0, 2, 4, 6, 14}, {"P.IN1", "P.IN2", "P.IN3", "V.IN1", "V.IN2"}},
    {8, {0, 2, 4, 6, 8, 10, 18, 26}, {"P.IN1", "P.IN2", "P.IN3", "P.IN4", "P.IN5", "V.IN1", "V.IN2", "V.IN3"}},
};

inline const ExpectedLayout* ExpectedLayoutOfType(int32_t type) {
    return type >= 1 && type <= 3 ? &EXPECTED_LAYOUTS[type - 1] : nullptr;
}

// Once per process: the slots stay bound to the fake mixer's functions, which
// keep working across the fake's resets.
inline void BindFakeMixerOnce() {
    fake::Reset();
    InstallFakeMixer();
    Require(BindRemoteLibrary() == 0, "the fake mixer binds");
}

// A fresh start before every input; the fake's call record would otherwise
// grow with every input.
inline void ResetProgram() {
    fake::Reset();
    ResetFakeMixer();
    std::destroy_at(&g_app);
    std::construct_at(&g_app);
    InitTone(&g_app);
    UseTestTone(&g_app);
    g_app.window.hwnd = FUZZ_WINDOW;
}
