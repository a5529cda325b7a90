// The entry point, the main window's procedure, the start command and the mixer
// poll. Window thread.
#include "app/main_window.h"

#include <objbase.h>

#include <cstdint>

#include "app/client.h"
#include "app/messages.h"
#include "host/library_loader.h"
#include "host/remote_api.h"
#include "panel/accessible.h"
#include "panel/display_scale.h"
#include "panel/panel.h"
#include "panel/strip_layout.h"

AppState g_app;

namespace {

// The system's application icon and arrow cursor, by the numbers that
// IDI_APPLICATION and IDC_ARROW stand for. Those macros go through
// MAKEINTRESOURCE, which follows UNICODE: where it is defined (the default of a
// Visual Studio project) they become wide names, which the A functions refuse.
constexpr WORD SYSTEM_APPLICATION_ICON = 32512;
constexpr WORD SYSTEM_ARROW_CURSOR = 32512;

// No sizing border: the window is minimised and maximised, never dragged to a
// size. Not WS_VISIBLE: it is shown once it has the size of its own scale.
constexpr DWORD MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD MAIN_WINDOW_EX_STYLE = 0;
static_assert(MAIN_WINDOW_STYLE == 0x00CB0000, "the main window's style");

// The handle stays open and owned for the life of the process; the system drops
// it at exit, and only then can another instance start.
bool TakeSingleInstanceMutex() {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, INSTANCE_MUTEX_NAME);
    if (mutex == nullptr) {
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        ReleaseMutex(mutex);
        return false;
    }
    WaitForSingleObject(mutex, INFINITE);  // already ours: returns at once
    return true;
}

bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(SYSTEM_APPLICATION_ICON));
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(SYSTEM_ARROW_CURSOR));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = MAIN_CLASS_NAME;
    return RegisterClassA(&windowClass) != 0;
}

// WM_CREATE, and with it the client start, runs inside this call. The window
// does not exist yet, so it is made, hidden, at the size of the system's scale.
HWND CreateMainWindow(HINSTANCE instance) {
    const int dpi = ScreenDpi();
    const int width = ScaleToDpi(MAIN_WINDOW_WIDTH, dpi);
    const int height = ScaleToDpi(MAIN_WINDOW_HEIGHT, dpi);
    // clang-format off
    return CreateWindowExA(MAIN_WINDOW_EX_STYLE,
                           MAIN_CLASS_NAME,
                           MAIN_WINDOW_TITLE,
                           MAIN_WINDOW_STYLE,
                           CW_USEDEFAULT,       // x
                           CW_USEDEFAULT,       // y
                           width,               // frame included
                           height,
                           nullptr,             // no parent
                           nullptr,             // no menu
                           instance,
                           nullptr);            // no creation data
    // clang-format on
}

