// The fake Win32 layer: just enough behaviour for the program's calls, and a
// record of every one of them. Any thread (one lock guards the record); the
// window procedure is always called with the lock released.
#include "fake_win32_control.h"

#include <objbase.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <mutex>
#include <set>
#include <sstream>

namespace {

// One device context, from opening to closing. The original objects are what it was opened with,
// so that CloseDeviceContext can tell whether the program put them back. A closed record stays in
// the map with open false, and its handle is not given out again before a Reset, so late use is
// noticed.
struct DeviceContext {
    HWND window;
    bool open;
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ font;
    HGDIOBJ originalPen;
    HGDIOBJ originalBrush;
    HGDIOBJ originalFont;
    COLORREF textColor;
    int backgroundMode;
};

// One rule for creations that have to fail. With anyColor set the color is ignored; otherwise only
// an object of exactly that kind and color fails.
struct GdiFailure {
    fake::GdiKind kind;
    bool anyColor;
    COLORREF color;
};

// The bytes are handed out just as they were stored, so a string carries its terminating zero only
// if whoever set the value put one in.
struct RegistryValue {
    DWORD type;
    std::vector<uint8_t> bytes;
};

// A key may exist with no values at all: it then opens, and each unforced query on it answers
// ERROR_FILE_NOT_FOUND.
struct RegistryKey {
    std::map<std::string, RegistryValue> values;  // by lower-case name
};

// An HKEY given to the program is the address of one of these records. The key pointer refers to a
// map node, which stays in place while other keys are added.
struct OpenKey {
    const RegistryKey* key;
    bool open;
};

// An HMODULE given to the program is the address of one of these records, so a record must not
// move while the program may hold it.
struct Library {
    std::string path;
    std::map<std::string, FARPROC> exports;
};

// Destroyed windows keep their record, so a second DestroyWindow is reported as a violation
// instead of aborting the test.
struct Window {
    WNDPROC procedure;
    bool destroyed;
    std::string title;
};

// What a Windows sets in HIGHCONTRAST's flags whether the theme is on or not.
constexpr DWORD HIGH_CONTRAST_OTHER_FLAGS =
    HCF_AVAILABLE | HCF_HOTKEYACTIVE | HCF_CONFIRMHOTKEY | HCF_HOTKEYSOUND | HCF_INDICATOR | HCF_HOTKEYAVAILABLE;

struct State {
    std::vector<fake::Call> calls;
    std::vector<std::string> violations;
    std::vector<fake::MessageBoxRecord> messageBoxes;
    std::vector<fake::PostRecord> posts;
    std::deque<MSG> queue;
    // Messages held back until the queue has nothing for a GetMessageA call; they then move to the
    // queue one at a time, in order.
    std::deque<MSG> idleMessages;
    // SetTimer and KillTimer both append here, told apart by the record's first field, so the
    // order of starts and stops is kept.
    std::vector<fake::TimerRecord> timers;
    // A flag of its own, because 0 is a meaningful forced result: it is how SetTimer reports
    // failure.
    bool timerResultSet = false;
    UINT_PTR timerResult = 0;
    std::vector<DWORD> sleeps;
    std::vector<fake::InvalidateRecord> invalidations;
    std::vector<fake::ClassRecord> classes;
    std::vector<fake::CreateWindowRecord> createdWindows;
    std::map<HWND, Window> windows;
    // The window that idle messages and the closing WM_CLOSE go to. It stays set after the window
    // is destroyed, so its record has to be checked before use.
    HWND lastWindow = nullptr;
    bool failRegisterClass = false;
    bool failCreateWindow = false;
    // Whether a window whose WM_CREATE returned -1 gets WM_DESTROY before WM_NCDESTROY, or
    // WM_NCDESTROY alone.
    bool destroyAfterFailedCreate = true;
    bool closeWhenIdle = true;
    // Serves both GetClientRect and the paint rectangle of BeginPaint, so a paint covers the whole
    // client area.
    RECT clientRect{0, 0, 784, 161};
    bool failGetClientRect = false;
    fake::MutexBehaviour mutexBehaviour = fake::MutexBehaviour::Created;
    DWORD lastError = 0;

    // Deleted objects stay here, marked, so that a second DeleteObject or a later SelectObject is
    // recognised and a test can still ask for the color of a drawing's brush.
    std::map<HGDIOBJ, fake::GdiObjectInfo> gdiObjects;
    std::vector<GdiFailure> gdiFailures;
    std::map<HDC, DeviceContext> deviceContexts;
    std::vector<fake::DrawRecord> drawings;

    bool windows32 = false;
    std::map<std::string, RegistryKey> registry[2];  // by view (32-bit, native), then lower-case path
    // A deque, because push_back leaves its existing elements where they are. In a vector, opening
    // a second key could move the first and leave the program's HKEY dangling.
    std::deque<OpenKey> openKeys;
    // Separate from the result itself, since ERROR_SUCCESS can be forced too.
    bool queryResultForced = false;
    LSTATUS forcedQueryResult = ERROR_SUCCESS;
    std::vector<fake::RegistryOpenRecord> registryOpens;
    std::vector<fake::RegistryQueryRecord> registryQueries;

    // A deque for the same reason as the open keys: an HMODULE is the address of an element.
    std::deque<Library> libraries;
    std::vector<std::string> loadLibraryPaths;
    std::vector<fake::LoadRecord> libraryLoads;
    // Both names present stand for a Windows that knows the LOAD_LIBRARY_SEARCH flags. With
    // AddDllDirectory removed, LoadLibraryExA refuses those flags.
    std::set<std::string> kernel32Exports{"SetDefaultDllDirectories", "AddDllDirectory"};
    DWORD defaultDllDirectories = 0;
    // The standard objects still alive; the last Release takes an object out, so whatever is left
    // at the end of a test was leaked.
    std::map<IUnknown*, fake::StandardObjectRecord> standardObjects;

    POINT clientOrigin{0, 0};
    std::vector<fake::WinEventRecord> winEvents;
    // Objects passed to LresultFromObject and not yet taken. Each entry owns one reference, given
    // up by TakeAccessible or Reset.
    std::map<LRESULT, IUnknown*> objectsForClients;
    // The results count up from a positive number, so none of them reads as a failed HRESULT,
    // which is negative.
    LRESULT nextObjectResult = 0x0ACC0001;
    // The strings not yet freed, by address, so that a leak, a foreign pointer and a double free
    // can all be seen.
    std::set<BSTR> strings;
    HRESULT lresultFromObjectError = S_OK;
    HRESULT coInitializeResult = S_OK;
    // The UISF_ flags of cues that are hidden; a set bit means hidden. There is one value for the
    // whole machine, not one per window.
    LRESULT uiState = 0;
    std::set<int> keysDown;

    UINT windowDpi = 96;
    std::set<std::string> user32Exports{"GetDpiForWindow", "AdjustWindowRectExForDpi", "EnableNonClientDpiScaling"};
    int screenDpi = 96;
    bool frameModel = false;
    std::map<HWND, POINT> outerSizes;  // x: width, y: height
    std::vector<fake::ShowRecord> shows;
    DWORD highContrastFlags = HIGH_CONTRAST_OTHER_FLAGS;
    bool readEventsInContext = false;
    // Holds only the colors a test has set. GetSysColor works out an answer for the others.
    std::map<int, COLORREF> sysColors;
    std::vector<fake::WindowPositionRecord> windowPositions;

    // The last handle value given out. All kinds of handle share this counter, so a pen cannot
    // have the same value as a window or a device context.
    uintptr_t nextHandle = 0x1000;
};

// Recursive because Reset releases client objects with the lock held, and such a Release may come
// back through StandardAccessible::Release or SysFreeString, which lock again. An ordinary mutex
// would deadlock there.
std::recursive_mutex g_lock;
State g_state;

using Lock = std::lock_guard<std::recursive_mutex>;

// For situations the fake has no answer to, or a test that could not go on: it aborts the process
// at once. Mistakes of the program that leave the fake usable go to Violation instead.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "fake Win32: %s\n", why.c_str());
    std::abort();
}

// Steps by 0x10 and starts above 0x1000, so the first handle is 0x1010 and the next 0x1020, and
// none is null. The values name nothing in memory and must not be dereferenced. The caller holds
// the lock.
template <typename Handle>
Handle NewHandle() {
    g_state.nextHandle += 0x10;
    return reinterpret_cast<Handle>(g_state.nextHandle);
}

// Prints 0x1010 as "0x1010", but a null pointer as plain "0", because the # flag puts no prefix
// before zero. Tests that compare call details depend on this form.
std::string Hex(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%#zx", reinterpret_cast<size_t>(pointer));
    return text;
}

// Used wherever Windows ignores case: registry paths and value names, library paths and module
// names. The lambda takes an unsigned char because tolower is undefined for a negative char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The caller already holds the lock; fake::Record is the entry that takes it.
void RecordLocked(const std::string& function, const std::string& detail) {
    g_state.calls.push_back({function, detail});
}

// Notes a misuse and lets the program run on. A test sees it only by looking at fake::Violations.
// The caller holds the lock.
void Violation(const std::string& what) {
    g_state.violations.push_back(what);
}

// True when at least one rule matches. Rules add up, so failing one pen color and then another
// makes both fail.
bool CreationFails(fake::GdiKind kind, COLORREF color) {
    return std::any_of(g_state.gdiFailures.begin(), g_state.gdiFailures.end(), [&](const GdiFailure& failure) {
        return failure.kind == kind && (failure.anyColor || failure.color == color);
    });
}

// Makes pens, brushes, fonts and stock objects alike. The failure check comes first, so a refused
// creation returns null, leaves no record and does not count as a live object.
HGDIOBJ NewGdiObject(fake::GdiKind kind, COLORREF color, int style, int width, const LOGFONTA* font) {
    if (CreationFails(kind, color)) {
        return nullptr;
    }
    HGDIOBJ handle = NewHandle<HGDIOBJ>();
    fake::GdiObjectInfo info{};
    info.kind = kind;
    info.color = color;
    info.style = style;
    info.width = width;
    if (font != nullptr) {
        info.font = *font;
    }
    g_state.gdiObjects[handle] = info;
    return handle;
}

