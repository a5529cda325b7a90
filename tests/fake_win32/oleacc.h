// Test seam: the COM and accessibility declarations the program's accessible
// object uses, for the host build: the three interfaces it implements, the
// VARIANT and BSTR it answers with, and the oleaut32 calls it makes.
// Implemented in fake_win32.cpp like the rest of the fake.
#pragma once

#include <windows.h>

#include <cstring>

#define STDMETHODCALLTYPE

// The failure codes below have the top bit set, so SUCCEEDED and FAILED sort them correctly only
// while LONG is a signed 32-bit type: 0x80004005 must turn negative in the cast.
typedef LONG HRESULT;
typedef LONG SCODE;
typedef uint32_t ULONG;
typedef DWORD LCID;
typedef LONG DISPID;
typedef uint16_t VARTYPE;
// wchar_t is 2 bytes on Windows but 4 on common Unix hosts, so byte counts must come from
// sizeof(OLECHAR).
typedef wchar_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// To the compiler this is the same type as LPOLESTR, so it cannot catch an ordinary string handed
// to SysFreeString.
typedef OLECHAR* BSTR;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef const IID& REFIID;

// Comparing raw bytes works because GUID has no padding: 4 + 2 + 2 + 8 = 16 bytes. The whole value
// has to be compared, since IID_IUnknown and IID_IDispatch differ only in Data1.
inline bool IsEqualIID(REFIID a, REFIID b) {
    return std::memcmp(&a, &b, sizeof(IID)) == 0;
}

inline const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline const IID IID_IAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

#define S_OK ((HRESULT)0)
// A success code: SUCCEEDED(S_FALSE) is true, so a caller that must tell it from S_OK compares the
// value itself.
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108)

struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;
// Needed ahead of its definition because VARIANT holds an IDispatch pointer while
// IDispatch::Invoke takes a VARIANT pointer.
struct IDispatch;

#define VT_EMPTY 0
#define VT_I4 3
#define VT_BSTR 8
#define VT_DISPATCH 9
#define VT_ERROR 10

#define DISPID_UNKNOWN (-1)

// A plain struct without constructor or destructor: a local one starts with an undefined vt, and a
// copy shares the same string or object pointer, so exactly one holder may free or release it.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    // vt tells which member is valid: VT_I4 lVal, VT_BSTR bstrVal, VT_DISPATCH pdispVal, VT_ERROR
    // scode; with VT_EMPTY none is.
    union {
        LONG lVal;
        BSTR bstrVal;
        IDispatch* pdispVal;
        SCODE scode;
    };
};

// There is no virtual destructor, so an object is never deleted through an interface pointer; its
// last Release ends it. A successful QueryInterface adds a reference that the caller must release.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                                    DISPID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                             VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};

// Every method down the chain is pure, so a class can be instantiated only once it defines all 28:
// 3 of IUnknown, 4 of IDispatch and 21 here.
struct IAccessible : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* helpFile, VARIANT child, LONG* topic) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) = 0;
    // Answers VT_EMPTY when nothing in the object has the focus, and VT_I4 with a child ID, or
    // CHILDID_SELF, for a simple element.
    virtual HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) = 0;
    virtual HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) = 0;
    virtual HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) = 0;
    virtual HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) = 0;
    virtual HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) = 0;
    virtual HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) = 0;
};

#define CHILDID_SELF 0
#define OBJID_WINDOW ((LONG)0x00000000)
// As a 32-bit LONG this is -4; a wider message parameter should be narrowed before comparing, as
// its upper half may be zeros or ones.
#define OBJID_CLIENT ((LONG)0xFFFFFFFC)

#define EVENT_OBJECT_REORDER 0x8004
#define EVENT_OBJECT_FOCUS 0x8005
#define EVENT_OBJECT_SELECTION 0x8006
#define EVENT_OBJECT_STATECHANGE 0x800A
#define EVENT_OBJECT_NAMECHANGE 0x800C

#define ROLE_SYSTEM_LIST 0x21
#define ROLE_SYSTEM_STATICTEXT 0x29
#define ROLE_SYSTEM_RADIOBUTTON 0x2D

// States are bits to be combined: a checked radio button that is focusable and focused has 0x10 +
// 0x100000 + 0x4 = 0x100014.
#define STATE_SYSTEM_SELECTED 0x00000002
#define STATE_SYSTEM_FOCUSED 0x00000004
#define STATE_SYSTEM_CHECKED 0x00000010
#define STATE_SYSTEM_READONLY 0x00000040
#define STATE_SYSTEM_FOCUSABLE 0x00100000
#define STATE_SYSTEM_SELECTABLE 0x00200000

// Directions are plain numbers, not bits: NAVDIR_LEFT (3) equals UP | DOWN, so test them with ==
// or a switch.
#define NAVDIR_UP 0x1
#define NAVDIR_DOWN 0x2
#define NAVDIR_LEFT 0x3
#define NAVDIR_RIGHT 0x4
#define NAVDIR_NEXT 0x5
#define NAVDIR_PREVIOUS 0x6
#define NAVDIR_FIRSTCHILD 0x7
#define NAVDIR_LASTCHILD 0x8

#define SELFLAG_NONE 0x0
#define SELFLAG_TAKEFOCUS 0x1
#define SELFLAG_TAKESELECTION 0x2
#define SELFLAG_EXTENDSELECTION 0x4
#define SELFLAG_ADDSELECTION 0x8
#define SELFLAG_REMOVESELECTION 0x10
// The union of the five flags above (1 + 2 + 4 + 8 + 16), so flags & ~SELFLAG_VALID is nonzero for
// an unknown bit such as 0x20.
#define SELFLAG_VALID 0x1f

// oleacc's two functions are not declared here: the program binds them from
// the oleacc.dll it loads (fake::AddSystemOleacc scripts one).

// oleaut32
BSTR SysAllocString(const OLECHAR* text);
// Null is allowed and does nothing; any other string must come from SysAllocString and be freed
// once.
void SysFreeString(BSTR text);
