// The entry point, the main window's procedure and its handlers. Window thread.
#pragma once

#include <windows.h>

#include "app/app_state.h"

extern AppState g_app;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void OnCommand(AppState* app, HWND window, WPARAM wParam, LPARAM lParam);
void PollMixer(AppState* app, HWND window);
