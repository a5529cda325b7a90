// The program as a client of the mixer: start inside WM_CREATE, stop inside
// WM_DESTROY. Window thread.
#include "app/client.h"

#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/messages.h"
#include "audio/audio_callback.h"
#include "audio/tone.h"
#include "host/remote_api.h"
#include "panel/panel.h"
#include "panel/strip_layout.h"

namespace {

constexpr char CLIENT_NAME[] = "Harlune-Audio Pre-Fader Input Player Example";
constexpr size_t CLIENT_NAME_SIZE = 64;
constexpr size_t INIT_ERROR_TEXT_SIZE = 512;
constexpr int32_t INSERT_HELD_BY_OTHER_CLIENT = 1;

void ShowInitError(HWND window, const char* text) {
    MessageBoxA(window, text, INIT_ERROR_CAPTION, MB_ICONERROR);
}

void ShowStartError(HWND window, StartError error) {
    ShowInitError(window, START_ERROR_TEXTS[error]);
}

StartError BindFailure(int32_t bindResult) {
    return bindResult == BIND_ERR_NOT_INSTALLED ? START_ERROR_NOT_INSTALLED : START_ERROR_LINK_FAILED;
}

// The library writes the other client's name into our buffer and need not end it
// with a zero: read at most the buffer's own length.
void ShowInsertHeldBy(HWND window, const char* clientName) {
    char text[INIT_ERROR_TEXT_SIZE];
    const int nameLength = static_cast<int>(strnlen(clientName, CLIENT_NAME_SIZE));
    std::snprintf(text, sizeof text, "%s\n%.*s", START_ERROR_TEXTS[START_ERROR_INSERT_IN_USE], nameLength, clientName);
    ShowInitError(window, text);
}

// Only an answer of exactly 0 means the type can be read now; the poll timer
// reads it later otherwise.
void ReadFirstStripLayout(AppState* app, HWND window) {
    if (g_remoteApi.OLXR_IsParametersDirty() == 0) {
        RefreshStripLayout(app, window);
    } else {
        app->link.mixerType = 0;
    }
}

}  // namespace

// Binding succeeded means every slot is bound, so the calls after it need no test.
// Registration comes last: the library may call the callback at once, and all it
// reads must be in place by then.
int StartClient(AppState* app, HWND window) {
    static_assert(sizeof CLIENT_NAME <= CLIENT_NAME_SIZE, "the name fits its buffer");
    if (app == nullptr) {
        return -1;
    }
    char clientName[CLIENT_NAME_SIZE] = {};
    std::memcpy(clientName, CLIENT_NAME, sizeof CLIENT_NAME);

    app->window.hwnd = window;
    InitTone(app);
    ResetStripSelection(app);
    CreateDrawingResources(app);
    const int32_t bindResult = BindRemoteLibrary();
    if (bindResult < 0) {
        ShowStartError(window, BindFailure(bindResult));
        return 0;
    }
    if (g_remoteApi.OLXR_Login() < 0) {
        ShowStartError(window, START_ERROR_LOGIN_FAILED);
        return 0;
    }
    ReadFirstStripLayout(app, window);
    if (g_remoteApi.OLXR_AudioCallbackRegister(AUDIO_MODE_INPUT_INSERT, AudioCallback, app, clientName) ==
        INSERT_HELD_BY_OTHER_CLIENT) {
        ShowInsertHeldBy(window, clientName);
        return 0;
    }
    return 1;
}

// Runs after a failed start too, so every library call depends on its slot.
int StopClient(AppState* app) {
    if (app == nullptr) {
        return -1;
    }
    if (g_remoteApi.OLXR_Logout != nullptr) {
        g_remoteApi.OLXR_Logout();
    }
    if (g_remoteApi.OLXR_AudioCallbackUnregister != nullptr) {
        g_remoteApi.OLXR_AudioCallbackUnregister();
    }
    DeleteDrawingResources(app);
    return 1;
}
