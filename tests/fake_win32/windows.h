// Test seam: the few Win32 types, constants and functions the program uses, for
// the host build. The functions are implemented in fake_win32.cpp, which records
// every call; tests script and inspect it through fake_win32_control.h.
// Anything the program uses that is not here fails to compile or to link.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef int16_t SHORT;
// Fixed at 32 bits because long is 64 bits on many 64-bit hosts. LONG is int32_t for the same
// reason, so wraparound and struct fields keep their Windows widths.
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uint16_t ATOM;
// Two bytes on Windows but often four on the host, so a byte count for wide text must come from
// sizeof(WCHAR), not from a literal 2.
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef void* LPVOID;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
// Pointer-sized, and so are WPARAM, LPARAM and LRESULT below. A pointer cast into a message
// parameter survives the round trip on a 64-bit host, which a DWORD would cut in half.
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef DWORD COLORREF;
typedef LONG LSTATUS;
typedef DWORD REGSAM;

// Gives each handle its own struct type: HWND becomes a pointer to HWND__, HDC a pointer to HDC__.
// Passing one where the other is expected is then a compile error, which plain void pointers would
// let through.
#define DECLARE_FAKE_HANDLE(name) \
    struct name##__ {             \
        int unused;               \
    };                            \
    typedef struct name##__* name

// Being void*, it accepts any of the typed handles below without a cast, but C++ demands a cast to
// go back.
typedef void* HANDLE;
DECLARE_FAKE_HANDLE(HWND);
DECLARE_FAKE_HANDLE(HDC);
DECLARE_FAKE_HANDLE(HINSTANCE);
DECLARE_FAKE_HANDLE(HKEY);
DECLARE_FAKE_HANDLE(HFONT);
DECLARE_FAKE_HANDLE(HPEN);
DECLARE_FAKE_HANDLE(HBRUSH);
DECLARE_FAKE_HANDLE(HICON);
DECLARE_FAKE_HANDLE(HMENU);
// The same type as HINSTANCE, not a new one, so a module handle can serve as an instance without a
// cast.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// Untyped so that fonts, pens and brushes all fit SelectObject and DeleteObject. The object
// SelectObject returns needs a cast before it can be stored as an HFONT or HPEN.
typedef void* HGDIOBJ;

// A placeholder signature: the result of GetProcAddress must be cast to the function's real type
// before it is called.
typedef INT_PTR (*FARPROC)(void);
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

#define TRUE 1
#define FALSE 0

// By GDI convention right and bottom lie just outside the area, so {10, 10, 110, 60} is 100 wide
// and 50 high with no +1.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

#define LF_FACESIZE 32
struct LOGFONTA {
    // A negative value asks for character height, a positive one for cell height. At 96 dots per
    // inch, 12 points is -(12 * 96 / 72) = -16.
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The size includes the terminating zero, so a face name has at most 31 characters.
    CHAR lfFaceName[LF_FACESIZE];
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

// Left incomplete: callers can pass a null pointer, but code that tries to fill one in does not
// compile.
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412. The BYTE casts drop higher
// bits, so a component of 256 becomes 0 instead of spilling into its neighbour.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
// The cast does the masking: for 0x00563412 the shift leaves 0x5634 and BYTE keeps 0x34.
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS) is 0x00010002. The high word is widened to DWORD before
// the shift, since 0x8000 shifted by 16 would overflow a signed int.
#define MAKEWPARAM(low, high) ((WPARAM)(DWORD)(((WORD)(low)) | (((DWORD)(WORD)(high)) << 16)))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The result is a small number in a pointer's clothing, such as 0x65 for 101. It must not be read
// as a string.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// Messages
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SETTINGCHANGE 0x001A
#define WM_QUIT 0x0012
#define WM_GETOBJECT 0x003D
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
// Alt combinations and F10 arrive as this message instead of WM_KEYDOWN, so a key handler that
// wants them must cover both.
#define WM_SYSKEYDOWN 0x0104
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_LBUTTONDOWN 0x0201
#define WM_DPICHANGED 0x02E0
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129

// Keyboard cues: the actions in the low word of WM_CHANGEUISTATE's and
// WM_UPDATEUISTATE's wParam, the flags in its high word and in WM_QUERYUISTATE's answer
#define UIS_SET 1
#define UIS_CLEAR 2
#define UIS_INITIALIZE 3
// A set bit means the cue is hidden, so UIS_CLEAR with this flag makes focus rectangles visible.
#define UISF_HIDEFOCUS 0x1
#define UISF_HIDEACCEL 0x2

// Virtual keys, every one that Windows' documentation names outside the mouse
// buttons and the media and IME keys, so that a key added to a key table needs
// nothing here; the digits and letters are their characters, '0' to '9' and
// 'A' to 'Z'. The keys printed under the keypad's digits are those that Shift
// gives while Num Lock is on.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_SLEEP 0x5F
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// The function keys are contiguous: Fn is VK_F1 + n - 1, so F5 is 0x74 and F24 is 0x87.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// A key's release
#define WM_KEYUP 0x0101

