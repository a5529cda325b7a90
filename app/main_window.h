// The entry point, the main window's procedure and its handlers. Window thread.
#pragma once

#include <windows.h>

#include "app/app_state.h"

// The main window and the single-instance guard as the system and the user know them.
inline constexpr char INSTANCE_MUTEX_NAME[] = "Harlune-AudioPlaybackInOndaluxExample";
inline constexpr char MAIN_CLASS_NAME[] = "MainWindowClass";
inline constexpr char MAIN_WINDOW_TITLE[] = "Harlune-Audio Playback in Ondalux - Example -";
// The window's outer size, frame included, at 100 % (96 DPI).
inline constexpr int MAIN_WINDOW_WIDTH = 800;
inline constexpr int MAIN_WINDOW_HEIGHT = 200;

extern AppState g_app;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_CREATE: the client start, then the poll timer and the start command. 0, or -1
// when the window is not to be made. The handlers change nothing for a null record.
LRESULT OnCreate(AppState* app, HWND window);
void OnCommand(AppState* app, HWND window, WPARAM wParam, LPARAM lParam);
void PollMixer(AppState* app, HWND window);