// Returns the same handle for the same number each time, with the number kept in the style field.
// CloseDeviceContext relies on that when it compares handles to see whether the original objects
// are back.
HGDIOBJ StockObject(int which) {
    // Stock objects are made once per fake machine and looked up by a fixed description.
    for (auto& [handle, info] : g_state.gdiObjects) {
        if (info.kind == fake::GdiKind::Stock && info.style == which) {
            return handle;
        }
    }
    return NewGdiObject(fake::GdiKind::Stock, 0, which, 0, nullptr);
}

// Numbers for the objects a new device context starts with. They lie far above the indexes
// GetStockObject is called with, so a search by style cannot confuse the two, and SelectObject
// uses them to find the right slot.
constexpr int STOCK_DEFAULT_PEN = 1000;
constexpr int STOCK_DEFAULT_BRUSH = 1001;
constexpr int STOCK_DEFAULT_FONT = 1002;

// Shared by GetDC and BeginPaint. Each call makes a new handle, even for the same window, and a
// null window is accepted. Current and original objects start equal, so a context closed untouched
// raises no violation.
HDC OpenDeviceContext(HWND window) {
    HDC dc = NewHandle<HDC>();
    DeviceContext context{};
    context.window = window;
    context.open = true;
    context.pen = context.originalPen = StockObject(STOCK_DEFAULT_PEN);
    context.brush = context.originalBrush = StockObject(STOCK_DEFAULT_BRUSH);
    context.font = context.originalFont = StockObject(STOCK_DEFAULT_FONT);
    context.textColor = RGB(0, 0, 0);
    context.backgroundMode = OPAQUE;
    g_state.deviceContexts[dc] = context;
    return dc;
}

// Unknown and already closed contexts are treated alike: the violation is recorded here, under the
// caller's name, and a caller only has to give up on null. The pointer stays valid while other
// contexts are opened, since map nodes do not move.
DeviceContext* FindOpenContext(HDC dc, const char* caller) {
    auto found = g_state.deviceContexts.find(dc);
    if (found == g_state.deviceContexts.end() || !found->second.open) {
        Violation(std::string(caller) + " on a device context that is not open");
        return nullptr;
    }
    return &found->second;
}

void CloseDeviceContext(HDC dc, const char* caller) {
    DeviceContext* context = FindOpenContext(dc, caller);
    if (context == nullptr) {
        return;
    }
    // Compares the handles only. Text color and background mode need not be restored, because they
    // die with the context, whereas a pen, brush or font still selected cannot be properly
    // deleted.
    if (context->pen != context->originalPen || context->brush != context->originalBrush ||
        context->font != context->originalFont) {
        Violation(std::string(caller) + " with objects of the program still selected");
    }
    context->open = false;
}

// Closed contexts do not count, even if their record still names the object.
bool IsSelectedAnywhere(HGDIOBJ object) {
    for (auto& [dc, context] : g_state.deviceContexts) {
        if (context.open && (context.pen == object || context.brush == object || context.font == object)) {
            return true;
        }
    }
    return false;
}

// Stores the objects, colors and mode that are selected at this moment, so a later SelectObject or
// SetTextColor does not alter what a test reads about an earlier drawing. On a closed context
// nothing is drawn and only the violation remains.
void RecordDrawing(fake::DrawKind kind, HDC dc, RECT rect, const std::string& text, UINT format) {
    // Indexed by the kind's numeric value, so the names must stay in the order of fake::DrawKind
    // and a new kind needs an entry here.
    static const char* const CALLERS[] = {"Rectangle", "DrawTextA", "FillRect", "DrawFocusRect"};
    DeviceContext* context = FindOpenContext(dc, CALLERS[static_cast<int>(kind)]);
    if (context == nullptr) {
        return;
    }
    g_state.drawings.push_back({kind, dc, rect, text, format, context->pen, context->brush, context->font,
                                context->textColor, context->backgroundMode});
}

// Also finds destroyed windows; callers that need a living one check the destroyed flag
// themselves.
Window* FindWindowRecord(HWND window) {
    auto found = g_state.windows.find(window);
    return found == g_state.windows.end() ? nullptr : &found->second;
}

// The procedure's address is fetched under the lock and called after the inner scope has released
// it, so the program's code may call back into the fake, or wait for another thread that does.
// Call it without holding the lock: the mutex is recursive, so an outer hold would last through
// the whole procedure.
LRESULT SendToProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = nullptr;
    {
        Lock lock(g_lock);
        Window* record = FindWindowRecord(window);
        if (record == nullptr) {
            Fail("message " + std::to_string(message) + " for an unknown window");
        }
        procedure = record->procedure;
    }
    return procedure(window, message, wParam, lParam);
}

// The window counts as existing until both messages have been handled, so the procedure can still
// use its handle in WM_DESTROY and WM_NCDESTROY. The caller has checked that the window is known.
void DestroyWindowRecord(HWND window) {
    SendToProcedure(window, WM_DESTROY, 0, 0);
    SendToProcedure(window, WM_NCDESTROY, 0, 0);
    Lock lock(g_lock);
    FindWindowRecord(window)->destroyed = true;
}

// Windows leaves the offered bytes after the value undefined. They are filled
// with text that a reader going past the byte count would take for a path.
void FillBeyondValue(LPBYTE data, DWORD valueSize, DWORD offered) {
    static const char STALE[] = "stale\\";
    for (DWORD i = valueSize; i < offered; ++i) {
        // For a value of 3 bytes and 8 offered, bytes 3 to 7 become "stale". The terminating zero
        // of the array is left out of the cycle, so a reader that runs on does not meet an
        // accidental end of string.
        data[i] = static_cast<BYTE>(STALE[(i - valueSize) % (sizeof STALE - 1)]);
    }
}

// A window filter takes only that window's messages, so not the thread's own
// such as WM_QUIT; a range of 0 to 0 takes every message, and WM_QUIT passes any range.
bool PassesFilter(const MSG& queued, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && queued.hwnd != window) {
        return false;
    }
    const bool everyMessage = filterMin == 0 && filterMax == 0;
    return everyMessage || queued.message == WM_QUIT || (filterMin <= queued.message && queued.message <= filterMax);
}

// 32-bit Windows has the one view; on 64-bit Windows a 32-bit process opens
// the 32-bit view unless it asks for the native one.
int StoreOf(fake::RegistryView view) {
    // Chooses the store when a test puts keys in; ViewOf does so when the program opens them. The
    // two have to agree, and on 32-bit Windows both lead to store 0.
    return g_state.windows32 ? 0 : static_cast<int>(view);
}

int ViewOf(REGSAM access) {
    if ((access & KEY_WOW64_32KEY) != 0 && (access & KEY_WOW64_64KEY) != 0) {
        Fail("RegOpenKeyExA asking for both registry views at once");
    }
    // On 64-bit Windows, KEY_READ alone gives store 0 and KEY_READ with KEY_WOW64_64KEY gives
    // store 1. On 32-bit Windows the flag makes no difference and both give 0.
    return g_state.windows32 || (access & KEY_WOW64_64KEY) == 0 ? 0 : 1;
}

// The one source for GetSystemDirectoryA's answer, the place a bare library name is looked up and
// the path of the fake oleacc.dll, which therefore match.
const char SYSTEM_DIRECTORY[] = "C:\\Windows\\system32";

// kernel32's own module: GetModuleHandleA's answer, known to GetProcAddress.
int g_kernel32Module;
// The address of a variable serves as a handle: it is unique, not null, and cannot equal the
// address of a Library record.
HMODULE Kernel32Handle() {
    return reinterpret_cast<HMODULE>(&g_kernel32Module);
}

// Reached only through the pointer from GetProcAddress, yet recorded under its Windows name, so it
// appears in the call list among the direct calls.
BOOL FakeSetDefaultDllDirectories(DWORD directoryFlags) {
    Lock lock(g_lock);
    RecordLocked("SetDefaultDllDirectories", Hex(reinterpret_cast<void*>(static_cast<uintptr_t>(directoryFlags))));
    g_state.defaultDllDirectories = directoryFlags;
    return TRUE;
}

void* FakeAddDllDirectory(const WCHAR*) {
    Fail("AddDllDirectory: the program only tests that kernel32 exports it");
}

// The set starts with two names and can only lose some, so a name that passes the first check and
// is not SetDefaultDllDirectories must be AddDllDirectory. A third export would need its own
// branch here.
FARPROC Kernel32Export(const std::string& name) {
    if (g_state.kernel32Exports.count(name) == 0) {
        return nullptr;
    }
    if (name == "SetDefaultDllDirectories") {
        // The step through void (*)(void) keeps compilers from warning about a cast between unlike
        // function types. The program has to cast back to the real signature before it calls.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(FakeSetDefaultDllDirectories));
    }
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(FakeAddDllDirectory));
}

// The standard object of a window, as oleacc makes it: here only a recorder.
class StandardAccessible final : public IAccessible {
public:
    // Answers for IUnknown, IDispatch and IAccessible with the same pointer, and counts a
    // reference for the caller. Any other interface sets the out pointer to null, as COM requires.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override;

    HRESULT GetTypeInfoCount(UINT*) override { return Unsupported("GetTypeInfoCount"); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return Unsupported("GetTypeInfo"); }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return Unsupported("GetIDsOfNames"); }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return Unsupported("Invoke");
    }
    HRESULT get_accParent(IDispatch**) override { return Unsupported("get_accParent"); }
    HRESULT get_accChildCount(LONG*) override { return Unsupported("get_accChildCount"); }
    HRESULT get_accChild(VARIANT, IDispatch**) override { return Unsupported("get_accChild"); }
    HRESULT get_accName(VARIANT, BSTR*) override { return Unsupported("get_accName"); }
    HRESULT get_accValue(VARIANT, BSTR*) override { return Unsupported("get_accValue"); }
    HRESULT get_accDescription(VARIANT, BSTR*) override { return Unsupported("get_accDescription"); }
    HRESULT get_accRole(VARIANT, VARIANT*) override { return Unsupported("get_accRole"); }
    HRESULT get_accState(VARIANT, VARIANT*) override { return Unsupported("get_accState"); }
    HRESULT get_accHelp(VARIANT, BSTR*) override { return Unsupported("get_accHelp"); }
    HRESULT get_accHelpTopic(BSTR*, VARIANT, LONG*) override { return Unsupported("get_accHelpTopic"); }
    HRESULT get_accKeyboardShortcut(VARIANT, BSTR*) override { return Unsupported("get_accKeyboardShortcut"); }
    HRESULT get_accFocus(VARIANT*) override { return Unsupported("get_accFocus"); }
    HRESULT get_accSelection(VARIANT*) override { return Unsupported("get_accSelection"); }
    HRESULT get_accDefaultAction(VARIANT, BSTR*) override { return Unsupported("get_accDefaultAction"); }
    HRESULT accSelect(LONG, VARIANT) override { return Unsupported("accSelect"); }
    HRESULT accLocation(LONG*, LONG*, LONG*, LONG*, VARIANT) override { return Unsupported("accLocation"); }
    HRESULT accNavigate(LONG, VARIANT, VARIANT*) override { return Unsupported("accNavigate"); }
    HRESULT accHitTest(LONG, LONG, VARIANT*) override { return Unsupported("accHitTest"); }
    HRESULT accDoDefaultAction(VARIANT) override { return Unsupported("accDoDefaultAction"); }
    HRESULT put_accName(VARIANT, BSTR) override { return Unsupported("put_accName"); }
    HRESULT put_accValue(VARIANT, BSTR) override { return Unsupported("put_accValue"); }

