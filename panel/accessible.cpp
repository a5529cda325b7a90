// The window as a screen reader reads it: one IAccessible whose children are
// simple elements, numbered as MSAA numbers them from 1: the present strips in
// slot order, then the status line. The client carries the window's title as its
// name, or the banner's text while no strips show. Window thread: COM calls from
// other processes arrive through the message loop of its single-threaded apartment.
#include "panel/accessible.h"

#include <objbase.h>
#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>

#include "app/app_state.h"
#include "host/library_loader.h"
#include "panel/panel.h"

namespace {

constexpr char SELECT_ACTION[] = "Select";
static_assert(sizeof BANNER_TEXT <= STATUS_TEXT_SIZE, "every answer fits one text buffer");

enum class Part { Client, Strip, Status, Unknown };

struct Element {
    Part part;
    int32_t strip;
};

// The strips a screen reader is shown: those the row draws, none while the banner stands.
int32_t PresentStrips(const AppState* app) {
    return StripsShown(app).count;
}

LONG StatusChildId(const AppState* app) {
    return PresentStrips(app) + 1;
}

// An empty child, and an optional one left out, mean the object itself.
bool MeansSelf(const VARIANT& child) {
    return child.vt == VT_EMPTY || (child.vt == VT_ERROR && child.scode == DISP_E_PARAMNOTFOUND);
}

Element FindElement(const AppState* app, const VARIANT& child) {
    if (MeansSelf(child)) {
        return {Part::Client, 0};
    }
    if (child.vt != VT_I4) {
        return {Part::Unknown, 0};
    }
    if (child.lVal == CHILDID_SELF) {
        return {Part::Client, 0};
    }
    if (child.lVal >= 1 && child.lVal <= PresentStrips(app)) {
        return {Part::Strip, child.lVal - 1};
    }
    if (child.lVal == StatusChildId(app)) {
        return {Part::Status, 0};
    }
    return {Part::Unknown, 0};
}

bool IsPlaying(const AppState* app, int32_t strip) {
    return PlayingStrip(app) == strip;
}

bool HoldsFocus(const AppState* app, int32_t strip) {
    return app->view.keyboardFocus && IsPlaying(app, strip);
}

void AnswerNumber(VARIANT* answer, LONG number) {
    answer->vt = VT_I4;
    answer->lVal = number;
}

HRESULT AnswerNothing(VARIANT* answer) {
    answer->vt = VT_EMPTY;
    return S_FALSE;
}

// The texts are ANSI, as the window draws them; a screen reader reads them wide.
HRESULT AnswerText(const char* text, BSTR* answer) {
    OLECHAR wide[STATUS_TEXT_SIZE];
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, static_cast<int>(STATUS_TEXT_SIZE)) == 0) {
        return E_FAIL;
    }
    *answer = SysAllocString(wide);
    return *answer != nullptr ? S_OK : E_OUTOFMEMORY;
}

LONG SpanOf(LONG low, LONG high) {
    return static_cast<LONG>(std::clamp<int64_t>(int64_t{high} - low, 0, INT32_MAX));
}

HRESULT AnswerLocation(HWND window, const RECT& rect, LONG* left, LONG* top, LONG* width, LONG* height) {
    POINT origin = {rect.left, rect.top};
    ClientToScreen(window, &origin);
    *left = origin.x;
    *top = origin.y;
    *width = SpanOf(rect.left, rect.right);
    *height = SpanOf(rect.top, rect.bottom);
    return S_OK;
}

