// A small Windows tool for the system tests: reads and answers message boxes,
// finds, measures and closes top-level windows by their title, reads an exe's
// version resource and manifest as Windows does, and reads a window's
// accessible tree, acts on it and listens to its events as a screen reader
// does. It runs in the same Wine session as the program under test; one thread.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr int POLL_MS = 50;
constexpr int TEXT_SIZE = 1024;

struct WindowSearch {
    const char* title;
    bool wantDialog;  // message boxes (class #32770) or every other window
    HWND found;
    int count;
};

bool IsDialog(HWND window) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, "#32770") == 0;
}

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    char title[TEXT_SIZE] = {};
    GetWindowTextA(window, title, sizeof title);
    if (std::strcmp(title, search->title) == 0 && IsDialog(window) == search->wantDialog && IsWindowVisible(window)) {
        if (search->found == nullptr) {
            search->found = window;
        }
        ++search->count;
    }
    return TRUE;
}

WindowSearch FindTopLevel(const char* title, bool wantDialog) {
    WindowSearch search{title, wantDialog, nullptr, 0};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search;
}

HWND WaitForTopLevel(const char* title, bool wantDialog, int timeoutMs) {
    for (int waited = 0;; waited += POLL_MS) {
        const WindowSearch search = FindTopLevel(title, wantDialog);
        if (search.found != nullptr || waited >= timeoutMs) {
            return search.found;
        }
        Sleep(POLL_MS);
    }
}

BOOL CALLBACK FindStaticText(HWND child, LPARAM parameter) {
    char* text = reinterpret_cast<char*>(parameter);
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Static") != 0 || GetWindowTextLengthA(child) == 0) {
        return TRUE;
    }
    GetWindowTextA(child, text, TEXT_SIZE);
    return FALSE;
}

// Line breaks as \n, so that each answer stays on one line of output.
void PrintEscaped(const char* label, const char* text) {
    std::printf("%s: ", label);
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            std::fputs("\\n", stdout);
        } else if (*c == '\r') {
            std::fputs("\\r", stdout);
        } else {
            std::putchar(*c);
        }
    }
    std::putchar('\n');
}

void PrintOwner(HWND box) {
    HWND owner = GetWindow(box, GW_OWNER);
    if (owner == nullptr) {
        std::printf("owner: none\n");
        return;
    }
    char title[TEXT_SIZE] = {};
    GetWindowTextA(owner, title, sizeof title);
    PrintEscaped("owner", title);
}

// --- the box's icon, read from the screen
// Under Wine another process's icon handle cannot be compared or read, so the
// icon is told by its pixels: each system icon is drawn here on black and on
// white, and the pixels that come out the same on both (the opaque ones) must
// all be on the screen where the box shows its icon.

struct NamedIcon {
    const char* name;
    LPCSTR id;
};

const NamedIcon SYSTEM_ICONS[] = {
    {"error", IDI_HAND},
    {"question", IDI_QUESTION},
    {"warning", IDI_EXCLAMATION},
    {"information", IDI_ASTERISK},
};

BOOL CALLBACK FindIconControl(HWND child, LPARAM parameter) {
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    const bool isIcon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    if (_stricmp(className, "Static") != 0 || !isIcon || !IsWindowVisible(child)) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(parameter) = child;
    return FALSE;
}

struct Pixels {
    int width;
    int height;
    std::vector<COLORREF> values;
};

// The pixels of a memory bitmap of the given size after `draw` has drawn into it.
template <typename Draw>
Pixels DrawAndRead(int width, int height, Draw draw) {
    Pixels pixels{width, height, {}};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    draw(memory, screen);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.values.push_back(GetPixel(memory, x, y));
        }
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

Pixels ReadScreen(const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    return DrawAndRead(width, height, [&](HDC memory, HDC screen) {
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    });
}

Pixels DrawIconOn(HICON icon, int width, int height, COLORREF background) {
    return DrawAndRead(width, height, [&](HDC memory, HDC) {
        HBRUSH brush = CreateSolidBrush(background);
        RECT all = {0, 0, width, height};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    });
}