private:
    // Every method beyond IUnknown ends here. The call is recorded with the object's address, so a
    // test can see which requests the program passed on to the standard object, and E_NOTIMPL
    // comes back with the out parameters untouched.
    HRESULT Unsupported(const char* method) {
        Lock lock(g_lock);
        RecordLocked(std::string("StdAccessible::") + method, Hex(this));
        return E_NOTIMPL;
    }

    // Starts at 1 for the creator: CreateStdAccessibleObject hands that reference to its caller,
    // who must release it.
    ULONG references_ = 1;
};

// The count is copied to a local first, because the member is gone once the object deletes itself.
// The record is erased before the delete, so the table holds no address of a dead object.
ULONG StandardAccessible::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        Lock lock(g_lock);
        g_state.standardObjects.erase(static_cast<IAccessible*>(this));
        delete this;
    }
    return left;
}

// The reference it adds is the client's, as the system's is until a client takes the object.
LRESULT FakeLresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN object) {
    Lock lock(g_lock);
    RecordLocked("LresultFromObject", std::to_string(wParam));
    if (!IsEqualIID(riid, IID_IAccessible) || object == nullptr) {
        Fail("LresultFromObject is faked for an IAccessible only");
    }
    // Checked before AddRef, so a forced failure leaves the object's reference count as it was.
    // The error is returned in place of the result, which is how the real function reports it.
    if (g_state.lresultFromObjectError != S_OK) {
        return g_state.lresultFromObjectError;
    }
    object->AddRef();
    const LRESULT result = g_state.nextObjectResult++;
    g_state.objectsForClients[result] = object;
    return result;
}

// The new object goes out with one reference, owned by the caller. Its window and object id are
// stored beside it, so a test can ask through StandardObject what it was made for.
HRESULT FakeCreateStdAccessibleObject(HWND window, LONG objectId, REFIID riid, void** object) {
    Lock lock(g_lock);
    RecordLocked("CreateStdAccessibleObject", Hex(window) + " " + std::to_string(objectId));
    if ((!IsEqualIID(riid, IID_IAccessible) && !IsEqualIID(riid, IID_IDispatch)) || object == nullptr) {
        Fail("CreateStdAccessibleObject is faked for an IAccessible or its IDispatch only");
    }
    StandardAccessible* made = new StandardAccessible;
    g_state.standardObjects[static_cast<IAccessible*>(made)] = {window, objectId};
    *object = static_cast<IAccessible*>(made);  // the same pointer for IDispatch, its first base
    return S_OK;
}

// "oleacc.dll" is a bare name. "C:oleacc.dll" is not, because a drive alone already says where to
// look.
bool IsBareName(const std::string& path) {
    return path.find('\\') == std::string::npos && path.find('/') == std::string::npos &&
           path.find(':') == std::string::npos;
}

// What Windows calls a fully qualified path: a drive with its root ("C:\\x"),
// or two backslashes (a share, "\\\\server\\x", or a device, "\\\\?\\C:\\x").
bool IsFullyQualified(const std::string& path) {
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const bool driveRoot = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                           isSeparator(path[2]);
    const bool twoBackslashes = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    return driveRoot || twoBackslashes;
}

// LoadLibraryExA's documentation: with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR the name
// "must specify a fully qualified path"; with the other search flags a bare
// name is searched for, and a path must be fully qualified.
bool SearchFlagsRefusePath(const std::string& path, DWORD flags) {
    if (IsFullyQualified(path)) {
        return false;
    }
    return (flags & LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR) != 0 || !IsBareName(path);
}

// user32's own module, the other one GetModuleHandleA knows.
char g_user32Module;

// Works like Kernel32Handle; GetProcAddress compares against this address to know which exports to
// offer.
HMODULE User32Module() {
    return reinterpret_cast<HMODULE>(&g_user32Module);
}

// Declared WINAPI because the program calls it through a pointer of that calling convention. The
// answer is the same for each window.
UINT WINAPI FakeGetDpiForWindow(HWND window) {
    Lock lock(g_lock);
    RecordLocked("GetDpiForWindow", Hex(window));
    return g_state.windowDpi;
}

// The main window's style, the only one the program frames: a caption, the
// system menu, the minimise and maximise boxes, visible or not.
constexpr DWORD FRAMED_STYLES = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE;

// The frame of the main window's style (a caption, a fixed border, no menu) at
// a DPI, as AdjustWindowRectExForDpi adds it around a client area: a border of
// 3 pixels and a caption of 19 at 96 DPI, each scaled and rounded on its own,
// so that a frame is not the one of 96 DPI scaled. At 96 DPI an 800 x 200
// window has a client area of 794 x 175, as under Wine.
RECT FrameAtDpi(UINT dpi) {
    const int border = MulDiv(3, static_cast<int>(dpi), 96);
    const int caption = MulDiv(19, static_cast<int>(dpi), 96);
    return RECT{border, border + caption, border, border};
}

BOOL WINAPI FakeAdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
    Lock lock(g_lock);
    RecordLocked("AdjustWindowRectExForDpi", Hex(reinterpret_cast<void*>(static_cast<uintptr_t>(style))) + " " +
                                                 std::to_string(menu) + " " + std::to_string(exStyle) + " " +
                                                 std::to_string(dpi));
    if (rect == nullptr || (style & WS_CAPTION) != WS_CAPTION || (style & ~FRAMED_STYLES) != 0 || menu ||
        exStyle != 0) {
        Fail("AdjustWindowRectExForDpi is faked for a captioned window without sizing border, menu or extended style");
    }
    const RECT frame = FrameAtDpi(dpi);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

BOOL WINAPI FakeEnableNonClientDpiScaling(HWND window) {
    Lock lock(g_lock);
    RecordLocked("EnableNonClientDpiScaling", Hex(window));
    return TRUE;
}

template <typename Function>
FARPROC AsExport(Function function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(function));
}

FARPROC User32Export(const std::string& name) {
    if (g_state.user32Exports.count(name) == 0) {
        return nullptr;
    }
    if (name == "GetDpiForWindow") {
        return AsExport(FakeGetDpiForWindow);
    }
    if (name == "AdjustWindowRectExForDpi") {
        return AsExport(FakeAdjustWindowRectExForDpi);
    }
    return AsExport(FakeEnableNonClientDpiScaling);
}

// The client area GetClientRect and ShowWindow see: the frame model's, or the
// one rectangle of SetClientRect.
RECT ClientRectOf(HWND window) {
    auto outer = g_state.outerSizes.find(window);
    if (!g_state.frameModel || outer == g_state.outerSizes.end()) {
        return g_state.clientRect;
    }
    const RECT frame = FrameAtDpi(g_state.windowDpi);
    return RECT{0, 0, outer->second.x - frame.left - frame.right, outer->second.y - frame.top - frame.bottom};
}

void RememberOuterSize(HWND window, int width, int height) {
    g_state.outerSizes[window] = POINT{width, height};
}

// WM_NCCREATE comes first; an answer of FALSE ends the creation with WM_NCDESTROY.
bool SendNcCreate(HWND window) {
    if (SendToProcedure(window, WM_NCCREATE, 0, 0) != FALSE) {
        return true;
    }
    SendToProcedure(window, WM_NCDESTROY, 0, 0);
    Lock lock(g_lock);
    FindWindowRecord(window)->destroyed = true;
    return false;
}

// The object behind an answer of LresultFromObject, taken as a client takes it;
// null for any other answer.
IAccessible* TakeIfGiven(LRESULT answer) {
    {
        Lock lock(g_lock);
        if (g_state.objectsForClients.count(answer) == 0) {
            return nullptr;
        }
    }
    return fake::TakeAccessible(answer);
}

LONG NumberOrNothing(HRESULT result, const VARIANT& answer, LONG nothing) {
    return result == S_OK && answer.vt == VT_I4 ? answer.lVal : nothing;
}

// An in-context hook runs inside NotifyWinEvent: what it reads is what the
// program had stored when it raised the event.
void ReadEventInContext(size_t index) {
    fake::WinEventRecord event;
    {
        Lock lock(g_lock);
        event = g_state.winEvents[index];
    }
    IAccessible* client =
        TakeIfGiven(SendToProcedure(event.window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)));
    if (client == nullptr) {
        return;
    }
    VARIANT child = {};
    child.vt = VT_I4;
    child.lVal = event.childId;
    VARIANT state = {};
    const HRESULT stateResult = client->get_accState(child, &state);
    VARIANT focus = {};
    const HRESULT focusResult = client->get_accFocus(&focus);
    client->Release();
    Lock lock(g_lock);
    fake::WinEventRecord& record = g_state.winEvents[index];
    record.readInContext = true;
    record.state = NumberOrNothing(stateResult, state, 0);
    record.focus = NumberOrNothing(focusResult, focus, fake::NOTHING_FOCUSED);
}

}  // namespace