// Errors
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
// CreateMutexA still returns a usable handle in this case, so a null check does not reveal it;
// GetLastError must be read before another call replaces the value.
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L

// Kernel
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0
#define CP_ACP 0
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
// A bit of its own, not the sum of the application, user and System32 flags, which would be 0xE00.
// A comparison of recorded flags must not treat the two as equal.
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

// Registry
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define KEY_READ 0x20019
// Combined with the access rights, as in KEY_READ | KEY_WOW64_32KEY = 0x20219, to choose a
// registry view. It is not combined with the 64-bit flag.
#define KEY_WOW64_32KEY 0x0200
#define KEY_WOW64_64KEY 0x0100
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

// Windows
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// The cast makes this the smallest int, matching the int position and size parameters of
// CreateWindowExA.
#define CW_USEDEFAULT ((int)0x80000000)
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
// Message boxes: the buttons in the low four bits, the icon in the next four,
// with the values of the real header, so that a wrong flag builds here too and
// the tests see it.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// The icons are values in a field, not single bits: 0x30 also contains the bits of MB_ICONHAND.
// Mask with 0xF0 and compare the whole field.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDOK 1

// GDI
#define BLACK_BRUSH 4
#define PS_SOLID 0
#define PS_INSIDEFRAME 6
#define BS_SOLID 0
#define TRANSPARENT 1
#define OPAQUE 2
#define DT_CENTER 0x00000001
// Takes effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_SINGLELINE 0x00000020
#define FW_NORMAL 400
#define LOGPIXELSY 90

// Display scale and contrast
#define SPI_GETHIGHCONTRAST 0x0042
// Test this bit alone; dwFlags can be nonzero while high contrast is off, for example with
// HCF_AVAILABLE set.
#define HCF_HIGHCONTRASTON 0x00000001
#define HCF_AVAILABLE 0x00000002
#define HCF_HOTKEYACTIVE 0x00000004
#define HCF_CONFIRMHOTKEY 0x00000008
#define HCF_HOTKEYSOUND 0x00000010
#define HCF_INDICATOR 0x00000020
#define HCF_HOTKEYAVAILABLE 0x00000040
#define HCF_LOGONDESKTOP 0x00000100
#define HCF_DEFAULTDESKTOP 0x00000200
#define HCF_OPTION_NOTHEMECHANGE 0x00001000
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
struct HIGHCONTRASTA {
    // Must hold sizeof(HIGHCONTRASTA) before the struct goes to SystemParametersInfoA.
    UINT cbSize;
    DWORD dwFlags;
    LPSTR lpszDefaultScheme;
};

// kernel32
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD GetLastError(void);
void SetLastError(DWORD error);
void Sleep(DWORD milliseconds);
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
HMODULE GetModuleHandleA(LPCSTR moduleName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// A result at or above size means the path did not fit, and 0 means failure; both must be ruled
// out before the buffer is used.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
BOOL SetDllDirectoryA(LPCSTR pathName);
// Rounds to nearest and multiplies in 64 bits: MulDiv(11, 96, 72) is 15, where integer division
// would give 14. A zero denominator gives -1.
int MulDiv(int number, int numerator, int denominator);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);

// advapi32
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, HKEY* result);
// dataSize is read as the buffer's capacity in bytes and overwritten with the data's size, so it
// must be set again before each call.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LSTATUS RegCloseKey(HKEY key);

// user32
ATOM RegisterClassA(const WNDCLASSA* windowClass);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
// Can return -1 on error despite its BOOL type, so a loop must test for more than 0, not for
// nonzero.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int GetWindowTextA(HWND window, LPSTR text, int size);
// The sign bit reports a held key, so test for a negative result. The lowest bit is the toggle
// state.
SHORT GetKeyState(int key);
void PostQuitMessage(int exitCode);
// Queues the message and returns without waiting for the window. The fuzz target checks that the
// callback's restart command posts WM_COMMAND with wParam 200 and lParam 0.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL GetClientRect(HWND window, LPRECT rect);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// Draws by XOR, so a second call with the same rectangle erases the first.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
void NotifyWinEvent(DWORD event, HWND window, LONG objectId, LONG childId);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni);
DWORD GetSysColor(int index);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// gdi32
HGDIOBJ GetStockObject(int object);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirectA(const LOGFONTA* font);
BOOL DeleteObject(HGDIOBJ object);
// Returns the object it replaces. Select that back before deleting the new one, which must not be
// deleted while in use by a device context.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int GetDeviceCaps(HDC dc, int index);

// The program's entry point, called by tests like the system would.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