bool ShowsIcon(const Pixels& shown, LPCSTR id) {
    HICON icon = LoadIconA(nullptr, id);
    const Pixels onBlack = DrawIconOn(icon, shown.width, shown.height, RGB(0, 0, 0));
    const Pixels onWhite = DrawIconOn(icon, shown.width, shown.height, RGB(255, 255, 255));
    size_t opaque = 0;
    for (size_t i = 0; i < shown.values.size(); ++i) {
        if (onBlack.values[i] == onWhite.values[i]) {
            ++opaque;
            if (shown.values[i] != onBlack.values[i]) {
                return false;
            }
        }
    }
    return opaque > 0;
}

// "none" when the box has no icon; "unknown" when it shows none of the four
// before the time-out (the box may still be drawing itself).
const char* IconOfBox(HWND box, int timeoutMs) {
    HWND control = nullptr;
    EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&control));
    if (control == nullptr || SendMessageA(control, STM_GETICON, 0, 0) == 0) {
        return "none";
    }
    for (int waited = 0;; waited += POLL_MS) {
        RECT area;
        GetWindowRect(control, &area);
        const Pixels shown = ReadScreen(area);
        for (const NamedIcon& icon : SYSTEM_ICONS) {
            if (ShowsIcon(shown, icon.id)) {
                return icon.name;
            }
        }
        if (waited >= timeoutMs) {
            return "unknown";
        }
        Sleep(POLL_MS);
    }
}

constexpr int ICON_TIMEOUT_MS = 3000;

// Waits for the box, tells its owner, text and icon, and presses its OK button.
int AnswerBox(const char* caption, int timeoutMs) {
    HWND box = WaitForTopLevel(caption, true, timeoutMs);
    if (box == nullptr) {
        std::printf("no box: %s\n", caption);
        return 1;
    }
    char text[TEXT_SIZE] = {};
    EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(text));
    PrintOwner(box);
    PrintEscaped("text", text);
    std::printf("icon: %s\n", IconOfBox(box, ICON_TIMEOUT_MS));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return 0;
}

int DescribeWindow(const char* title, int timeoutMs) {
    HWND window = WaitForTopLevel(title, false, timeoutMs);
    if (window == nullptr) {
        std::printf("no window: %s\n", title);
        return 1;
    }
    RECT client;
    GetClientRect(window, &client);
    std::printf("client: %ld %ld\n", client.right - client.left, client.bottom - client.top);
    RECT frame;
    GetWindowRect(window, &frame);
    std::printf("window: %ld %ld\n", frame.right - frame.left, frame.bottom - frame.top);
    return 0;
}

int CountWindows(const char* title, bool wantDialog) {
    std::printf("count: %d\n", FindTopLevel(title, wantDialog).count);
    return 0;
}

int AskToClose(const char* title) {
    HWND window = FindTopLevel(title, false).found;
    if (window == nullptr) {
        std::printf("no window: %s\n", title);
        return 1;
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

void PrintVersionNumbers(const char* label, DWORD high, DWORD low) {
    std::printf("%s: %u.%u.%u.%u\n", label, HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low));
}

struct Translation {
    WORD language;
    WORD codePage;
};

// The strings under the block of the first translation, the one Explorer's
// Properties show.
void PrintVersionStrings(const std::vector<char>& info) {
    void* found = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &found, &length) || length < sizeof(Translation)) {
        std::printf("no translation\n");
        return;
    }
    const Translation translation = *static_cast<const Translation*>(found);
    for (const char* name : {"ProductName", "FileDescription", "OriginalFilename", "FileVersion", "ProductVersion"}) {
        char query[128];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation.language, translation.codePage,
                      name);
        if (VerQueryValueA(info.data(), query, &found, &length) && length > 0) {
            PrintEscaped(name, static_cast<const char*>(found));
        } else {
            std::printf("%s: none\n", name);
        }
    }
}