namespace fake {

// Returns the fake to its initial state between tests. Handles and pointers from before must not
// be used afterwards: the strings and standard objects are freed, and the handle values start
// again at 0x1010.
void Reset() {
    Lock lock(g_lock);
    // The clients' references go first. The last one may destroy an object of the program, which
    // can then free its own strings and release its standard object, and those must have left the
    // tables before the loops below go through them.
    for (auto& [result, object] : g_state.objectsForClients) {
        object->Release();
    }
    for (BSTR text : g_state.strings) {
        delete[] text;
    }
    std::vector<IUnknown*> standardObjects;
    for (auto& [object, record] : g_state.standardObjects) {
        standardObjects.push_back(object);
    }
    // What is left was leaked, so it is deleted whatever its reference count. The cast goes back
    // down the way the pointer came, from IUnknown through IAccessible, and holds because only
    // StandardAccessible objects enter this table.
    for (IUnknown* object : standardObjects) {
        delete static_cast<StandardAccessible*>(static_cast<IAccessible*>(object));
    }
    g_state = State{};
}

// Hands out a copy made under the lock, as the other list readers below do, so a test can go
// through it while the program keeps adding calls.
std::vector<Call> Calls() {
    Lock lock(g_lock);
    return g_state.calls;
}

std::vector<std::string> CallNames() {
    Lock lock(g_lock);
    std::vector<std::string> names;
    for (const Call& call : g_state.calls) {
        names.push_back(call.function);
    }
    return names;
}

// Keeps the order and the repeats of the calls. For GetDC, Sleep, GetDC and a filter of GetDC
// alone, the result is GetDC twice.
std::vector<std::string> CallNamesAmong(const std::vector<std::string>& functions) {
    std::vector<std::string> names;
    for (const std::string& name : CallNames()) {
        if (std::find(functions.begin(), functions.end(), name) != functions.end()) {
            names.push_back(name);
        }
    }
    return names;
}

// Puts an outside event into the same list as the Win32 calls, so a test can check its order
// relative to them.
void Record(const std::string& function, const std::string& detail) {
    Lock lock(g_lock);
    RecordLocked(function, detail);
}

std::vector<std::string> Violations() {
    Lock lock(g_lock);
    return g_state.violations;
}

std::vector<MessageBoxRecord> MessageBoxes() {
    Lock lock(g_lock);
    return g_state.messageBoxes;
}

std::vector<PostRecord> Posts() {
    Lock lock(g_lock);
    return g_state.posts;
}

// Only what still waits to be fetched. Posts, in contrast, keeps each posted message even after
// GetMessageA has taken it.
std::vector<MSG> QueuedMessages() {
    Lock lock(g_lock);
    return {g_state.queue.begin(), g_state.queue.end()};
}

std::vector<TimerRecord> Timers() {
    Lock lock(g_lock);
    return g_state.timers;
}

// Applies to each SetTimer from now until Reset. The timers are recorded all the same, even when
// the forced result is 0.
void SetTimerResult(UINT_PTR result) {
    Lock lock(g_lock);
    g_state.timerResultSet = true;
    g_state.timerResult = result;
}

std::vector<DWORD> Sleeps() {
    Lock lock(g_lock);
    return g_state.sleeps;
}

std::vector<InvalidateRecord> Invalidations() {
    Lock lock(g_lock);
    return g_state.invalidations;
}

std::vector<ClassRecord> RegisteredClasses() {
    Lock lock(g_lock);
    return g_state.classes;
}

std::vector<CreateWindowRecord> CreatedWindows() {
    Lock lock(g_lock);
    return g_state.createdWindows;
}

HWND LastWindow() {
    Lock lock(g_lock);
    return g_state.lastWindow;
}

void FailRegisterClass() {
    Lock lock(g_lock);
    g_state.failRegisterClass = true;
}

// CreateWindowExA then returns null without sending the procedure a message. The attempt still
// appears in CreatedWindows.
void FailCreateWindowBeforeCreate() {
    Lock lock(g_lock);
    g_state.failCreateWindow = true;
}

void SetDestroyAfterFailedCreate(bool send) {
    Lock lock(g_lock);
    g_state.destroyAfterFailedCreate = send;
}

// The window is left open here and filled in when the message moves to the queue, so a test can
// call this before the program has created its window.
void QueueWhenIdle(UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(g_lock);
    MSG idle{};
    idle.message = message;
    idle.wParam = wParam;
    idle.lParam = lParam;
    g_state.idleMessages.push_back(idle);
}

// A different answer for each message, so a test can tell that a procedure returned
// DefWindowProcA's result and not a plain 0. For WM_CLOSE, 0x10, it is 0x5DEF0010.
LRESULT DefaultAnswer(UINT message) {
    return static_cast<LRESULT>(0x5DEF0000 + message);
}

void SetUiState(LRESULT hidden) {
    Lock lock(g_lock);
    g_state.uiState = hidden;
}

// Replaces the whole set, so an empty list lets go of all keys.
void HoldKeys(const std::vector<int>& keys) {
    Lock lock(g_lock);
    g_state.keysDown = {keys.begin(), keys.end()};
}

namespace {

struct KeypadKey {
    int digitKey;       // with Num Lock on
    int navigationKey;  // with Num Lock on and Shift held, or with Num Lock off
    UINT scanCode;
};

const KeypadKey KEYPAD_KEYS[] = {
    {VK_NUMPAD0, VK_INSERT, 0x52}, {VK_NUMPAD1, VK_END, 0x4F},   {VK_NUMPAD2, VK_DOWN, 0x50},
    {VK_NUMPAD3, VK_NEXT, 0x51},   {VK_NUMPAD4, VK_LEFT, 0x4B},  {VK_NUMPAD5, VK_CLEAR, 0x4C},
    {VK_NUMPAD6, VK_RIGHT, 0x4D},  {VK_NUMPAD7, VK_HOME, 0x47},  {VK_NUMPAD8, VK_UP, 0x48},
    {VK_NUMPAD9, VK_PRIOR, 0x49},  {VK_DECIMAL, VK_DELETE, 0x53},
};
constexpr UINT LEFT_SHIFT_SCAN_CODE = 0x2A;

// A key message's lParam: one repeat, the scan code, and for a release the
// previous state (down) and the transition (up).
LPARAM KeyData(UINT scanCode, bool release) {
    const uint32_t transition = release ? (1u << 30) | (1u << 31) : 0u;
    return static_cast<LPARAM>(1u | (scanCode << 16) | transition);
}

void SetKeyDown(int key, bool down) {
    Lock lock(g_lock);
    if (down) {
        g_state.keysDown.insert(key);
    } else {
        g_state.keysDown.erase(key);
    }
}

void DeliverKey(HWND window, UINT message, int key, UINT scanCode) {
    SetKeyDown(key, message == WM_KEYDOWN);
    SendToProcedure(window, message, static_cast<WPARAM>(key), KeyData(scanCode, message == WM_KEYUP));
}

}  // namespace

void PressKey(HWND window, int key) {
    bool shiftHeld = false;
    {
        Lock lock(g_lock);
        RecordLocked("PressKey", std::to_string(key));
        shiftHeld = g_state.keysDown.count(VK_SHIFT) != 0;
    }
    const KeypadKey* keypad = nullptr;
    for (const KeypadKey& each : KEYPAD_KEYS) {
        if (each.digitKey == key) {
            keypad = &each;
        }
    }
    const UINT scanCode = keypad != nullptr ? keypad->scanCode : 0;
    if (keypad == nullptr || !shiftHeld) {
        DeliverKey(window, WM_KEYDOWN, key, scanCode);
        DeliverKey(window, WM_KEYUP, key, scanCode);
        return;
    }
    DeliverKey(window, WM_KEYUP, VK_SHIFT, LEFT_SHIFT_SCAN_CODE);
    DeliverKey(window, WM_KEYDOWN, keypad->navigationKey, scanCode);
    DeliverKey(window, WM_KEYUP, keypad->navigationKey, scanCode);
    DeliverKey(window, WM_KEYDOWN, VK_SHIFT, LEFT_SHIFT_SCAN_CODE);
}

void FailLresultFromObject(HRESULT error) {
    Lock lock(g_lock);
    g_state.lresultFromObjectError = error;
}

void SetCoInitializeResult(HRESULT result) {
    Lock lock(g_lock);
    g_state.coInitializeResult = result;
}

void SetCloseWhenIdle(bool close) {
    Lock lock(g_lock);
    g_state.closeWhenIdle = close;
}

void SetClientRect(RECT rect) {
    Lock lock(g_lock);
    g_state.clientRect = rect;
}

void FailGetClientRect() {
    Lock lock(g_lock);
    g_state.failGetClientRect = true;
}

void SetMutexBehaviour(MutexBehaviour behaviour) {
    Lock lock(g_lock);
    g_state.mutexBehaviour = behaviour;
}

void SetClientOrigin(POINT origin) {
    Lock lock(g_lock);
    g_state.clientOrigin = origin;
}

std::vector<WinEventRecord> WinEvents() {
    Lock lock(g_lock);
    return g_state.winEvents;
}

// Plays the client that receives the answer to WM_GETOBJECT. A result can be taken once; a second
// try fails the test. The caller owns the returned reference and must release it.
IAccessible* TakeAccessible(LRESULT result) {
    IUnknown* object = nullptr;
    {
        Lock lock(g_lock);
        auto found = g_state.objectsForClients.find(result);
        if (found == g_state.objectsForClients.end()) {
            Fail("TakeAccessible of " + std::to_string(result) + ", which LresultFromObject never gave or was taken");
        }
        object = found->second;
        g_state.objectsForClients.erase(found);
    }
    void* accessible = nullptr;
    // Called with the lock released, because the object is the program's own code. It comes before
    // the Release below, since the reference held for the client may be the last one.
    if (object->QueryInterface(IID_IAccessible, &accessible) != S_OK) {
        Fail("TakeAccessible: the object is no IAccessible");
    }
    object->Release();
    return static_cast<IAccessible*>(accessible);
}

int LiveStrings() {
    Lock lock(g_lock);
    return static_cast<int>(g_state.strings.size());
}

// The pointer leads into the table, not to a copy. It holds until Reset, and shows the deleted
// mark if the object is deleted in the meantime. Deleted objects are found too.
const GdiObjectInfo* GdiObject(HGDIOBJ object) {
    Lock lock(g_lock);
    auto found = g_state.gdiObjects.find(object);
    return found == g_state.gdiObjects.end() ? nullptr : &found->second;
}

// Stock objects are left out, since the program does not own them and must not delete them. A
// result above 0 at the end of a test means a leak.
int LiveGdiObjects() {
    Lock lock(g_lock);
    int live = 0;
    for (auto& [handle, info] : g_state.gdiObjects) {
        if (info.kind != GdiKind::Stock && !info.deleted) {
            ++live;
        }
    }
    return live;
}

int OpenDeviceContexts() {
    Lock lock(g_lock);
    int open = 0;
    for (auto& [dc, context] : g_state.deviceContexts) {
        open += context.open ? 1 : 0;
    }
    return open;
}

// Makes each creation of that kind fail until Reset; the 0 is a placeholder that anyColor causes
// to be ignored.
void FailGdiCreation(GdiKind kind) {
    Lock lock(g_lock);
    g_state.gdiFailures.push_back({kind, true, 0});
}

void FailGdiCreation(GdiKind kind, COLORREF color) {
    Lock lock(g_lock);
    g_state.gdiFailures.push_back({kind, false, color});
}

Selected SelectedInto(HDC dc) {
    Lock lock(g_lock);
    const DeviceContext* context = FindOpenContext(dc, "SelectedInto");
    if (context == nullptr) {
        Fail("SelectedInto on a device context that is not open");
    }
    return {context->pen, context->brush, context->font};
}

std::vector<DrawRecord> Drawings() {
    Lock lock(g_lock);
    return g_state.drawings;
}

// Also answers for a deleted pen or brush, so a recorded drawing can be examined after the program
// has cleaned up. Stock objects are refused, because their stored color is only a filler.
COLORREF ColorOf(HGDIOBJ penOrBrush) {
    const GdiObjectInfo* info = GdiObject(penOrBrush);
    if (info == nullptr || (info->kind != GdiKind::Pen && info->kind != GdiKind::Brush)) {
        Fail("ColorOf " + Hex(penOrBrush) + ", which is not a pen or brush made by the program");
    }
    return info->color;
}

void SetWindowDpi(UINT dpi) {
    Lock lock(g_lock);
    g_state.windowDpi = dpi;
}

void RemoveUser32Export(const std::string& name) {
    Lock lock(g_lock);
    g_state.user32Exports.erase(name);
}

void UseFrameModel() {
    Lock lock(g_lock);
    g_state.frameModel = true;
}

std::vector<ShowRecord> Shows() {
    Lock lock(g_lock);
    return g_state.shows;
}

void SetHighContrastFlags(DWORD flags) {
    Lock lock(g_lock);
    g_state.highContrastFlags = flags;
}

void ReadEventsInContext() {
    Lock lock(g_lock);
    g_state.readEventsInContext = true;
}

void SetScreenDpi(int dpi) {
    Lock lock(g_lock);
    g_state.screenDpi = dpi;
}

void SetHighContrast(bool on) {
    SetHighContrastFlags(HIGH_CONTRAST_OTHER_FLAGS | (on ? HCF_HIGHCONTRASTON : 0));
}

void SetSysColor(int index, COLORREF color) {
    Lock lock(g_lock);
    g_state.sysColors[index] = color;
}

std::vector<WindowPositionRecord> WindowPositions() {
    Lock lock(g_lock);
    return g_state.windowPositions;
}

// Has to come before any key is added. The store is chosen when a key goes in, so a key already in
// the native store could no longer be opened once every access leads to store 0.
void UseWindows32Bit() {
    Lock lock(g_lock);
    if (!g_state.registry[0].empty() || !g_state.registry[1].empty()) {
        Fail("UseWindows32Bit after keys were put into the registry");
    }
    g_state.windows32 = true;
}

void AddRegistryKey(RegistryView view, const std::string& path) {
    Lock lock(g_lock);
    // The index operator alone creates a missing key and leaves an existing one with its values.
    g_state.registry[StoreOf(view)][Lower(path)];
}

// Creates the key when it is missing, and replaces a value whose name differs only in case. The
// bytes are not checked against the type, so a test can store a string without its terminating
// zero.
void SetRegistryValue(RegistryView view, const std::string& path, const std::string& name, DWORD type,
                      const std::vector<uint8_t>& bytes) {
    Lock lock(g_lock);
    g_state.registry[StoreOf(view)][Lower(path)].values[Lower(name)] = {type, bytes};
}

// Stores the terminating zero with the text, so "ab" takes 3 bytes.
void SetRegistryString(RegistryView view, const std::string& path, const std::string& name, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    SetRegistryValue(view, path, name, REG_SZ, bytes);
}

// From now on each query returns this result, whether or not the value exists, and writes neither
// type, data nor size.
void ForceQueryValueResult(LSTATUS result) {
    Lock lock(g_lock);
    g_state.queryResultForced = true;
    g_state.forcedQueryResult = result;
}

int OpenRegistryKeys() {
    Lock lock(g_lock);
    return static_cast<int>(
        std::count_if(g_state.openKeys.begin(), g_state.openKeys.end(), [](const OpenKey& key) { return key.open; }));
}

std::vector<RegistryOpenRecord> RegistryOpens() {
    Lock lock(g_lock);
    return g_state.registryOpens;
}

std::vector<RegistryQueryRecord> RegistryQueries() {
    Lock lock(g_lock);
    return g_state.registryQueries;
}

// If one path is added twice, the later entry is the one LoadLibraryExA finds, because its search
// runs to the end of the list.
void AddLibrary(const std::string& path, const std::map<std::string, FARPROC>& exports) {
    Lock lock(g_lock);
    g_state.libraries.push_back({path, exports});
}

std::vector<std::string> LoadLibraryPaths() {
    Lock lock(g_lock);
    return g_state.loadLibraryPaths;
}

std::vector<LoadRecord> LibraryLoads() {
    Lock lock(g_lock);
    return g_state.libraryLoads;
}

std::string SystemDirectory() {
    return SYSTEM_DIRECTORY;
}

// Puts the fake oleacc.dll in the system directory. Names in missing are taken out of its exports,
// so GetProcAddress answers null for them although the library loads.
void AddSystemOleacc(const std::set<std::string>& missing) {
    std::map<std::string, FARPROC> exports = {
        {"LresultFromObject", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(FakeLresultFromObject))},
        {"CreateStdAccessibleObject",
         reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(FakeCreateStdAccessibleObject))}};
    for (const std::string& name : missing) {
        exports.erase(name);
    }
    AddLibrary(SystemDirectory() + "\\oleacc.dll", exports);
}

