// The entry point, the main window's procedure and its handlers. Window thread.
#pragma once

#include <windows.h>

#include "app/app_state.h"

extern AppState g_app;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_CREATE: the client start, then the poll timer and the start command. 0, or -1
// when the window is not to be made. The handlers change nothing for a null record.
LRESULT OnCreate(AppState* app, HWND window);
void OnCommand(AppState* app, HWND window, WPARAM wParam, LPARAM lParam);
void PollMixer(AppState* app, HWND window);