int DescribeVersion(const char* exe) {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe, &unused);
    std::vector<char> info(size);
    void* found = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoA(exe, 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\", &found, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        std::printf("no version resource: error %lu\n", GetLastError());
        return 1;
    }
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(found);
    PrintVersionNumbers("file-version", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    PrintVersionNumbers("product-version", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    PrintVersionStrings(info);
    return 0;
}

// One class of information about an activation context, in a buffer of the
// size the system asks for; empty when the query fails.
std::vector<char> QueryContext(HANDLE context, ULONG infoClass, void* subInstance) {
    SIZE_T size = 0;
    QueryActCtxW(0, context, subInstance, infoClass, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (size == 0 || !QueryActCtxW(0, context, subInstance, infoClass, buffer.data(), size, &size)) {
        buffer.clear();
    }
    return buffer;
}

void PrintWide(const char* label, const wchar_t* text) {
    char narrow[TEXT_SIZE] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    PrintEscaped(label, narrow);
}

void PrintRunLevel(HANDLE context) {
    static const char* const LEVELS[] = {"unspecified", "asInvoker", "highestAvailable", "requireAdministrator"};
    const std::vector<char> buffer = QueryContext(context, RunlevelInformationInActivationContext, nullptr);
    if (buffer.size() < sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION)) {
        std::printf("run-level: unknown\n");
        return;
    }
    const auto* information = reinterpret_cast<const ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(buffer.data());
    const unsigned level = information->RunLevel;
    std::printf("run-level: %s\n", level < std::size(LEVELS) ? LEVELS[level] : "unknown");
}

// One element of the compatibility information as Wine and current Windows
// write it; the mingw-w64 headers still describe the older, shorter one.
struct CompatibilityElement {
    GUID id;
    ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
    ULONGLONG maxVersionTested;
};
constexpr size_t COMPATIBILITY_ELEMENTS_OFFSET = alignof(CompatibilityElement);

void PrintSupportedSystems(HANDLE context) {
    const std::vector<char> buffer = QueryContext(context, CompatibilityInformationInActivationContext, nullptr);
    DWORD count = 0;
    if (buffer.size() >= sizeof count) {
        std::memcpy(&count, buffer.data(), sizeof count);
    }
    if (buffer.size() != COMPATIBILITY_ELEMENTS_OFFSET + count * sizeof(CompatibilityElement)) {
        std::printf("supported-os: unknown layout of %u bytes\n", static_cast<unsigned>(buffer.size()));
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        CompatibilityElement element;
        std::memcpy(&element, buffer.data() + COMPATIBILITY_ELEMENTS_OFFSET + i * sizeof element, sizeof element);
        if (element.type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) {
            wchar_t text[64] = {};
            StringFromGUID2(element.id, text, 64);
            PrintWide("supported-os", text);
        }
    }
}

// Every assembly of the context by its identity: the exe's own, then the
// ones it depends on as the system resolved them.
void PrintAssemblies(HANDLE context) {
    const std::vector<char> buffer = QueryContext(context, ActivationContextDetailedInformation, nullptr);
    if (buffer.size() < sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION)) {
        return;
    }
    const auto* information = reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(buffer.data());
    for (DWORD index = 1; index <= information->ulAssemblyCount; ++index) {
        DWORD subInstance = index;
        const std::vector<char> assembly =
            QueryContext(context, AssemblyDetailedInformationInActivationContext, &subInstance);
        if (assembly.size() >= sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION)) {
            const auto* detail =
                reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(assembly.data());
            PrintWide("assembly", detail->lpAssemblyEncodedAssemblyIdentity);
        }
    }
}

// One element of the manifest's windowsSettings, as the system reads it for
// the process (Windows reads the DPI awareness and the code page this way at
// start).
void PrintWindowsSetting(HANDLE context, const wchar_t* nameSpace, const wchar_t* name, const char* label) {
    wchar_t value[TEXT_SIZE] = {};
    SIZE_T written = 0;
    if (QueryActCtxSettingsW(0, context, nameSpace, name, value, std::size(value), &written)) {
        PrintWide(label, value);
    } else {
        std::printf("%s: none\n", label);
    }
}