bool Contains(const RECT& rect, const POINT& point) {
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

HRESULT HitTestClient(const AppState* app, HWND window, POINT point, VARIANT* answer) {
    ScreenToClient(window, &point);
    const int id = HitTestStrip(app, point.x, point.y);
    if (id >= STRIP_ID_BASE && id - STRIP_ID_BASE < PresentStrips(app)) {
        AnswerNumber(answer, id - STRIP_ID_BASE + 1);
        return S_OK;
    }
    if (Contains(app->view.statusRect, point)) {
        AnswerNumber(answer, StatusChildId(app));
        return S_OK;
    }
    RECT client = {};
    GetClientRect(window, &client);
    if (Contains(client, point)) {
        AnswerNumber(answer, CHILDID_SELF);
        return S_OK;
    }
    return AnswerNothing(answer);
}

LONG RoleOf(Part part) {
    switch (part) {
    case Part::Strip:
        return ROLE_SYSTEM_RADIOBUTTON;
    case Part::Status:
        return ROLE_SYSTEM_STATICTEXT;
    default:
        return ROLE_SYSTEM_LIST;
    }
}

LONG FocusedIf(bool focused) {
    return focused ? STATE_SYSTEM_FOCUSED : 0;
}

// A screen reader follows the element that reports FOCUSED: the playing strip,
// or the client while there are none, and only while the window has the focus.
LONG StateOf(const AppState* app, const Element& element) {
    switch (element.part) {
    case Part::Strip: {
        const LONG state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
        if (!IsPlaying(app, element.strip)) {
            return state;
        }
        return state | STATE_SYSTEM_CHECKED | STATE_SYSTEM_SELECTED | FocusedIf(app->view.keyboardFocus);
    }
    case Part::Status:
        return STATE_SYSTEM_READONLY;
    default:
        return STATE_SYSTEM_FOCUSABLE | FocusedIf(app->view.keyboardFocus && PresentStrips(app) == 0);
    }
}

HRESULT AnswerTitle(HWND window, BSTR* name) {
    char title[STATUS_TEXT_SIZE];
    if (GetWindowTextA(window, title, static_cast<int>(sizeof title)) == 0) {
        return S_FALSE;
    }
    return AnswerText(title, name);
}

HRESULT AnswerName(const AppState* app, HWND window, const Element& element, BSTR* name) {
    switch (element.part) {
    case Part::Strip:
        return AnswerText(app->link.stripLabels[element.strip], name);
    case Part::Status: {
        char status[STATUS_TEXT_SIZE];
        FormatStatusText(app, status);
        return AnswerText(status, name);
    }
    default:
        return PresentStrips(app) == 0 ? AnswerText(BANNER_TEXT, name) : AnswerTitle(window, name);
    }
}

// The children in order: the strips, then the status line; S_FALSE past either end.
HRESULT AnswerNeighbour(const AppState* app, LONG child, VARIANT* end) {
    if (child < 1 || child > StatusChildId(app)) {
        return AnswerNothing(end);
    }
    AnswerNumber(end, child);
    return S_OK;
}

// A list of radio buttons has one selection: it can be taken, not extended or added to.
constexpr LONG SELECT_FLAGS = SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION;

}  // namespace

// The one COM object of the program. Its first reference is the window's, given
// up at WM_DESTROY; LresultFromObject adds those of the clients.
class StripListAccessible final : public IAccessible {
public:
    StripListAccessible(AppState* app, HWND window) : app_(app), window_(window) {}