void RemoveKernel32Export(const std::string& name) {
    Lock lock(g_lock);
    g_state.kernel32Exports.erase(name);
}

DWORD DefaultDllDirectories() {
    Lock lock(g_lock);
    return g_state.defaultDllDirectories;
}

int LiveStandardObjects() {
    Lock lock(g_lock);
    return static_cast<int>(g_state.standardObjects.size());
}

// Null for an object this fake did not make or that has been released for good. The pointer leads
// into the table and must not be kept beyond the object's life.
const StandardObjectRecord* StandardObject(IUnknown* object) {
    Lock lock(g_lock);
    auto found = g_state.standardObjects.find(object);
    return found == g_state.standardObjects.end() ? nullptr : &found->second;
}

}  // namespace fake

// ---------------------------------------------------------------- kernel32

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name) {
    Lock lock(g_lock);
    std::ostringstream detail;
    detail << "attributes=" << Hex(attributes) << " initialOwner=" << initialOwner << " name=" << (name ? name : "");
    RecordLocked("CreateMutexA", detail.str());
    switch (g_state.mutexBehaviour) {
    case fake::MutexBehaviour::Fails:
        g_state.lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    // The handle is valid here as well. Only the last error tells the program that another
    // instance holds the mutex, so it must read it before another call changes it.
    case fake::MutexBehaviour::AlreadyExists:
        g_state.lastError = ERROR_ALREADY_EXISTS;
        return NewHandle<HANDLE>();
    case fake::MutexBehaviour::Created:
        break;
    }
    // Cleared on success, so an error left over from an earlier call is not mistaken for
    // ERROR_ALREADY_EXISTS.
    g_state.lastError = ERROR_SUCCESS;
    return NewHandle<HANDLE>();
}

BOOL ReleaseMutex(HANDLE mutex) {
    Lock lock(g_lock);
    RecordLocked("ReleaseMutex", Hex(mutex));
    return TRUE;
}

// The wait succeeds at once, whatever the handle or the timeout; the timeout is only recorded.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    Lock lock(g_lock);
    RecordLocked("WaitForSingleObject", Hex(handle) + " timeout=" + std::to_string(milliseconds));
    return WAIT_OBJECT_0;
}

// Neither this nor SetLastError is recorded as a call. The value is shared by all threads here,
// while Windows keeps one for each thread.
DWORD GetLastError(void) {
    Lock lock(g_lock);
    return g_state.lastError;
}

void SetLastError(DWORD error) {
    Lock lock(g_lock);
    g_state.lastError = error;
}

// Returns immediately and only notes the time, so tests of retries and delays take no real time.
void Sleep(DWORD milliseconds) {
    Lock lock(g_lock);
    RecordLocked("Sleep", std::to_string(milliseconds));
    g_state.sleeps.push_back(milliseconds);
}

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags) {
    Lock lock(g_lock);
    const std::string given = fileName ? fileName : "";
    RecordLocked("LoadLibraryExA", given + " flags=" + Hex(reinterpret_cast<void*>(static_cast<uintptr_t>(flags))));
    const DWORD searchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                              LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                              LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (file != nullptr || (flags & ~(searchFlags | LOAD_WITH_ALTERED_SEARCH_PATH)) != 0) {
        Fail("LoadLibraryExA is faked without a file handle and for the search flags only");
    }
    g_state.loadLibraryPaths.push_back(given);
    HMODULE result = nullptr;
    const bool refused = ((flags & searchFlags) != 0 && g_state.kernel32Exports.count("AddDllDirectory") == 0) ||
                         ((flags & searchFlags) != 0 && (flags & LOAD_WITH_ALTERED_SEARCH_PATH) != 0) ||
                         ((flags & searchFlags) != 0 && SearchFlagsRefusePath(given, flags));
    if (refused) {
        g_state.lastError = ERROR_INVALID_PARAMETER;
    } else {
        std::string path = given;
        if (IsBareName(given)) {
            if ((flags & LOAD_LIBRARY_SEARCH_SYSTEM32) == 0) {
                Violation("LoadLibraryExA of \"" + given + "\" without a folder: the search could reach the program's folder");
            }
            path = std::string(SYSTEM_DIRECTORY) + "\\" + given;
        }
        for (Library& library : g_state.libraries) {
            if (Lower(library.path) == Lower(path)) {
                result = reinterpret_cast<HMODULE>(&library);
            }
        }
        if (result == nullptr) {
            g_state.lastError = ERROR_MOD_NOT_FOUND;
        }
    }
    g_state.libraryLoads.push_back({given, flags, result});
    return result;
}

