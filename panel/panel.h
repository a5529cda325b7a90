// The window's drawing and the choice of strip by mouse. Window thread.
#pragma once

#include <windows.h>

struct AppState;

constexpr int STRIP_SLOTS = 8;
constexpr int STRIP_ID_BASE = 50;

// Handed a null record, each of these changes nothing: those with a result answer -1.

int CreateDrawingResources(AppState* app);
int DeleteDrawingResources(AppState* app);

void PaintWindow(AppState* app, HWND window, HDC dc);
void DrawStripRow(AppState* app, HDC dc);

// STRIP_ID_BASE + slot (50 ... 57), or -1 when the point lies in no slot.
int HitTestStrip(const AppState* app, int x, int y);

void OnLeftButtonDown(AppState* app, HWND window, int x, int y);

// The level the status line shows: 20 log10 of the gain, or -100 dB for a gain
// below 0.00001 (the float nearest to it) or not a number.
double LevelInDecibels(float gain);