// Builds the activation context that the loader makes from the exe's manifest
// at process start, and prints what it holds.
int DescribeManifest(const char* exe) {
    ACTCTXA request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = exe;
    request.lpResourceName = MAKEINTRESOURCEA(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
    HANDLE context = CreateActCtxA(&request);
    if (context == INVALID_HANDLE_VALUE) {
        std::printf("no manifest: error %lu\n", GetLastError());
        return 1;
    }
    PrintRunLevel(context);
    PrintSupportedSystems(context);
    PrintAssemblies(context);
    PrintWindowsSetting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", "dpi-aware");
    PrintWindowsSetting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
                        "dpi-awareness");
    PrintWindowsSetting(context, L"http://schemas.microsoft.com/SMI/2019/WindowsSettings", L"activeCodePage",
                        "active-code-page");
    ReleaseActCtx(context);
    return 0;
}

// --- the accessible tree, read from this process as a screen reader reads it

// The caller has initialised COM on this thread.
IAccessible* ClientObjectOf(const char* title) {
    HWND window = FindTopLevel(title, false).found;
    IAccessible* client = nullptr;
    if (window == nullptr ||
        AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&client)) != S_OK) {
        return nullptr;
    }
    return client;
}

// The client object with COM started for it, as a screen reader holds it; null,
// with COM stopped again and the reason printed, when the window has none.
IAccessible* OpenClientObject(const char* title) {
    CoInitialize(nullptr);
    IAccessible* client = ClientObjectOf(title);
    if (client == nullptr) {
        std::printf("no accessible object: %s\n", title);
        CoUninitialize();
    }
    return client;
}

void CloseClientObject(IAccessible* client) {
    client->Release();
    CoUninitialize();
}

VARIANT ChildVariant(LONG id) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// A text answer as one line, "-" when there is none.
void PrintAccessibleText(const char* label, HRESULT result, BSTR text) {
    char narrow[TEXT_SIZE] = "-";
    if (result == S_OK && text != nullptr) {
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    }
    SysFreeString(text);
    std::printf(" %s=%s", label, narrow);
}

long NumberOf(HRESULT result, const VARIANT& answer) {
    return result == S_OK && answer.vt == VT_I4 ? answer.lVal : -1;
}

// One line per element: "child N: role R state S name=... action=... at X Y W H".
void PrintElement(IAccessible* client, LONG id) {
    const VARIANT child = ChildVariant(id);
    VARIANT role, state;
    VariantInit(&role);
    VariantInit(&state);
    const long roleNumber = NumberOf(client->get_accRole(child, &role), role);
    const long stateNumber = NumberOf(client->get_accState(child, &state), state);
    std::printf("child %ld: role %ld state %#lx", static_cast<long>(id), roleNumber, stateNumber);
    BSTR name = nullptr;
    const HRESULT named = client->get_accName(child, &name);
    PrintAccessibleText("name", named, name);
    BSTR action = nullptr;
    const HRESULT acts = client->get_accDefaultAction(child, &action);
    PrintAccessibleText("action", acts, action);
    LONG left = 0, top = 0, width = 0, height = 0;
    if (client->accLocation(&left, &top, &width, &height, child) == S_OK) {
        std::printf(" at %ld %ld %ld %ld", static_cast<long>(left), static_cast<long>(top), static_cast<long>(width),
                    static_cast<long>(height));
    }
    std::putchar('\n');
}

// A child answer as "N", "none" for S_FALSE with VT_EMPTY, or the error code.
void PrintChildAnswer(const char* label, HRESULT result, const VARIANT& answer) {
    if (result == S_OK && answer.vt == VT_I4) {
        std::printf("%s: %ld\n", label, static_cast<long>(answer.lVal));
    } else if (result == S_FALSE && answer.vt == VT_EMPTY) {
        std::printf("%s: none\n", label);
    } else {
        std::printf("%s: %#lx vt %u\n", label, static_cast<unsigned long>(result), answer.vt);
    }
}