    void Disconnect() {
        app_ = nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) && !IsEqualIID(riid, IID_IAccessible)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override {
        return ++references_;
    }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // No type library: clients reach the object through IAccessible's own methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info == nullptr) {
            return E_POINTER;
        }
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
        if (ids == nullptr) {
            return E_POINTER;
        }
        std::fill(ids, ids + count, DISPID_UNKNOWN);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        if (result != nullptr) {
            result->vt = VT_EMPTY;
        }
        return E_NOTIMPL;
    }

    // The window's standard object, as the system's own client objects have it:
    // a screen reader climbs from the list to the window and reads its title.
    // Only made once oleacc is bound, so its function is there.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (parent == nullptr) {
            return E_POINTER;
        }
        *parent = nullptr;
        if (app_ == nullptr) {
            return RPC_E_DISCONNECTED;
        }
        const HRESULT made = g_oleaccApi.CreateStdAccessibleObject(window_, OBJID_WINDOW, IID_IDispatch,
                                                                   reinterpret_cast<void**>(parent));
        if (FAILED(made)) {
            *parent = nullptr;
        }
        return made;
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        if (app_ == nullptr) {
            return RPC_E_DISCONNECTED;
        }
        *count = StatusChildId(app_);
        return S_OK;
    }

    // The children are simple elements, not objects of their own.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        Element element;
        const HRESULT found = Find(child, &element);
        if (found != S_OK) {
            return found;
        }
        return element.part == Part::Client ? E_INVALIDARG : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        Element element;
        const HRESULT found = FindText(child, name, &element);
        return found != S_OK ? found : AnswerName(app_, window_, element, name);
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return NoText(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return NoText(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return NoText(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return NoText(child, keys);
    }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* helpFile, VARIANT child, LONG* topic) override {
        if (topic == nullptr) {
            return E_POINTER;
        }
        *topic = 0;
        return NoText(child, helpFile);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        Element element;
        const HRESULT found = FindNumber(child, role, &element);
        if (found == S_OK) {
            AnswerNumber(role, RoleOf(element.part));
        }
        return found;
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        Element element;
        const HRESULT found = FindNumber(child, state, &element);
        if (found == S_OK) {
            AnswerNumber(state, StateOf(app_, element));
        }
        return found;
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        const HRESULT connected = Nothing(child);
        if (connected != S_FALSE || !app_->view.keyboardFocus) {
            return connected;
        }
        AnswerNumber(child, FocusedChild(app_));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        const HRESULT connected = Nothing(children);
        if (connected != S_FALSE || PresentStrips(app_) == 0) {
            return connected;
        }
        AnswerNumber(children, PlayingStrip(app_) + 1);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        Element element;
        const HRESULT found = FindText(child, action, &element);
        if (found != S_OK) {
            return found;
        }
        return element.part == Part::Strip ? AnswerText(SELECT_ACTION, action) : DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        Element element;
        const HRESULT found = Find(child, &element);
        if (found != S_OK) {
            return found;
        }
        if (element.part != Part::Strip) {
            return DISP_E_MEMBERNOTFOUND;
        }
        SelectStrip(app_, window_, element.strip);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
            return E_POINTER;
        }
        *left = *top = *width = *height = 0;
        Element element;
        const HRESULT found = Find(child, &element);
        if (found != S_OK) {
            return found;
        }
        switch (element.part) {
        case Part::Strip:
            return AnswerLocation(window_, StripButtonRect(app_, element.strip), left, top, width, height);
        case Part::Status:
            return AnswerLocation(window_, app_->view.statusRect, left, top, width, height);
        default: {
            RECT client = {};
            GetClientRect(window_, &client);
            return AnswerLocation(window_, client, left, top, width, height);
        }
        }
    }

    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        const HRESULT connected = Nothing(child);
        return connected != S_FALSE ? connected : HitTestClient(app_, window_, POINT{x, y}, child);
    }

    // Taking the selection of a strip, with the focus or without, is a click on
    // its button. Taking the focus alone changes no selection (a screen reader's
    // "move focus here" sends it): the focus inside the window is always on the
    // playing strip, so it is there already (S_OK) while the window has the
    // keyboard focus, and cannot be taken (S_FALSE) anywhere else. No flag at all
    // does nothing, as documented.
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        Element element;
        const HRESULT found = Find(child, &element);
        if (found != S_OK) {
            return found;
        }
        if ((flags & ~SELECT_FLAGS) != 0) {
            return E_INVALIDARG;
        }
        if (element.part != Part::Strip) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if ((flags & SELFLAG_TAKESELECTION) != 0) {
            SelectStrip(app_, window_, element.strip);
            return S_OK;
        }
        if (flags == SELFLAG_TAKEFOCUS) {
            return HoldsFocus(app_, element.strip) ? S_OK : S_FALSE;
        }
        return S_OK;
    }

    // The logical order only: next and previous among the children, first and
    // last from the client. The client's own siblings are its parent's to name,
    // and the directions on the screen are not offered.
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        if (end == nullptr) {
            return E_POINTER;
        }
        end->vt = VT_EMPTY;
        Element element;
        const HRESULT found = Find(start, &element);
        if (found != S_OK) {
            return found;
        }
        const bool fromClient = element.part == Part::Client;
        switch (direction) {
        case NAVDIR_FIRSTCHILD:
            return fromClient ? AnswerNeighbour(app_, 1, end) : S_FALSE;
        case NAVDIR_LASTCHILD:
            return fromClient ? AnswerNeighbour(app_, StatusChildId(app_), end) : S_FALSE;
        case NAVDIR_NEXT:
            return fromClient ? DISP_E_MEMBERNOTFOUND : AnswerNeighbour(app_, start.lVal + 1, end);
        case NAVDIR_PREVIOUS:
            return fromClient ? DISP_E_MEMBERNOTFOUND : AnswerNeighbour(app_, start.lVal - 1, end);
        case NAVDIR_UP:
        case NAVDIR_DOWN:
        case NAVDIR_LEFT:
        case NAVDIR_RIGHT:
            return DISP_E_MEMBERNOTFOUND;
        default:
            return E_INVALIDARG;
        }
    }

    // Windows no longer supports setting a name through MSAA; the documented answer is E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override {
        return Disconnected(E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR) override {
        Element element;
        const HRESULT found = Find(child, &element);
        return found != S_OK ? found : DISP_E_MEMBERNOTFOUND;
    }