// The names are compared without case but with their extension, so "KERNEL32.DLL" is found, while
// "kernel32" or a null name aborts the test.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    Lock lock(g_lock);
    const std::string name = moduleName ? moduleName : "";
    RecordLocked("GetModuleHandleA", name);
    if (Lower(name) == "kernel32.dll") {
        return Kernel32Handle();
    }
    if (Lower(name) == "user32.dll") {
        return User32Module();
    }
    Fail("GetModuleHandleA is faked for kernel32.dll and user32.dll only, not " + name);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    Lock lock(g_lock);
    RecordLocked("GetSystemDirectoryA", std::to_string(size));
    const UINT length = static_cast<UINT>(std::strlen(SYSTEM_DIRECTORY));
    // The directory has 19 characters. A size of 19 is too small for the terminating zero: nothing
    // is written and 20, the size needed, is returned. A size of 20 gets the text and the answer
    // 19, so a caller detects failure by a result not below its size.
    if (size <= length) {
        return length + 1;
    }
    std::memcpy(buffer, SYSTEM_DIRECTORY, length + 1);
    return length;
}

BOOL SetDllDirectoryA(LPCSTR pathName) {
    Lock lock(g_lock);
    RecordLocked("SetDllDirectoryA", pathName == nullptr ? "null" : "\"" + std::string(pathName) + "\"");
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    Lock lock(g_lock);
    std::string name = procName ? procName : "";
    RecordLocked("GetProcAddress", name);
    if (module == Kernel32Handle()) {
        return Kernel32Export(name);
    }
    if (module == User32Module()) {
        return User32Export(name);
    }
    for (Library& library : g_state.libraries) {
        if (reinterpret_cast<HMODULE>(&library) == module) {
            auto found = library.exports.find(name);
            return found == library.exports.end() ? nullptr : found->second;
        }
    }
    Fail("GetProcAddress on a module that was never loaded");
}

// Rounded half away from zero, -1 for a zero denominator or a result beyond 32
// bits, as Windows computes it.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    // The product of two 32-bit numbers fits into 64 bits, so the multiplication cannot overflow
    // before the division brings it back down.
    int64_t product = int64_t{number} * numerator;
    int64_t divisor = denominator;
    // Moves the sign from the divisor to the product, so the rounding below has to look at one
    // sign only.
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Adds half the divisor, away from zero, before the division cuts off. For 10 * 120 / 96,
    // which is 12.5, (1200 + 48) / 96 gives 13; for -10 it is (-1200 - 48) / 96, so -13.
    const int64_t result = (product >= 0 ? product + divisor / 2 : product - divisor / 2) / divisor;
    // The limits are symmetric, so -2147483648 also counts as out of range although an int could
    // hold it.
    if (result > INT32_MAX || result < -INT32_MAX) {
        return -1;
    }
    return static_cast<int>(result);
}

// Only the ANSI texts the program is made of: a byte beyond ASCII would need a code page.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength) {
    Lock lock(g_lock);
    if (codePage != CP_ACP || flags != 0 || length != -1) {
        Fail("MultiByteToWideChar is faked for CP_ACP, no flags and a zero-terminated text only");
    }
    // Counts the terminating zero, because a length of -1 asks for it to be converted too. "abc"
    // needs 4.
    const int needed = static_cast<int>(std::strlen(text)) + 1;
    if (std::any_of(text, text + needed, [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
        Fail(std::string("MultiByteToWideChar of a byte beyond ASCII in \"") + text + "\"");
    }
    // A size of 0 is the question how large the buffer must be; the wide pointer is not touched
    // and may be null.
    if (wideLength == 0) {
        return needed;
    }
    if (wideLength < needed) {
        g_state.lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    // Widening char by char is correct only because the check above has ruled out bytes beyond
    // ASCII, whose meaning depends on the code page.
    std::copy(text, text + needed, wide);
    return needed;
}

// ---------------------------------------------------------------- advapi32

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, HKEY* result) {
    Lock lock(g_lock);
    std::string path = subKey ? subKey : "";
    std::ostringstream detail;
    detail << path << " options=" << options << " access=" << std::hex << desired;
    RecordLocked("RegOpenKeyExA", detail.str());
    if (key != HKEY_LOCAL_MACHINE) {
        Fail("RegOpenKeyExA outside HKEY_LOCAL_MACHINE");
    }
    auto& view = g_state.registry[ViewOf(desired)];
    auto found = view.find(Lower(path));
    LSTATUS status = found == view.end() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
    // Recorded before the early return, so failed openings show up in RegistryOpens as well. On
    // failure the caller's key variable stays as it was.
    g_state.registryOpens.push_back({path, desired, status});
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Each opening gets a record of its own, even for the same key, and needs its own RegCloseKey.
    g_state.openKeys.push_back({&found->second, true});
    *result = reinterpret_cast<HKEY>(&g_state.openKeys.back());
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    Lock lock(g_lock);
    std::string name = valueName ? valueName : "";
    // Read now, because dataSize is both input and output and is overwritten with the needed size
    // further down.
    DWORD offered = dataSize ? *dataSize : 0;
    RecordLocked("RegQueryValueExA", name + " size=" + std::to_string(offered));
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (open == nullptr || !open->open || reserved != nullptr) {
        Fail("RegQueryValueExA on a key that is not open, or with a reserved argument");
    }
    LSTATUS status = ERROR_SUCCESS;
    auto found = open->key->values.find(Lower(name));
    // The forced result goes before the lookup, so it also hides a value that exists, and the
    // output arguments stay untouched.
    if (g_state.queryResultForced) {
        status = g_state.forcedQueryResult;
    } else if (found == open->key->values.end()) {
        status = ERROR_FILE_NOT_FOUND;
    } else {
        const RegistryValue& value = found->second;
        DWORD needed = static_cast<DWORD>(value.bytes.size());
        if (type) {
            *type = value.type;
        }
        // With 8 bytes offered for a 12-byte value the answer is ERROR_MORE_DATA, the buffer stays
        // untouched and the size becomes 12. A null buffer is a size query and succeeds, with the
        // same 12.
        if (data != nullptr && needed > offered) {
            status = ERROR_MORE_DATA;
        } else if (data != nullptr) {
            if (needed > 0) {  // an empty value has no bytes to copy, and no pointer
                std::memcpy(data, value.bytes.data(), needed);
            }
            FillBeyondValue(data, needed, offered);
        }
        if (dataSize) {
            *dataSize = needed;
        }
    }
    g_state.registryQueries.push_back({name, offered, status});
    return status;
}

// The record is marked closed and stays in the deque, so closing the same key twice is seen and
// the addresses of other open keys remain valid.
LSTATUS RegCloseKey(HKEY key) {
    Lock lock(g_lock);
    RecordLocked("RegCloseKey", Hex(key));
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (open == nullptr || !open->open) {
        Violation("RegCloseKey on a key that is not open");
        return ERROR_INVALID_HANDLE;
    }
    open->open = false;
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------- user32

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    Lock lock(g_lock);
    std::string name = windowClass->lpszClassName ? windowClass->lpszClassName : "";
    RecordLocked("RegisterClassA", name);
    if (g_state.failRegisterClass) {
        return 0;
    }
    // The class name is kept as a string of its own, because the copied WNDCLASSA still points at
    // the caller's text. CreateWindowExA matches against this string.
    g_state.classes.push_back({*windowClass, name});
    return static_cast<ATOM>(0xC000 + g_state.classes.size());
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    Lock lock(g_lock);
    // The name is recorded as a number, since it may be a resource id made by MAKEINTRESOURCE and
    // not a pointer to text.
    RecordLocked("LoadIconA", Hex(instance) + " " + Hex(name));
    return NewHandle<HICON>();
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    Lock lock(g_lock);
    RecordLocked("LoadCursorA", Hex(instance) + " " + Hex(name));
    return NewHandle<HCURSOR>();
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    HWND window = nullptr;
    bool destroyAfterFailure = true;
    {
        Lock lock(g_lock);
        std::string name = className ? className : "";
        RecordLocked("CreateWindowExA", name + " \"" + (windowName ? windowName : "") + "\"");
        g_state.createdWindows.push_back(
            {exStyle, name, windowName ? windowName : "", style, x, y, width, height, parent, menu, instance, param});
        if (g_state.failCreateWindow) {
            return nullptr;
        }
        auto found = std::find_if(g_state.classes.begin(), g_state.classes.end(),
                                  [&](const fake::ClassRecord& record) { return record.className == name; });
        if (found == g_state.classes.end()) {
            Fail("CreateWindowExA with a class that was never registered: " + name);
        }
        window = NewHandle<HWND>();
        g_state.windows[window] = {found->windowClass.lpfnWndProc, false, windowName ? windowName : ""};
        g_state.lastWindow = window;
        RememberOuterSize(window, width, height);
        destroyAfterFailure = g_state.destroyAfterFailedCreate;
    }
    if (!SendNcCreate(window)) {
        return nullptr;
    }
    if (SendToProcedure(window, WM_CREATE, 0, 0) == -1) {
        if (destroyAfterFailure) {
            DestroyWindowRecord(window);
        } else {
            SendToProcedure(window, WM_NCDESTROY, 0, 0);
        }
        return nullptr;
    }
    return window;
}

// The checks run under the lock, the two messages after its release. A window already destroyed or
// unknown is a violation and answers FALSE without sending anything.
BOOL DestroyWindow(HWND window) {
    {
        Lock lock(g_lock);
        RecordLocked("DestroyWindow", Hex(window));
        Window* record = FindWindowRecord(window);
        if (record == nullptr || record->destroyed) {
            Violation("DestroyWindow on a window that does not exist");
            return FALSE;
        }
    }
    DestroyWindowRecord(window);
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    Lock lock(g_lock);
    RecordLocked("ShowWindow", Hex(window) + " " + std::to_string(command));
    g_state.shows.push_back({window, command, ClientRectOf(window)});
    return FALSE;
}

BOOL UpdateWindow(HWND window) {
    Lock lock(g_lock);
    RecordLocked("UpdateWindow", Hex(window));
    return TRUE;
}

// Tries the queue first, then the idle messages, then closing the last window, and starts over
// after each step that may have filled the queue. It does not block: when nothing more can arrive,
// it aborts the test.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    {
        Lock lock(g_lock);
        RecordLocked("GetMessageA", Hex(window) + " " + std::to_string(filterMin) + " " + std::to_string(filterMax));
    }
    bool closed = false;
    for (;;) {
        HWND closing = nullptr;
        {
            Lock lock(g_lock);
            // Takes the oldest message that passes the filter and leaves those before it in place.
            // WM_QUIT gets no special place and waits its turn.
            auto found = std::find_if(g_state.queue.begin(), g_state.queue.end(), [&](const MSG& queued) {
                return PassesFilter(queued, window, filterMin, filterMax);
            });
            if (found != g_state.queue.end()) {
                *message = *found;
                g_state.queue.erase(found);
                return message->message == WM_QUIT ? FALSE : TRUE;
            }
            // Moves one idle message and searches again. One that the filter rejects stays in the
            // queue, and the next round brings up the following one.
            if (!g_state.idleMessages.empty()) {
                MSG idle = g_state.idleMessages.front();
                g_state.idleMessages.pop_front();
                idle.hwnd = g_state.lastWindow;
                g_state.queue.push_back(idle);
                continue;
            }
            if (!g_state.closeWhenIdle) {
                Fail("GetMessageA with nothing for it in the queue: the test never ends the loop");
            }
            // The window is closed at most once per call. Without this stop, a filter that lets
            // nothing through would keep the loop going.
            if (closed) {
                Fail("GetMessageA: after the window closed, still nothing in the queue passes the filter");
            }
            closing = g_state.lastWindow;
            Window* record = FindWindowRecord(closing);
            if (record == nullptr || record->destroyed) {
                Fail("GetMessageA with nothing for it in the queue and no window left to close");
            }
        }
        // Sent with the lock released. In the usual course the procedure passes WM_CLOSE to
        // DefWindowProcA, that destroys the window, the program answers WM_DESTROY with
        // PostQuitMessage, and the next round finds WM_QUIT and returns FALSE.
        SendToProcedure(closing, WM_CLOSE, 0, 0);
        closed = true;
    }
}