// The window a screen reader reaches from the client's parent, by its title.
void PrintParent(IAccessible* client) {
    IDispatch* parent = nullptr;
    const HRESULT result = client->get_accParent(&parent);
    IAccessible* accessible = nullptr;
    HWND window = nullptr;
    if (result != S_OK || parent == nullptr ||
        parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&accessible)) != S_OK ||
        WindowFromAccessibleObject(accessible, &window) != S_OK) {
        std::printf("parent: none (%#lx)\n", static_cast<unsigned long>(result));
    } else {
        char text[TEXT_SIZE] = {};
        GetWindowTextA(window, text, sizeof text);
        PrintEscaped("parent", text);
    }
    if (accessible != nullptr) {
        accessible->Release();
    }
    if (parent != nullptr) {
        parent->Release();
    }
}

// The children in navigation order: from the first child on by NAVDIR_NEXT,
// from the last back by NAVDIR_PREVIOUS, each list ended by the answer past its end.
void PrintWalk(IAccessible* client, const char* label, LONG startDirection, LONG stepDirection) {
    std::printf("%s:", label);
    VARIANT at;
    VariantInit(&at);
    HRESULT result = client->accNavigate(startDirection, ChildVariant(CHILDID_SELF), &at);
    for (int steps = 0; result == S_OK && at.vt == VT_I4 && steps < 32; ++steps) {
        std::printf(" %ld", static_cast<long>(at.lVal));
        const VARIANT from = at;
        VariantInit(&at);
        result = client->accNavigate(stepDirection, from, &at);
    }
    if (result == S_FALSE && at.vt == VT_EMPTY) {
        std::printf(" end\n");
    } else {
        std::printf(" %#lx\n", static_cast<unsigned long>(result));
    }
}

// The client's origin on the screen, the child count, the focus, the
// selection, the parent, the navigation both ways, then every element from the
// client itself (child 0).
int DescribeTree(const char* title) {
    IAccessible* client = OpenClientObject(title);
    if (client == nullptr) {
        return 1;
    }
    POINT origin = {0, 0};
    ClientToScreen(FindTopLevel(title, false).found, &origin);
    std::printf("origin: %ld %ld\n", static_cast<long>(origin.x), static_cast<long>(origin.y));
    LONG count = 0;
    client->get_accChildCount(&count);
    std::printf("children: %ld\n", static_cast<long>(count));
    VARIANT answer;
    VariantInit(&answer);
    PrintChildAnswer("focus", client->get_accFocus(&answer), answer);
    VariantInit(&answer);
    PrintChildAnswer("selection", client->get_accSelection(&answer), answer);
    PrintParent(client);
    PrintWalk(client, "forward", NAVDIR_FIRSTCHILD, NAVDIR_NEXT);
    PrintWalk(client, "backward", NAVDIR_LASTCHILD, NAVDIR_PREVIOUS);
    for (LONG id = 0; id <= count; ++id) {
        PrintElement(client, id);
    }
    CloseClientObject(client);
    return 0;
}

int Select(const char* title, LONG id, LONG flags) {
    IAccessible* client = OpenClientObject(title);
    if (client == nullptr) {
        return 1;
    }
    const HRESULT result = client->accSelect(flags, ChildVariant(id));
    CloseClientObject(client);
    std::printf("select: %#lx\n", static_cast<unsigned long>(result));
    return result == S_OK ? 0 : 1;
}

// --- the window's events, heard from this process as a screen reader hears them

HWND g_listenedWindow = nullptr;
int g_eventsToHear = 0;

const char* EventName(DWORD event) {
    switch (event) {
    case EVENT_OBJECT_FOCUS:
        return "focus";
    case EVENT_OBJECT_SELECTION:
        return "selection";
    case EVENT_OBJECT_STATECHANGE:
        return "state";
    case EVENT_OBJECT_REORDER:
        return "reorder";
    case EVENT_OBJECT_NAMECHANGE:
        return "name";
    default:
        return nullptr;
    }
}

// One line per event of the window's client: "event NAME child N"; a focus
// event also with the state the element has as the event arrives, read back
// through the event as a screen reader reads the object that took the focus.
void CALLBACK HearEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD) {
    const char* name = EventName(event);
    if (window != g_listenedWindow || objectId != OBJID_CLIENT || name == nullptr) {
        return;
    }
    std::printf("event %s child %ld", name, static_cast<long>(childId));
    std::fflush(stdout);
    IAccessible* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    if (event == EVENT_OBJECT_FOCUS && AccessibleObjectFromEvent(window, objectId, childId, &object, &child) == S_OK) {
        VARIANT state;
        VariantInit(&state);
        std::printf(" state %#lx", NumberOf(object->get_accState(child, &state), state));
        object->Release();
    }
    std::putchar('\n');
    std::fflush(stdout);
    --g_eventsToHear;
}

