// The program as a client of the mixer: start inside WM_CREATE, stop inside
// WM_DESTROY. Window thread.
#pragma once

#include <windows.h>

struct AppState;

// 1 when the client started; 0 when it failed, after the user has been told why;
// -1 for a null record, which changes nothing.
int StartClient(AppState* app, HWND window);

// Logout, unregistration, drawing resources. Safe after a failure at any step of
// the start. Returns 1, or -1 for a null record, which changes nothing.
int StopClient(AppState* app);
