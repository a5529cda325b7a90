// The window as a screen reader reads it from another process: the client is a
// list whose children are the present strips, as radio buttons, and the status
// line, as static text. Window thread.
#pragma once

#include <windows.h>

#include <cstdint>

struct AppState;

// WM_GETOBJECT. For OBJID_CLIENT the program's own accessible object, made at the
// first request and kept until WM_DESTROY; any other object is the default one.
LRESULT OnGetObject(AppState* app, HWND window, WPARAM flags, LPARAM objectId);

// At WM_DESTROY: the object lets go of the state and answers RPC_E_DISCONNECTED
// to the clients that still hold it; they free it with their last Release.
void DisconnectAccessible(AppState* app);

// The selection event for the strip's child, after every selection.
void NotifyStripSelected(HWND window, int32_t strip);
// The reorder event of the client, after the strips came or went.
void NotifyLayoutChanged(HWND window);