// Listens until it has heard the given number of events or the time is up,
// out of context: the events reach this thread through its message loop.
// "listening" says when the hook is in place.
int Listen(const char* title, int durationMs, int count) {
    g_listenedWindow = FindTopLevel(title, false).found;
    if (g_listenedWindow == nullptr) {
        std::printf("no window: %s\n", title);
        return 1;
    }
    CoInitialize(nullptr);
    // Every process's events, sorted by window in HearEvent: under Wine 8 a hook
    // given the program's process id heard nothing.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_NAMECHANGE, nullptr, HearEvent, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (hook == nullptr) {
        std::printf("no hook: error %lu\n", GetLastError());
        CoUninitialize();
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    g_eventsToHear = count;
    const DWORD end = GetTickCount() + static_cast<DWORD>(durationMs);
    for (DWORD now = GetTickCount(); g_eventsToHear > 0 && static_cast<LONG>(end - now) > 0; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    UnhookWinEvent(hook);
    CoUninitialize();
    std::printf("done\n");
    return 0;
}

int DoDefaultAction(const char* title, LONG id) {
    IAccessible* client = OpenClientObject(title);
    if (client == nullptr) {
        return 1;
    }
    const HRESULT result = client->accDoDefaultAction(ChildVariant(id));
    CloseClientObject(client);
    std::printf("default action: %#lx\n", static_cast<unsigned long>(result));
    return result == S_OK ? 0 : 1;
}

// Brings the window to the front, so that the keys xdotool sends reach it.
int Activate(const char* title) {
    HWND window = FindTopLevel(title, false).found;
    if (window == nullptr) {
        std::printf("no window: %s\n", title);
        return 1;
    }
    SetForegroundWindow(window);
    return 0;
}

int Usage() {
    std::fputs(
        "usage: probe box CAPTION TIMEOUT_MS | window TITLE TIMEOUT_MS | count TITLE |\n"
        "       count-boxes CAPTION | close TITLE | version EXE | manifest EXE |\n"
        "       tree TITLE | default-action TITLE CHILD | select TITLE CHILD FLAGS |\n"
        "       listen TITLE MS COUNT | activate TITLE\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    const char* command = argv[1];
    const char* title = argv[2];
    const int timeoutMs = argc > 3 ? std::atoi(argv[3]) : 0;
    int result = 2;
    if (std::strcmp(command, "box") == 0) {
        result = AnswerBox(title, timeoutMs);
    } else if (std::strcmp(command, "window") == 0) {
        result = DescribeWindow(title, timeoutMs);
    } else if (std::strcmp(command, "count") == 0) {
        result = CountWindows(title, false);
    } else if (std::strcmp(command, "count-boxes") == 0) {
        result = CountWindows(title, true);
    } else if (std::strcmp(command, "close") == 0) {
        result = AskToClose(title);
    } else if (std::strcmp(command, "version") == 0) {
        result = DescribeVersion(argv[2]);
    } else if (std::strcmp(command, "manifest") == 0) {
        result = DescribeManifest(argv[2]);
    } else if (std::strcmp(command, "tree") == 0) {
        result = DescribeTree(title);
    } else if (std::strcmp(command, "default-action") == 0) {
        result = DoDefaultAction(title, argc > 3 ? std::atoi(argv[3]) : -1);
    } else if (std::strcmp(command, "select") == 0 && argc > 4) {
        result = Select(title, std::atoi(argv[3]), std::atoi(argv[4]));
    } else if (std::strcmp(command, "listen") == 0 && argc > 4) {
        result = Listen(title, timeoutMs, std::atoi(argv[4]));
    } else if (std::strcmp(command, "activate") == 0) {
        result = Activate(title);
    } else {
        return Usage();
    }
    std::fflush(stdout);
    return result;
}