private:
    HRESULT Disconnected(HRESULT connected) const {
        return app_ == nullptr ? RPC_E_DISCONNECTED : connected;
    }

    // S_OK with the element, else the error to answer.
    HRESULT Find(const VARIANT& child, Element* element) const {
        if (app_ == nullptr) {
            return RPC_E_DISCONNECTED;
        }
        const Element found = FindElement(app_, child);
        if (found.part == Part::Unknown) {
            return E_INVALIDARG;
        }
        *element = found;
        return S_OK;
    }

    HRESULT FindText(const VARIANT& child, BSTR* text, Element* element) const {
        if (text == nullptr) {
            return E_POINTER;
        }
        *text = nullptr;
        return Find(child, element);
    }

    HRESULT FindNumber(const VARIANT& child, VARIANT* number, Element* element) const {
        if (number == nullptr) {
            return E_POINTER;
        }
        number->vt = VT_EMPTY;
        return Find(child, element);
    }

    HRESULT NoText(const VARIANT& child, BSTR* text) const {
        Element element;
        const HRESULT found = FindText(child, text, &element);
        return found != S_OK ? found : DISP_E_MEMBERNOTFOUND;
    }

    // S_FALSE with an empty answer while connected, for the callers to fill in.
    HRESULT Nothing(VARIANT* answer) const {
        if (answer == nullptr) {
            return E_POINTER;
        }
        AnswerNothing(answer);
        return Disconnected(S_FALSE);
    }

    ULONG references_ = 1;
    AppState* app_;
    HWND window_;
};

LRESULT OnGetObject(AppState* app, HWND window, WPARAM flags, LPARAM objectId) {
    if (app == nullptr) {
        return 0;
    }
    // oleacc.dll is loaded here, when a screen reader first asks, not at start.
    if (static_cast<LONG>(objectId) != OBJID_CLIENT || app->accessible.retired || !BindOleacc()) {
        return DefWindowProcA(window, WM_GETOBJECT, flags, objectId);
    }
    if (app->accessible.object == nullptr) {
        app->accessible.object = new (std::nothrow) StripListAccessible(app, window);
    }
    if (app->accessible.object == nullptr) {
        return DefWindowProcA(window, WM_GETOBJECT, flags, objectId);
    }
    // A failure is an error code, negative: no answer for the client, who then gets the default object.
    const LRESULT answer =
        g_oleaccApi.LresultFromObject(IID_IAccessible, flags, static_cast<IAccessible*>(app->accessible.object));
    return answer >= 0 ? answer : DefWindowProcA(window, WM_GETOBJECT, flags, objectId);
}

void DisconnectAccessible(AppState* app) {
    if (app == nullptr) {
        return;
    }
    app->accessible.retired = true;
    if (app->accessible.object == nullptr) {
        return;
    }
    app->accessible.object->Disconnect();
    app->accessible.object->Release();
    app->accessible.object = nullptr;
}