// Makes no WM_CHAR from a key message; FALSE says that nothing was translated.
BOOL TranslateMessage(const MSG* message) {
    Lock lock(g_lock);
    RecordLocked("TranslateMessage", std::to_string(message->message));
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
    {
        Lock lock(g_lock);
        RecordLocked("DispatchMessageA", std::to_string(message->message));
    }
    return SendToProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

namespace {

// The keyboard cues' flags after a WM_CHANGEUISTATE's or WM_UPDATEUISTATE's action.
LRESULT ChangedUiState(LRESULT state, WPARAM wParam) {
    // The low word of wParam holds the action, the high word the cues it concerns. From state 0,
    // UIS_SET with UISF_HIDEFOCUS gives UISF_HIDEFOCUS, and UIS_CLEAR with the same flag leads
    // back to 0. Other actions change nothing.
    const LRESULT flags = HIWORD(wParam);
    if (LOWORD(wParam) == UIS_SET) {
        return state | flags;
    }
    if (LOWORD(wParam) == UIS_CLEAR) {
        return state & ~flags;
    }
    return state;
}

}  // namespace

// Carries out the few default actions the program depends on. Apart from WM_QUERYUISTATE, which
// returns the state itself, each message ends with DefaultAnswer. DestroyWindow and
// SendToProcedure are called with the lock released, because both run the program's procedure.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        Lock lock(g_lock);
        RecordLocked("DefWindowProcA",
                     std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    if (message == WM_QUERYUISTATE) {
        Lock lock(g_lock);
        return g_state.uiState;
    }
    if (message == WM_UPDATEUISTATE) {
        Lock lock(g_lock);
        g_state.uiState = ChangedUiState(g_state.uiState, wParam);
    }
    // A top-level window, as every window of the program is, passes a change
    // that changes something on to itself as WM_UPDATEUISTATE.
    if (message == WM_CHANGEUISTATE) {
        bool changes = false;
        {
            Lock lock(g_lock);
            // Only compares. The state itself changes when WM_UPDATEUISTATE has gone through the
            // window's procedure and come back here, so a procedure that keeps that message to
            // itself also keeps the state as it was.
            changes = ChangedUiState(g_state.uiState, wParam) != g_state.uiState;
        }
        if (changes) {
            SendToProcedure(window, WM_UPDATEUISTATE, wParam, lParam);
        }
    }
    return fake::DefaultAnswer(message);
}

// Goes straight to the procedure and returns its answer, past the queue. Messages that the fake
// sends on its own do not appear under this name.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        Lock lock(g_lock);
        RecordLocked("SendMessageA",
                     std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    }
    return SendToProcedure(window, message, wParam, lParam);
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
    Lock lock(g_lock);
    RecordLocked("GetWindowTextA", Hex(window));
    const Window* record = FindWindowRecord(window);
    if (record == nullptr || size <= 0) {
        return 0;
    }
    // Leaves room for the terminating zero: with a size of 5, the title "Mixer" becomes "Mixe" and
    // the result is 4. With an unknown window or no room at all, the buffer is not written.
    const std::string title = record->title.substr(0, static_cast<size_t>(size - 1));
    std::memcpy(text, title.c_str(), title.size() + 1);
    return static_cast<int>(title.size());
}

SHORT GetKeyState(int key) {
    Lock lock(g_lock);
    RecordLocked("GetKeyState", std::to_string(key));
    // A held key sets the high bit, which makes the SHORT negative. The low bit, the toggle state,
    // stays 0.
    return g_state.keysDown.count(key) != 0 ? static_cast<SHORT>(0x8000) : 0;
}

// The message has no window, so a GetMessageA that filters by window does not receive it. The exit
// code travels in wParam.
void PostQuitMessage(int exitCode) {
    Lock lock(g_lock);
    RecordLocked("PostQuitMessage", std::to_string(exitCode));
    MSG quit{};
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WPARAM>(exitCode);
    g_state.queue.push_back(quit);
}

// Kept twice: in posts for good, as evidence for the test, and in the queue until GetMessageA
// takes it.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(g_lock);
    RecordLocked("PostMessageA", Hex(window) + " " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                                     std::to_string(lParam));
    g_state.posts.push_back({window, message, wParam, lParam});
    MSG posted{};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    g_state.queue.push_back(posted);
    return TRUE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Lock lock(g_lock);
    std::string boxText = text ? text : "";
    std::string boxCaption = caption ? caption : "";
    RecordLocked("MessageBoxA", Hex(owner) + " \"" + boxText + "\" \"" + boxCaption + "\" " + std::to_string(type));
    // A WM_QUIT ends every modal loop: the box's loop takes it, posts it again
    // for the caller's loop and ends before the user could press a button.
    const bool quitPending = std::any_of(g_state.queue.begin(), g_state.queue.end(),
                                         [](const MSG& queued) { return queued.message == WM_QUIT; });
    g_state.messageBoxes.push_back({owner, boxText, boxCaption, type, quitPending});
    return quitPending ? 0 : IDOK;
}

// No clock runs behind it: WM_TIMER does not come by itself, so a test has to deliver it. Of the
// timer procedure only its presence is recorded.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
    Lock lock(g_lock);
    RecordLocked("SetTimer", Hex(window) + " " + std::to_string(id) + " " + std::to_string(elapse));
    g_state.timers.push_back({true, window, id, elapse, timerProc != nullptr});
    return g_state.timerResultSet ? g_state.timerResult : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    Lock lock(g_lock);
    RecordLocked("KillTimer", Hex(window) + " " + std::to_string(id));
    g_state.timers.push_back({false, window, id, 0, false});
    return TRUE;
}

// Records whether the whole window was meant, not the rectangle itself, and queues no WM_PAINT.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    Lock lock(g_lock);
    RecordLocked("InvalidateRect", Hex(window) + (rect ? " rect" : " all") + " erase=" + std::to_string(erase));
    g_state.invalidations.push_back({window, rect == nullptr, erase != FALSE});
    return TRUE;
}

// Opens a context that EndPaint finds again through the hdc in the paint record, so the program
// must hand that same record back.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    Lock lock(g_lock);
    RecordLocked("BeginPaint", Hex(window));
    *paint = PAINTSTRUCT{};
    paint->hdc = OpenDeviceContext(window);
    paint->rcPaint = g_state.clientRect;
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    Lock lock(g_lock);
    RecordLocked("EndPaint", Hex(window));
    CloseDeviceContext(paint->hdc, "EndPaint");
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    Lock lock(g_lock);
    RecordLocked("GetClientRect", Hex(window));
    if (g_state.failGetClientRect) {
        return FALSE;
    }
    *rect = ClientRectOf(window);
    return TRUE;
}

HDC GetDC(HWND window) {
    Lock lock(g_lock);
    RecordLocked("GetDC", Hex(window));
    return OpenDeviceContext(window);
}

int ReleaseDC(HWND window, HDC dc) {
    Lock lock(g_lock);
    RecordLocked("ReleaseDC", Hex(window) + " " + Hex(dc));
    // Another window than at GetDC is a violation, but the context is closed all the same, so one
    // mistake does not also count as a leak.
    auto found = g_state.deviceContexts.find(dc);
    if (found != g_state.deviceContexts.end() && found->second.window != window) {
        Violation("ReleaseDC with another window than GetDC had");
    }
    CloseDeviceContext(dc, "ReleaseDC");
    return 1;
}

// A negative length means the text runs to its terminating zero. The rectangle is not adjusted and
// the height is a fixed 24, so nothing is measured, whatever the format asks for.
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    Lock lock(g_lock);
    std::string drawn = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    RecordLocked("DrawTextA", "\"" + drawn + "\"");
    RecordDrawing(fake::DrawKind::Text, dc, *rect, drawn, format);
    return 24;
}

