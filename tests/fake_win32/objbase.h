// Test seam: the COM set-up calls of ole32 the program makes, for the host
// build. Implemented in fake_win32.cpp like the rest of the fake.
#pragma once

#include <windows.h>

typedef LONG HRESULT;

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize(void);
