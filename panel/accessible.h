// The window as a screen reader reads it from another process: the client is a
// list whose children are the present strips, as radio buttons, and the status
// line, as static text. The panel raises the events; this object only answers.
// Window thread.
#pragma once

#include <windows.h>

struct AppState;

// WM_GETOBJECT. For OBJID_CLIENT the program's own accessible object, made at the
// first request and kept until WM_DESTROY; any other object, and a request that
// LresultFromObject cannot answer, get the default handling.
LRESULT OnGetObject(AppState* app, HWND window, WPARAM flags, LPARAM objectId);

// At WM_DESTROY: the object lets go of the state and answers RPC_E_DISCONNECTED
// to the clients that still hold it; they free it with their last Release. No
// object is made after it: later requests get the default answer.
void DisconnectAccessible(AppState* app);