// The exact reverse of ScreenToClient. With an origin of 100,50 the client point 5,5 becomes
// 105,55.
BOOL ClientToScreen(HWND window, POINT* point) {
    Lock lock(g_lock);
    RecordLocked("ClientToScreen", Hex(window));
    point->x += g_state.clientOrigin.x;
    point->y += g_state.clientOrigin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    Lock lock(g_lock);
    RecordLocked("ScreenToClient", Hex(window));
    point->x -= g_state.clientOrigin.x;
    point->y -= g_state.clientOrigin.y;
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    Lock lock(g_lock);
    RecordLocked("DrawFocusRect", std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                                      std::to_string(rect->right) + "," + std::to_string(rect->bottom));
    RecordDrawing(fake::DrawKind::FocusRect, dc, *rect, "", 0);
    return TRUE;
}

void NotifyWinEvent(DWORD event, HWND window, LONG objectId, LONG childId) {
    size_t index = 0;
    bool readInContext = false;
    {
        Lock lock(g_lock);
        RecordLocked("NotifyWinEvent", std::to_string(event) + " " + Hex(window) + " " + std::to_string(objectId) +
                                           " " + std::to_string(childId));
        g_state.winEvents.push_back({event, window, objectId, childId});
        index = g_state.winEvents.size() - 1;
        readInContext = g_state.readEventsInContext && objectId == OBJID_CLIENT;
    }
    if (readInContext) {
        ReadEventInContext(index);
    }
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Lock lock(g_lock);
    RecordLocked("SetWindowPos", Hex(window) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                                     std::to_string(width) + "x" + std::to_string(height) + " " +
                                     std::to_string(flags));
    g_state.windowPositions.push_back({window, insertAfter, x, y, width, height, flags});
    if ((flags & SWP_NOSIZE) == 0) {
        RememberOuterSize(window, width, height);
    }
    return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni) {
    Lock lock(g_lock);
    RecordLocked("SystemParametersInfoA", std::to_string(action) + " " + std::to_string(param));
    auto* highContrast = static_cast<HIGHCONTRASTA*>(data);
    if (action != SPI_GETHIGHCONTRAST || param != sizeof(HIGHCONTRASTA) || highContrast == nullptr ||
        highContrast->cbSize != sizeof(HIGHCONTRASTA) || winIni != 0) {
        Fail("SystemParametersInfoA is faked for SPI_GETHIGHCONTRAST with its record's size only");
    }
    highContrast->dwFlags = g_state.highContrastFlags;
    highContrast->lpszDefaultScheme = nullptr;
    return TRUE;
}

DWORD GetSysColor(int index) {
    Lock lock(g_lock);
    RecordLocked("GetSysColor", std::to_string(index));
    auto found = g_state.sysColors.find(index);
    // A color not set by a test carries its index in the red byte, so a wrong index shows in the
    // drawing: index 5 gives RGB(5, 0x51, 0xA7), index 8 gives RGB(8, 0x51, 0xA7).
    return found != g_state.sysColors.end() ? found->second : RGB(index, 0x51, 0xA7);
}

// ---------------------------------------------------------------- oleaut32

// ---------------------------------------------------------------- ole32

HRESULT CoInitializeEx(LPVOID reserved, DWORD flags) {
    Lock lock(g_lock);
    RecordLocked("CoInitializeEx", Hex(reserved) + " " + std::to_string(flags));
    return g_state.coInitializeResult;
}

void CoUninitialize(void) {
    Lock lock(g_lock);
    RecordLocked("CoUninitialize", "");
}

// A plain array without the length that a real BSTR carries in front, so the end of the text is
// found by its terminating zero. The set entry is what SysFreeString and LiveStrings go by.
BSTR SysAllocString(const OLECHAR* text) {
    Lock lock(g_lock);
    const size_t length = std::wcslen(text);
    BSTR copy = new OLECHAR[length + 1];
    std::copy(text, text + length + 1, copy);
    g_state.strings.insert(copy);
    return copy;
}

void SysFreeString(BSTR text) {
    Lock lock(g_lock);
    if (text == nullptr) {
        return;
    }
    // Erasing doubles as the check. An address not in the set is only reported and not deleted,
    // since deleting it would damage the heap and end the test without an explanation.
    if (g_state.strings.erase(text) == 0) {
        Violation("SysFreeString of a string SysAllocString never made, or freed twice");
        return;
    }
    delete[] text;
}

// ---------------------------------------------------------------- gdi32

HGDIOBJ GetStockObject(int object) {
    Lock lock(g_lock);
    RecordLocked("GetStockObject", std::to_string(object));
    return StockObject(object);
}

HPEN CreatePen(int style, int width, COLORREF color) {
    Lock lock(g_lock);
    RecordLocked("CreatePen", std::to_string(style) + " " + std::to_string(width) + " " + std::to_string(color));
    return static_cast<HPEN>(NewGdiObject(fake::GdiKind::Pen, color, style, width, nullptr));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    Lock lock(g_lock);
    RecordLocked("CreateBrushIndirect", std::to_string(brush->lbStyle) + " " + std::to_string(brush->lbColor));
    return static_cast<HBRUSH>(
        NewGdiObject(fake::GdiKind::Brush, brush->lbColor, static_cast<int>(brush->lbStyle), 0, nullptr));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    Lock lock(g_lock);
    // The face name may fill its whole array without a terminating zero, so the length is bounded
    // by LF_FACESIZE.
    RecordLocked("CreateFontIndirectA", std::string(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE)));
    return static_cast<HFONT>(NewGdiObject(fake::GdiKind::Font, 0, 0, 0, font));
}

// Unknown, stock and already deleted objects are refused. One still selected into an open context
// is reported too, but is marked deleted anyway, so it does not show up as a leak as well.
BOOL DeleteObject(HGDIOBJ object) {
    Lock lock(g_lock);
    RecordLocked("DeleteObject", Hex(object));
    auto found = g_state.gdiObjects.find(object);
    if (found == g_state.gdiObjects.end() || found->second.deleted || found->second.kind == fake::GdiKind::Stock) {
        Violation("DeleteObject on " + Hex(object) + ", which is unknown, a stock object or already deleted");
        return FALSE;
    }
    if (IsSelectedAnywhere(object)) {
        Violation("DeleteObject on " + Hex(object) + " while it is selected into a device context");
    }
    found->second.deleted = true;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Lock lock(g_lock);
    RecordLocked("SelectObject", Hex(dc) + " " + Hex(object));
    // A null object usually comes from a failed creation. It is ignored without a violation and
    // the selection stays, so the program must not select the returned null back as if it were the
    // previous object.
    if (object == nullptr) {
        return nullptr;
    }
    DeviceContext* context = FindOpenContext(dc, "SelectObject");
    auto found = g_state.gdiObjects.find(object);
    // For a closed context FindOpenContext has already recorded a violation, so this case leaves
    // two of them.
    if (context == nullptr || found == g_state.gdiObjects.end() || found->second.deleted) {
        Violation("SelectObject of " + Hex(object) + ", which is unknown or deleted, or into a closed context");
        return nullptr;
    }
    HGDIOBJ* slot = nullptr;
    switch (found->second.kind) {
    case fake::GdiKind::Pen:
        slot = &context->pen;
        break;
    case fake::GdiKind::Brush:
        slot = &context->brush;
        break;
    case fake::GdiKind::Font:
        slot = &context->font;
        break;
    case fake::GdiKind::Stock:
        // A stock object does not record whether it is a pen, brush or font. The two default
        // numbers lead to the pen and font slots, and any other stock object is treated as a
        // brush.
        slot = found->second.style == STOCK_DEFAULT_PEN    ? &context->pen
               : found->second.style == STOCK_DEFAULT_FONT ? &context->font
                                                           : &context->brush;
        break;
    }
    // The replaced object goes back to the caller, who has to select it again before the context
    // is closed.
    HGDIOBJ previous = *slot;
    *slot = object;
    return previous;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Lock lock(g_lock);
    RecordLocked("FillRect", Hex(dc) + " " + Hex(brush));
    DeviceContext* context = FindOpenContext(dc, "FillRect");
    if (context == nullptr) {
        return 0;
    }
    // Written directly and not through RecordDrawing, because FillRect paints with the brush it is
    // given and not with the selected one.
    g_state.drawings.push_back({fake::DrawKind::Fill, dc, *rect, "", 0, context->pen, brush, context->font,
                                context->textColor, context->backgroundMode});
    return 1;
}

// Gives the screen's DPI, which a test sets apart from the window's, so it can tell which of the
// two sources the program used.
int GetDeviceCaps(HDC dc, int index) {
    Lock lock(g_lock);
    RecordLocked("GetDeviceCaps", Hex(dc) + " " + std::to_string(index));
    if (index != LOGPIXELSY) {
        Fail("GetDeviceCaps is faked for LOGPIXELSY only");
    }
    return FindOpenContext(dc, "GetDeviceCaps") != nullptr ? g_state.screenDpi : 0;
}

// Returns the former mode so the program can restore it, or 0 for a closed context, which is how
// Windows reports failure.
int SetBkMode(HDC dc, int mode) {
    Lock lock(g_lock);
    RecordLocked("SetBkMode", Hex(dc) + " " + std::to_string(mode));
    DeviceContext* context = FindOpenContext(dc, "SetBkMode");
    if (context == nullptr) {
        return 0;
    }
    int previous = context->backgroundMode;
    context->backgroundMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    Lock lock(g_lock);
    RecordLocked("SetTextColor", Hex(dc) + " " + std::to_string(color));
    DeviceContext* context = FindOpenContext(dc, "SetTextColor");
    if (context == nullptr) {
        return 0;
    }
    COLORREF previous = context->textColor;
    context->textColor = color;
    return previous;
}

// Records the coordinates as given. The outline and filling show in the pen and brush that
// RecordDrawing stores with them.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Lock lock(g_lock);
    RecordLocked("Rectangle", std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
                                  std::to_string(bottom));
    RecordDrawing(fake::DrawKind::Rectangle, dc, RECT{left, top, right, bottom}, "", 0);
    return TRUE;
}
