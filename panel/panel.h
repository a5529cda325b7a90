// The window's drawing and the choice of strip by mouse. Window thread.
#pragma once

#include <windows.h>

struct AppState;

constexpr int STRIP_SLOTS = 8;
constexpr int STRIP_ID_BASE = 50;

int CreateDrawingResources(AppState* app);
int DeleteDrawingResources(AppState* app);

void PaintWindow(AppState* app, HWND window, HDC dc);
void DrawStripRow(AppState* app, HDC dc);

// STRIP_ID_BASE + slot (50 ... 57), or -1 when the point lies in no slot.
int HitTestStrip(const AppState* app, int x, int y);

void OnLeftButtonDown(AppState* app, HWND window, int x, int y);
