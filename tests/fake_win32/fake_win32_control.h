// What a test can script in the fake Win32 layer, and what it can read back.
#pragma once

#include <oleacc.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

// Back to a fresh machine: no calls, no registry, no libraries, default answers.
void Reset();

// Every call, in order, as its function name and a readable line of its arguments.
struct Call {
    std::string function;
    std::string detail;
};
std::vector<Call> Calls();
std::vector<std::string> CallNames();
// Names of the calls among `functions`, in order: the order that one test is about.
std::vector<std::string> CallNamesAmong(const std::vector<std::string>& functions);
// For fake libraries: records a call of theirs among the Win32 calls. Any thread.
void Record(const std::string& function, const std::string& detail = "");

// Misuse the real system would punish: deleting a selected or unknown object,
// releasing a device context with objects still selected, an unknown handle.
// Selecting a null handle is no misuse: SelectObject fails quietly and
// answers null, as Windows does.
std::vector<std::string> Violations();

// --- windows, messages, timers
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
    // A WM_QUIT was pending: as on Windows, the box's modal loop took it, left
    // it in the queue for the caller's loop and ended at once, before the user
    // could read the box.
    bool endedByPendingQuit;
};
std::vector<MessageBoxRecord> MessageBoxes();

struct PostRecord {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<PostRecord> Posts();
std::vector<MSG> QueuedMessages();

struct TimerRecord {
    bool set;  // SetTimer, else KillTimer
    HWND window;
    UINT_PTR id;
    UINT elapse;
    bool hasTimerProc;
};
std::vector<TimerRecord> Timers();
void SetTimerResult(UINT_PTR result);  // default: the identifier asked for

std::vector<DWORD> Sleeps();

struct InvalidateRecord {
    HWND window;
    bool wholeClientArea;
    bool erase;
};
std::vector<InvalidateRecord> Invalidations();

struct ClassRecord {
    WNDCLASSA windowClass;
    std::string className;
};
std::vector<ClassRecord> RegisteredClasses();

struct CreateWindowRecord {
    DWORD exStyle;
    std::string className;
    std::string title;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
};
std::vector<CreateWindowRecord> CreatedWindows();
HWND LastWindow();  // the window CreateWindowExA made last, also when its creation failed

void FailRegisterClass();
void FailCreateWindowBeforeCreate();  // CreateWindowExA returns null without WM_CREATE
// As Windows does: a WM_CREATE answer of -1 is followed by WM_DESTROY. Turned
// off, the fake behaves like Wine 8, which sends only WM_NCDESTROY.
void SetDestroyAfterFailedCreate(bool send);
// GetMessageA takes the first queued message that passes its filter (window,
// then range; WM_QUIT passes any range). With none: the messages given here go
// to the window made last, one at a time, as the system and the user send them
// to an idle program (a paint, a click); after them the user closes the window
// (default), or the test has a bug and the fake aborts.
void QueueWhenIdle(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void SetCloseWhenIdle(bool close);

// What DefWindowProcA answers to a message: a value of its own for each, but
// for WM_QUERYUISTATE, which it answers with the keyboard cues' flags. After
// Reset no cue is hidden; WM_UPDATEUISTATE sets or clears the flags it names.
LRESULT DefaultAnswer(UINT message);
void SetUiState(LRESULT hidden);  // UISF_HIDEFOCUS, UISF_HIDEACCEL or both

// The keys GetKeyState reports held down; none after Reset.
void HoldKeys(const std::vector<int>& keys);

// One press and release of a key as the keyboard delivers it to the window
// that has the focus, with the keys HoldKeys holds and Num Lock on: the
// window's procedure gets WM_KEYDOWN and WM_KEYUP. A key of the numeric keypad
// with Shift held arrives as Windows turns it: as the key printed under its
// digit (keypad 4 as VK_LEFT, 7 as VK_HOME, 5 as VK_CLEAR...), with Shift
// released before it and pressed again after it, so that GetKeyState reports
// Shift up while the key's messages are handled. Only the keypad's keys carry
// their scan codes; the program reads none.
void PressKey(HWND window, int key);

void SetClientRect(RECT rect);  // every window's client rectangle; default 784 x 161
void FailGetClientRect();       // from now on GetClientRect answers FALSE and writes nothing

enum class MutexBehaviour { Created, AlreadyExists, Fails };
void SetMutexBehaviour(MutexBehaviour behaviour);

// Where the client area's origin lies on the screen; default (0, 0).
void SetClientOrigin(POINT origin);

// --- accessibility
struct WinEventRecord {
    DWORD event;
    HWND window;
    LONG objectId;
    LONG childId;
    // With ReadEventsInContext: what the client object answered while
    // NotifyWinEvent ran, before the program went on.
    bool readInContext = false;
    LONG state = 0;  // get_accState of the child named
    LONG focus = 0;  // get_accFocus: the child, or NOTHING_FOCUSED
};
std::vector<WinEventRecord> WinEvents();
constexpr LONG NOTHING_FOCUSED = -1;

// From now on, as a screen reader's in-context hook does, each NotifyWinEvent
// about a window's client asks the window for its object (WM_GETOBJECT, as
// AccessibleObjectFromEvent does) and reads the named child's state and the
// object's focus before it returns. An event without an object to read (no
// oleacc.dll, a window past WM_DESTROY) stays unread.
void ReadEventsInContext();

// The object behind an answer of LresultFromObject, with the reference that
// call added, now the caller's (as ObjectFromLresult gives it to a client).
// Aborts on an answer it never gave or already handed out. Objects never
// taken are released at Reset, as the system drops them.
IAccessible* TakeAccessible(LRESULT result);

// Strings made by SysAllocString and not yet freed.
int LiveStrings();

// From now on LresultFromObject answers this error (negative) and keeps no object.
void FailLresultFromObject(HRESULT error);

// What CoInitializeEx answers: S_OK after Reset.
void SetCoInitializeResult(HRESULT result);

// --- GDI
enum class GdiKind { Pen, Brush, Font, Stock };
struct GdiObjectInfo {
    GdiKind kind;
    COLORREF color;
    int style;
    int width;
    LOGFONTA font;
    bool deleted;
};
// Null for a handle the fake never made.
const GdiObjectInfo* GdiObject(HGDIOBJ object);
int LiveGdiObjects();  // made and not yet deleted (stock objects excluded)
int OpenDeviceContexts();

// From now on the creation of every pen, brush or font of this kind fails and
// returns null; with a colour, only the pens or brushes of that colour.
void FailGdiCreation(GdiKind kind);
void FailGdiCreation(GdiKind kind, COLORREF color);

// What is selected into an open device context now.
struct Selected {
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ font;
};
Selected SelectedInto(HDC dc);  // aborts on a context that is not open

enum class DrawKind { Rectangle, Text, Fill, FocusRect };
// A Fill (FillRect) records the brush it was handed as its brush.
struct DrawRecord {
    DrawKind kind;
    HDC dc;
    RECT rect;
    std::string text;
    UINT format;
    // What was selected into the device context at that moment.
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ font;
    COLORREF textColor;
    int backgroundMode;
};
std::vector<DrawRecord> Drawings();
COLORREF ColorOf(HGDIOBJ penOrBrush);  // aborts on anything but a made pen or brush

// --- display scale and contrast
// user32 is found by GetModuleHandleA("user32.dll"), and GetProcAddress on it
// finds the functions of Windows 10 1607 and later: GetDpiForWindow, which
// answers the window DPI for any handle; AdjustWindowRectExForDpi, with the
// frame of a caption and a fixed border (3 + 19 pixels at 96 DPI, each scaled
// on its own: at 96 DPI an 800 x 200 window has a client area of 794 x 175, as
// under Wine); EnableNonClientDpiScaling, which records its call.
// Each removed, user32 is that of an older Windows.
void SetWindowDpi(UINT dpi);  // default 96
void RemoveUser32Export(const std::string& name);
void SetScreenDpi(int dpi);  // GetDeviceCaps(LOGPIXELSY) of any device context; default 96
// From now on a window's client area is its outer size (from CreateWindowExA,
// then SetWindowPos) less the frame of the window DPI, instead of
// SetClientRect's rectangle.
void UseFrameModel();
// ShowWindow's calls, each with the window's client area at that moment.
struct ShowRecord {
    HWND window;
    int command;
    RECT client;
};
std::vector<ShowRecord> Shows();
// SPI_GETHIGHCONTRAST's flags: HCF_HIGHCONTRASTON while on, and always the
// others a Windows sets (HCF_AVAILABLE, the hot key's, the indicator's), as
// after Reset; off by default. SetHighContrastFlags sets them all as given.
// The system colours are made up until set, each a colour of its own.
void SetHighContrast(bool on);
void SetHighContrastFlags(DWORD flags);
void SetSysColor(int index, COLORREF color);

struct WindowPositionRecord {
    HWND window;
    HWND insertAfter;
    int x, y, width, height;
    UINT flags;
};
std::vector<WindowPositionRecord> WindowPositions();

// --- registry
// The registry as this 32-bit program sees it. On 64-bit Windows, as after
// Reset, there are two views: the 32-bit view (WOW6432Node, where a 32-bit
// installer writes), which KEY_READ alone and KEY_READ | KEY_WOW64_32KEY both
// open, and the native view (where a 64-bit installer writes), which only
// KEY_WOW64_64KEY reaches. On 32-bit Windows there is one view: a key put into
// either is that one, and every open reads it whatever its flags.
// RegQueryValueExA fills the offered bytes after a value with stale text that
// holds backslashes: Windows leaves them undefined.
enum class RegistryView { Default, Native };  // Default: the 32-bit view, read by default
void UseWindows32Bit();                       // before any key is put in
void AddRegistryKey(RegistryView view, const std::string& path);
void SetRegistryValue(RegistryView view, const std::string& path, const std::string& name, DWORD type,
                      const std::vector<uint8_t>& bytes);
void SetRegistryString(RegistryView view, const std::string& path, const std::string& name,
                       const std::string& text);  // REG_SZ with its terminating zero
void ForceQueryValueResult(LSTATUS result);       // every RegQueryValueExA answers this, writing nothing
int OpenRegistryKeys();

struct RegistryOpenRecord {
    std::string path;
    REGSAM access;
    LSTATUS result;
};
std::vector<RegistryOpenRecord> RegistryOpens();

struct RegistryQueryRecord {
    std::string valueName;
    DWORD bufferSize;  // the byte count the caller offered
    LSTATUS result;
};
std::vector<RegistryQueryRecord> RegistryQueries();

// --- libraries
// LoadLibraryExA finds a library by its full path, in any case; a name without
// a folder only with LOAD_LIBRARY_SEARCH_SYSTEM32, in SystemDirectory(). A bare
// name without that flag is a violation: the search could reach the program's
// folder. As on Windows, with a LOAD_LIBRARY_SEARCH_ flag a path that is not
// fully qualified (a drive and a backslash, or two backslashes) is refused with
// ERROR_INVALID_PARAMETER: a relative path, one from the root of the current
// drive ("\x.dll"), one that starts with a quote; with
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR a bare name too. LoadLibraryA is not faked:
// the program must not call it.
void AddLibrary(const std::string& path, const std::map<std::string, FARPROC>& exports);
std::vector<std::string> LoadLibraryPaths();
struct LoadRecord {
    std::string path;
    DWORD flags;
    HMODULE result;
};
std::vector<LoadRecord> LibraryLoads();

// What GetSystemDirectoryA answers: C:\Windows\system32.
std::string SystemDirectory();
// oleacc.dll in the system folder, exporting LresultFromObject and
// CreateStdAccessibleObject (the fake's own, below) less the names in `missing`.
void AddSystemOleacc(const std::set<std::string>& missing = {});

// kernel32 as GetModuleHandleA("kernel32.dll") gives it. After Reset it is the
// loader of Windows 8 and later (and of 7 with its 2011 update): it exports
// SetDefaultDllDirectories and AddDllDirectory, and LoadLibraryExA knows the
// LOAD_LIBRARY_SEARCH_ flags. Windows 7 without the update exports neither,
// and a kernel32 without AddDllDirectory refuses those flags with
// ERROR_INVALID_PARAMETER.
void RemoveKernel32Export(const std::string& name);
// The flags of the last SetDefaultDllDirectories; 0 while it was never called.
DWORD DefaultDllDirectories();

// The standard objects CreateStdAccessibleObject made and no one released yet.
// Each records its calls ("StdAccessible::get_accName", ...) and answers
// E_NOTIMPL to all but IUnknown's three.
struct StandardObjectRecord {
    HWND window;
    LONG objectId;
};
int LiveStandardObjects();
// Null for anything but a live standard object.
const StandardObjectRecord* StandardObject(IUnknown* object);

}  // namespace fake