// Windows opens the window on a screen of its choice, whose scale need not be
// the system's that it was made for, and sends no WM_DPICHANGED for that, as
// nothing changed. So the hidden window takes the size of its own scale: the
// client area of 100 % scaled, in the frame of that scale. Before Windows 10
// 1607 user32 cannot tell the window's own scale, and the size it was made
// with, at the system's scale, stays.
// Moved to a screen of another scale later, WM_DPICHANGED brings the size
// Windows suggests there.
void FitToOwnScale(HWND window) {
    const int dpi = OwnWindowDpi(window);
    if (dpi == 0) {
        return;
    }
    const FrameSize size =
        FrameSizeForDpi(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT, MAIN_WINDOW_STYLE, MAIN_WINDOW_EX_STYLE, dpi);
    SetWindowPos(window, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each message is translated before it is dispatched: without the translation
// the keyboard never reaches the system menu (Alt+Space opens nothing).
int RunMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

void ShowSorry(SorryError error) {
    MessageBoxA(nullptr, SORRY_TEXTS[error], SORRY_CAPTION, MB_ICONERROR);
}

// The window, sized for its scale and shown as the program was started to
// show (a shortcut set to run maximised, start /min), and its message loop: the
// exit code of the program.
int RunMainWindow(HINSTANCE instance, int showCommand) {
    HWND window = CreateMainWindow(instance);
    if (window == nullptr) {
        ShowSorry(SORRY_WINDOW_NOT_CREATED);
        return 0;
    }
    FitToOwnScale(window);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return RunMessageLoop();
}

void PostStartAudio(const AppState* app) {
    PostMessageA(app->window.hwnd, WM_COMMAND, CMD_START_AUDIO, 0);
}

void OnDestroy(AppState* app, HWND window) {
    DisconnectAccessible(app);
    if (app->window.timerId != 0) {
        KillTimer(window, app->window.timerId);
    }
    app->window.timerId = 0;
    StopClient(app);
    PostQuitMessage(0);
}

// The frame is asked to scale before it exists; the default handling then makes it.
LRESULT OnNcCreate(HWND window, WPARAM wParam, LPARAM lParam) {
    EnableFrameScaling(window);
    return DefWindowProcA(window, WM_NCCREATE, wParam, lParam);
}

void OnPaint(AppState* app, HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    PaintWindow(app, window, dc);
    EndPaint(window, &paint);
}

void OnTimer(AppState* app, HWND window, WPARAM timerId) {
    if (timerId == IDT_PARAM_POLL) {
        PollMixer(app, window);
    }
}

// The type is read only while none is known, so a mixer that changes its type
// while it stays reachable is noticed only after it has been away.
void FindMixer(AppState* app, HWND window) {
    if (app->link.mixerType != 0) {
        return;
    }
    RefreshStripLayout(app, window);
    if (app->link.stripCount.load(std::memory_order_acquire) > 0) {
        PostStartAudio(app);
    }
}

void ForgetMixer(AppState* app, HWND window) {
    if (app->link.mixerType == 0) {
        return;
    }
    app->link.mixerType = 0;
    ForgetStripLayout(app, window);
}

}  // namespace

// Anything but a started client answers -1, a refused record too: the system then
// destroys the window (WM_DESTROY runs) and CreateWindowExA returns null.
LRESULT OnCreate(AppState* app, HWND window) {
    if (StartClient(app, window) != 1) {
        return -1;
    }
    app->window.timerId = SetTimer(window, IDT_PARAM_POLL, PARAM_POLL_PERIOD_MS, nullptr);
    PostStartAudio(app);
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    RestrictDllSearch();
    if (!TakeSingleInstanceMutex()) {
        return -1;
    }
    if (!RegisterMainWindowClass(instance)) {
        ShowSorry(SORRY_CLASS_NOT_REGISTERED);
        return 0;
    }
    // The window thread serves the accessible object to screen readers through COM,
    // which every thread that uses it must set up first, in a single-threaded
    // apartment, so that their calls arrive through this thread's message loop.
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int exitCode = RunMainWindow(instance, showCommand);
    if (SUCCEEDED(apartment)) {
        CoUninitialize();
    }
    return exitCode;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        return OnNcCreate(window, wParam, lParam);
    case WM_CREATE:
        return OnCreate(&g_app, window);
    case WM_DESTROY:
        OnDestroy(&g_app, window);
        return 0;
    case WM_PAINT:
        OnPaint(&g_app, window);
        return 0;
    case WM_COMMAND:
        OnCommand(&g_app, window, wParam, lParam);
        return 0;
    case WM_TIMER:
        OnTimer(&g_app, window, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(&g_app, window, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_KEYDOWN:
        return OnKeyDown(&g_app, window, wParam, lParam);
    case WM_GETOBJECT:
        return OnGetObject(&g_app, window, wParam, lParam);
    case WM_ERASEBKGND:
        return OnEraseBackground(&g_app, window, reinterpret_cast<HDC>(wParam));
    case WM_DPICHANGED:
        OnDpiChanged(&g_app, window, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        RefreshPanelColors(&g_app, window);
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(&g_app, window);
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(&g_app, window);
        return 0;
    case WM_UPDATEUISTATE:
        return OnUpdateUiState(&g_app, window, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The high 16 bits of wParam (the notification code) and lParam play no part.
void OnCommand(AppState* app, HWND, WPARAM wParam, LPARAM) {
    if (app == nullptr || LOWORD(wParam) != CMD_START_AUDIO) {
        return;
    }
    Sleep(START_AUDIO_DELAY_MS);
    if (app->link.mixerType != 0 && g_remoteApi.OLXR_AudioCallbackStart != nullptr) {
        g_remoteApi.OLXR_AudioCallbackStart();
    }
}

// The timer exists only after a start that bound every function, so the poll's slot needs no test.
void PollMixer(AppState* app, HWND window) {
    if (app == nullptr) {
        return;
    }
    if (g_remoteApi.OLXR_IsParametersDirty() >= 0) {
        FindMixer(app, window);
    } else {
        ForgetMixer(app, window);
    }
}
