// The strips by screen reader: the accessible tree per layout, selection and
// keyboard focus, its default action, selection, hit test and navigation, the
// events raised, and the object's disconnection at WM_DESTROY. Test thread.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "panel/accessible.h"
#include "panel/panel.h"
#include "panel_geometry.h"
#include "started_window_support.h"

namespace {

using namespace shell_test;

// The fixture adds nothing of its own. A test sets strips and selection with Show, takes the
// window's object with ClientObject, calls it through IAccessible as a screen reader would, and
// compares the answers as short texts or numbers. Strips are counted from 0 in the program and
// from 1 as children, so strip 2 is child 3; child 0 is the client, and the status line has the id
// after the last strip's.
class AccessibleTest : public StartedWindowTest {};

// The text a client reads, freed as a client frees it; "-" for no text.
std::string TakeText(HRESULT result, BSTR text) {
    // S_OK with a null text also reads "-", while S_OK with an empty string reads as nothing at
    // all, so the two stay apart in a comparison. A text handed out with a failing result shows as
    // "-" followed by its characters, which matches no expected line.
    std::string narrow = result == S_OK && text != nullptr ? "" : "-";
    for (const OLECHAR* c = text; c != nullptr && *c != 0; ++c) {
        narrow += static_cast<char>(*c);
    }
    // The caller owns a BSTR it was given, whatever the result was; SysFreeString takes a null
    // pointer too, so no branch is needed.
    SysFreeString(text);
    return narrow;
}

// Writes the answer in hex, or 0xdead when the result is not S_OK or the variant holds no VT_I4.
// S_FALSE falls under 0xdead as well, so a test that must tell S_FALSE from an error compares the
// result itself besides. The # flag gives 3 as "0x3" but leaves zero as plain "0", which is why
// the expected texts for the client are "0".
std::string Number(HRESULT result, const VARIANT& answer) {
    char text[32];
    std::snprintf(text, sizeof text, "%#x",
                  result == S_OK && answer.vt == VT_I4 ? static_cast<unsigned>(answer.lVal) : 0xDEADu);
    return text;
}

// One element as a screen reader reads it: "role R state S name=N action=A at X Y W H".
std::string Describe(IAccessible* client, LONG id) {
    // Each result goes into a variable before the texts are put together. If the calls stood in
    // the argument lists, C++ would leave open whether the out-parameter is read before or after
    // the call that fills it.
    const VARIANT child = Child(id);
    VARIANT role = {}, state = {};
    const HRESULT roleResult = client->get_accRole(child, &role);
    const HRESULT stateResult = client->get_accState(child, &state);
    BSTR name = nullptr, action = nullptr;
    const HRESULT nameResult = client->get_accName(child, &name);
    const HRESULT actionResult = client->get_accDefaultAction(child, &action);
    // The -1 values are nothing a drawn box would give as its size, so a call that answers S_OK
    // without filling them shows up in the line.
    LONG left = -1, top = -1, width = -1, height = -1;
    const HRESULT locationResult = client->accLocation(&left, &top, &width, &height, child);
    char location[64];
    std::snprintf(location, sizeof location, "at %d %d %d %d", left, top, width, height);
    return "role " + Number(roleResult, role) + " state " + Number(stateResult, state) +
           " name=" + TakeText(nameResult, name) + " action=" + TakeText(actionResult, action) + " " +
           (locationResult == S_OK ? location : "nowhere");
}

// Reads the client and then its children in id order. The child count leaves out the client, so
// the loop includes its upper bound: five strips and the status line give a count of 6 and seven
// lines. The check is an EXPECT because an ASSERT returns without a value and cannot stand in a
// function that returns one.
std::vector<std::string> DescribeTree(IAccessible* client) {
    // If the call fails and leaves -1 here, the loop does not run, and the empty list matches no
    // expected tree.
    LONG count = -1;
    EXPECT_EQ(client->get_accChildCount(&count), S_OK);
    std::vector<std::string> lines;
    for (LONG id = 0; id <= count; ++id) {
        lines.push_back(Describe(client, id));
    }
    return lines;
}

// Where the slots lie on the screen, the client area at CLIENT_ORIGIN: at 96
// DPI in the fake's 784-pixel client area, and at 144 DPI in 1194 x 266.
const char* const SLOT_LOCATIONS_96[STRIP_SLOTS] = {"310 410 85 50", "405 410 85 50", "500 410 85 50", "595 410 85 50",
                                                    "690 410 85 50", "785 410 85 50", "880 410 85 50", "975 410 85 50"};
// These are written out, not scaled from the 96 DPI table, because the boxes are not exact
// multiples: 85 * 1.5 would be 127.5, while the width is 130. The slots are 145 apart, from 300 +
// 15 = 315 to 315 + 7 * 145 = 1330.
const char* const SLOT_LOCATIONS_144[STRIP_SLOTS] = {"315 415 130 75",  "460 415 130 75", "605 415 130 75",
                                                     "750 415 130 75",  "895 415 130 75", "1040 415 130 75",
                                                     "1185 415 130 75", "1330 415 130 75"};

// Builds the line that Describe gives for a strip. The slot counts from 0 and must be below
// STRIP_SLOTS, since it indexes the table unchecked. StripLine(2, "P.IN3", true) ends in
// "name=P.IN3 action=Select at 500 410 85 50" and is compared with child 3. Passing the other
// table gives the same strip at 144 DPI.
std::string StripLine(int slot, const char* label, bool checked, const char* const* locations = SLOT_LOCATIONS_96) {
    char line[128];
    std::snprintf(line, sizeof line, "role 0x2d state %#x name=%s action=Select at %s",
                  static_cast<unsigned>(checked ? PLAYING_STATE : STRIP_STATE), label, locations[slot]);
    return line;
}

// The box starts 10 and 90 pixels into a client area that lies at 300, 400, hence 310 and 490; its
// width is 784 less 10 on either side. The "-" stands for the default action the line does not
// have, in contrast to the strips' "Select".
const std::string STATUS_LINE =
    "role 0x29 state 0x40 name=Play Stereo Sinus 220.0 Hz / -20.0 dB action=- at 310 490 764 51";
// The test's window is titled "test"; the client carries the title while strips show.
const std::string TITLED_CLIENT = "role 0x21 state 0x100000 name=test action=- at 300 400 784 161";
// At this scale the margins are 15, so the box starts at 315 and is 1194 - 30 = 1164 wide, and its
// top lies 135 into the client area, one and a half times the 90 at 96 DPI.
const std::string STATUS_LINE_144 =
    "role 0x29 state 0x40 name=Play Stereo Sinus 220.0 Hz / -20.0 dB action=- at 315 535 1164 101";
// Only the size differs from the line at 96 DPI: the client area's origin stays at 300, 400 when
// the scale changes.
const std::string TITLED_CLIENT_144 = "role 0x21 state 0x100000 name=test action=- at 300 400 1194 266";
// The name is what tells this client from the titled one; role, state and location are the same,
// since the window itself has not changed.
const std::string BANNER_CLIENT =
    "role 0x21 state 0x100000 name=Ondalux Audio Component is not running... Launch Ondalux action=- at 300 400 784 "
    "161";

// The client is named by the window's title while strips show, by the
// banner's text while none do: Alt+Tab lands on a list a screen reader can
// name. The locations are the drawn boxes' on the screen, at every scale.
TEST_F(AccessibleTest, TheTreeIsTheStripsAsRadioButtonsAndTheStatusLine) {
    // Five strips are counted here, but with no labels there is nothing to show for them. The
    // expected tree therefore has two lines, not seven. The rows below keep this object's address,
    // so it has to outlive the loop.
    const StripLayout countWithoutLabels = {5, nullptr, TYPE2_FIRST_CHANNELS, 0};
    // A null layout stands for no strips. The scale comes last with a default, so that just the
    // rows at another scale have to name it.
    struct Case {
        const char* name;
        const StripLayout* layout;
        int32_t selected;
        std::vector<std::string> tree;
        std::string selection;  // what get_accSelection answers
        int dpi = 96;
    };
    // The row at 144 DPI has to stay last: the loop changes the scale when a row asks for
    // something other than 96 and does not change it back, so a 96 DPI row behind it would be read
    // at the larger scale.
    const Case cases[] = {
        {"five strips, the third selected",
         &STRIP_LAYOUT_TYPE2,
         2,
         {TITLED_CLIENT, StripLine(0, "P.IN1", false), StripLine(1, "P.IN2", false), StripLine(2, "P.IN3", true),
          StripLine(3, "V.IN1", false), StripLine(4, "V.IN2", false), STATUS_LINE},
         "0x3"},
        {"three strips, the first selected",
         &STRIP_LAYOUT_TYPE1,
         0,
         {TITLED_CLIENT, StripLine(0, "P.IN1", true), StripLine(1, "P.IN2", false), StripLine(2, "V.IN1", false),
          STATUS_LINE},
         "0x1"},
        {"eight strips, the last selected",
         &STRIP_LAYOUT_TYPE3,
         7,
         {TITLED_CLIENT, StripLine(0, "P.IN1", false), StripLine(1, "P.IN2", false), StripLine(2, "P.IN3", false),
          StripLine(3, "P.IN4", false), StripLine(4, "P.IN5", false), StripLine(5, "V.IN1", false),
          StripLine(6, "V.IN2", false), StripLine(7, "V.IN3", true), STATUS_LINE},
         "0x8"},
        {"a selection beyond the three strips: the first is checked, where the tone plays",
         &STRIP_LAYOUT_TYPE1,
         6,
         {TITLED_CLIENT, StripLine(0, "P.IN1", true), StripLine(1, "P.IN2", false), StripLine(2, "V.IN1", false),
          STATUS_LINE},
         "0x1"},
        {"no layout: the client reads the banner", nullptr, 0, {BANNER_CLIENT, STATUS_LINE}, "0xdead"},
        {"a strip count without labels: the banner, as the row draws it",
         &countWithoutLabels,
         0,
         {BANNER_CLIENT, STATUS_LINE},
         "0xdead"},
        {"eight strips at 144 DPI, the sixth selected",
         &STRIP_LAYOUT_TYPE3,
         5,
         {TITLED_CLIENT_144, StripLine(0, "P.IN1", false, SLOT_LOCATIONS_144),
          StripLine(1, "P.IN2", false, SLOT_LOCATIONS_144), StripLine(2, "P.IN3", false, SLOT_LOCATIONS_144),
          StripLine(3, "P.IN4", false, SLOT_LOCATIONS_144), StripLine(4, "P.IN5", false, SLOT_LOCATIONS_144),
          StripLine(5, "V.IN1", true, SLOT_LOCATIONS_144), StripLine(6, "V.IN2", false, SLOT_LOCATIONS_144),
          StripLine(7, "V.IN3", false, SLOT_LOCATIONS_144), STATUS_LINE_144},
         "0x6",
         144},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The second condition spares a further row at the same scale a repeated change.
        if (each.dpi != 96 && g_app.view.dpi != each.dpi) {
            RECT suggested = {0, 0, 1200, 300};
            // Both halves of wParam carry the new DPI, as Windows sends it for the two axes. The
            // client size the test expects does not come from the suggested rectangle but from the
            // fake's client rectangle, set in the next step.
            Send(window, WM_DPICHANGED, MAKEWPARAM(each.dpi, each.dpi), reinterpret_cast<LPARAM>(&suggested));
            fake::SetClientRect(PANEL_144.client);
            // The paint comes after the new client rectangle is in place, because the locations
            // compared below are those of the boxes as drawn.
            Send(window, WM_PAINT);
        }
        Show(each.layout, each.selected);
        const Accessible client = ClientObject();
        // The whole list is compared at once, so a missing, additional or misplaced element fails
        // as well as a wrong text.
        EXPECT_EQ(DescribeTree(client.get()), each.tree);
        VARIANT selection = {};
        const HRESULT result = client->get_accSelection(&selection);
        EXPECT_EQ(Number(result, selection), each.selection);
        // Number turns every result but S_OK into 0xdead. This line adds that an empty selection
        // is S_FALSE, a valid answer with nothing in it, and not an error code.
        EXPECT_EQ(result, each.selection == "0xdead" ? S_FALSE : S_OK);
    }
}

// A screen reader follows the focus: while the window has it, the playing
// strip (strip 0 for a selection out of range, where the tone plays) reports
// FOCUSED and is the answer of get_accFocus, or the client does while no strips
// show; without it nothing is focused and get_accFocus answers nothing.
TEST_F(AccessibleTest, ThePlayingStripHoldsTheFocusWhileTheWindowHasIt) {
    constexpr LONG FOCUSED = STATE_SYSTEM_FOCUSED;
    constexpr LONG CLIENT = STATE_SYSTEM_FOCUSABLE;
    constexpr LONG STATUS = STATE_SYSTEM_READONLY;
    // Short names keep the rows readable: position i in a row's list of states is the state of
    // child i, so the place of P is the id of the playing strip.
    constexpr LONG S = STRIP_STATE, P = PLAYING_STATE;
    // The messages are sent in order after the strips are shown. An empty list leaves the window
    // without the focus, as the loop takes it away before every row.
    struct Case {
        const char* name;
        const StripLayout* layout;
        int32_t selected;
        std::vector<UINT> messages;  // what the window got before the reading
        std::vector<LONG> states;    // child 0 (the client) to the status line
        std::string focus;           // get_accFocus: the child, or 0xdead for nothing
    };
    // A selection beyond the strips is tested with 3 of three strips, the first index that is too
    // large; child 4 is then the status line, which must not get the focused state. The banner
    // rows show the state moving to child 0, where get_accFocus answers "0" with S_OK and not the
    // empty answer.
    const Case cases[] = {
        {"five strips, without the focus", &STRIP_LAYOUT_TYPE2, 2, {}, {CLIENT, S, S, P, S, S, STATUS}, "0xdead"},
        {"five strips, with the focus",
         &STRIP_LAYOUT_TYPE2,
         2,
         {WM_SETFOCUS},
         {CLIENT, S, S, P | FOCUSED, S, S, STATUS},
         "0x3"},
        {"five strips, the focus gone again",
         &STRIP_LAYOUT_TYPE2,
         2,
         {WM_SETFOCUS, WM_KILLFOCUS},
         {CLIENT, S, S, P, S, S, STATUS},
         "0xdead"},
        {"three strips, with the focus",
         &STRIP_LAYOUT_TYPE1,
         0,
         {WM_SETFOCUS},
         {CLIENT, P | FOCUSED, S, S, STATUS},
         "0x1"},
        {"eight strips, the last selected, with the focus",
         &STRIP_LAYOUT_TYPE3,
         7,
         {WM_SETFOCUS},
         {CLIENT, S, S, S, S, S, S, S, P | FOCUSED, STATUS},
         "0x8"},
        {"a selection beyond the three strips, with the focus: the first, where the tone plays",
         &STRIP_LAYOUT_TYPE1,
         3,
         {WM_SETFOCUS},
         {CLIENT, P | FOCUSED, S, S, STATUS},
         "0x1"},
        {"the banner, without the focus", nullptr, 0, {}, {CLIENT, STATUS}, "0xdead"},
        {"the banner, with the focus: the client holds it", nullptr, 0, {WM_SETFOCUS}, {CLIENT | FOCUSED, STATUS}, "0"},
        {"the banner, the focus gone again", nullptr, 0, {WM_SETFOCUS, WM_KILLFOCUS}, {CLIENT, STATUS}, "0xdead"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Takes away the focus a former row may have left. Without it, the banner row that sends
        // no message would follow a row with WM_SETFOCUS and would read the client as focused.
        Send(window, WM_KILLFOCUS);
        Show(each.layout, each.selected);
        for (const UINT message : each.messages) {
            Send(window, message);
        }
        const Accessible client = ClientObject();
        std::vector<LONG> states;
        // The expected list sets how many ids are read, so a tree with too few children fails at
        // the S_OK check of the missing id.
        for (LONG id = 0; id < static_cast<LONG>(each.states.size()); ++id) {
            VARIANT state = {};
            EXPECT_EQ(client->get_accState(Child(id), &state), S_OK);
            states.push_back(state.lVal);
        }
        EXPECT_EQ(states, each.states);
        VARIANT focus = {};
        // A type that is neither of the two allowed answers is put in beforehand. If get_accFocus
        // returned S_FALSE without touching the variant, the last check of the loop would find
        // VT_BSTR where it wants VT_EMPTY.
        focus.vt = VT_BSTR;
        const HRESULT result = client->get_accFocus(&focus);
        EXPECT_EQ(Number(result, focus), each.focus);
        EXPECT_EQ(result, each.focus == "0xdead" ? S_FALSE : S_OK);
        EXPECT_EQ(focus.vt, each.focus == "0xdead" ? VT_EMPTY : VT_I4);
    }
}

// An empty child and an optional argument left out (VT_ERROR with
// DISP_E_PARAMNOTFOUND) both name the client, as CHILDID_SELF does.
TEST_F(AccessibleTest, AnEmptyOrMissingChildIsTheClientItself) {
    // The cast is needed because a braced list in a range-based for must have one element type,
    // and a bare nullptr has a type of its own.
    for (const StripLayout* layout : {&STRIP_LAYOUT_TYPE2, static_cast<const StripLayout*>(nullptr)}) {
        SCOPED_TRACE(layout != nullptr ? "five strips" : "the banner");
        Show(layout, 1);
        // With the focus on the window the two rounds differ: over strips the client is merely
        // focusable, over the banner it is focused too. The comparison of states below thus covers
        // both.
        Send(window, WM_SETFOCUS);
        const Accessible client = ClientObject();
        VARIANT empty = {};
        VARIANT missing = {};
        missing.vt = VT_ERROR;
        missing.scode = DISP_E_PARAMNOTFOUND;
        for (const VARIANT& child : {empty, missing}) {
            SCOPED_TRACE(child.vt == VT_EMPTY ? "VT_EMPTY" : "VT_ERROR");
            VARIANT role = {}, state = {}, selfRole = {}, selfState = {};
            EXPECT_EQ(client->get_accRole(child, &role), S_OK);
            EXPECT_EQ(client->get_accRole(Child(CHILDID_SELF), &selfRole), S_OK);
            // The answer is measured against the one for CHILDID_SELF and not against a constant,
            // so the test holds for whatever role the client has; the tree test fixes the role
            // itself.
            EXPECT_EQ(role.lVal, selfRole.lVal);
            EXPECT_EQ(client->get_accState(child, &state), S_OK);
            EXPECT_EQ(client->get_accState(Child(CHILDID_SELF), &selfState), S_OK);
            EXPECT_EQ(state.lVal, selfState.lVal);
            BSTR name = nullptr, selfName = nullptr;
            const HRESULT named = client->get_accName(child, &name);
            const HRESULT selfNamed = client->get_accName(Child(CHILDID_SELF), &selfName);
            // TakeText frees both strings, so each can be read just once.
            EXPECT_EQ(TakeText(named, name), TakeText(selfNamed, selfName));
            LONG left = -1, top = -1, width = -1, height = -1;
            EXPECT_EQ(client->accLocation(&left, &top, &width, &height, child), S_OK);
            // The parentheses around the vectors keep the preprocessor from taking the commas
            // inside the braces as separators between the macro's arguments.
            EXPECT_EQ((std::vector<LONG>{left, top, width, height}), (std::vector<LONG>{300, 400, 784, 161}));
            EXPECT_EQ(client->accDoDefaultAction(child), DISP_E_MEMBERNOTFOUND) << "the client has no default action";
            VARIANT first = {};
            EXPECT_EQ(client->accNavigate(NAVDIR_FIRSTCHILD, child, &first), S_OK);
            // Child 1 comes first in both rounds: the first strip in one, the status line in the
            // other, where no strips stand before it.
            EXPECT_EQ(Number(S_OK, first), "0x1");
        }
        // The focus is taken away again so that the next layout is shown to a window without it,
        // as the first one was.
        Send(window, WM_KILLFOCUS);
    }
}

// Navigation in the list's order: next and previous among the children (the
// strips, then the status line), first and last child from the client, and
// nothing past either end. The client's own siblings are its parent's to name.
TEST_F(AccessibleTest, NavigationWalksTheChildrenInOrder) {
    // The start is a child id, and the text is what Number makes of the answer, so a row that
    // expects 0xdead also expects an empty variant.
    struct Case {
        const char* name;
        const StripLayout* layout;
        LONG direction;
        LONG start;
        HRESULT result;
        std::string end;  // the child reached, 0xdead for none
    };
    // The refusals are of three kinds. S_FALSE is for a sound question with no element as its
    // answer, such as next from child 6 of six. DISP_E_MEMBERNOTFOUND is for a real direction that
    // is not offered there. E_INVALIDARG is for a number outside the directions, which run from 1
    // to 8, or for a start that is no child. The status line is child 6 with five strips, 9 with
    // eight and 1 with none.
    const Case cases[] = {
        {"the first child of the client", &STRIP_LAYOUT_TYPE2, NAVDIR_FIRSTCHILD, CHILDID_SELF, S_OK, "0x1"},
        {"the last child of the client: the status line", &STRIP_LAYOUT_TYPE2, NAVDIR_LASTCHILD, CHILDID_SELF, S_OK,
         "0x6"},
        {"next from the first strip", &STRIP_LAYOUT_TYPE2, NAVDIR_NEXT, 1, S_OK, "0x2"},
        {"next from the last strip: the status line", &STRIP_LAYOUT_TYPE2, NAVDIR_NEXT, 5, S_OK, "0x6"},
        {"next from the status line: the end", &STRIP_LAYOUT_TYPE2, NAVDIR_NEXT, 6, S_FALSE, "0xdead"},
        {"previous from the status line", &STRIP_LAYOUT_TYPE2, NAVDIR_PREVIOUS, 6, S_OK, "0x5"},
        {"previous from the third strip", &STRIP_LAYOUT_TYPE3, NAVDIR_PREVIOUS, 3, S_OK, "0x2"},
        {"previous from the first strip: the start", &STRIP_LAYOUT_TYPE2, NAVDIR_PREVIOUS, 1, S_FALSE, "0xdead"},
        {"a strip has no children", &STRIP_LAYOUT_TYPE2, NAVDIR_FIRSTCHILD, 2, S_FALSE, "0xdead"},
        {"nor has the status line", &STRIP_LAYOUT_TYPE2, NAVDIR_LASTCHILD, 6, S_FALSE, "0xdead"},
        {"the banner: the status line is first", nullptr, NAVDIR_FIRSTCHILD, CHILDID_SELF, S_OK, "0x1"},
        {"the banner: and last", nullptr, NAVDIR_LASTCHILD, CHILDID_SELF, S_OK, "0x1"},
        {"the banner: nothing after it", nullptr, NAVDIR_NEXT, 1, S_FALSE, "0xdead"},
        {"eight strips: the last child", &STRIP_LAYOUT_TYPE3, NAVDIR_LASTCHILD, CHILDID_SELF, S_OK, "0x9"},
        {"the client's next sibling is not ours", &STRIP_LAYOUT_TYPE2, NAVDIR_NEXT, CHILDID_SELF, DISP_E_MEMBERNOTFOUND,
         "0xdead"},
        {"nor its previous one", &STRIP_LAYOUT_TYPE2, NAVDIR_PREVIOUS, CHILDID_SELF, DISP_E_MEMBERNOTFOUND, "0xdead"},
        {"directions on the screen are not offered", &STRIP_LAYOUT_TYPE2, NAVDIR_RIGHT, 2, DISP_E_MEMBERNOTFOUND,
         "0xdead"},
        {"nor down", &STRIP_LAYOUT_TYPE2, NAVDIR_DOWN, 2, DISP_E_MEMBERNOTFOUND, "0xdead"},
        {"a number that is no direction", &STRIP_LAYOUT_TYPE2, 9, 2, E_INVALIDARG, "0xdead"},
        {"nor is 0", &STRIP_LAYOUT_TYPE2, 0, CHILDID_SELF, E_INVALIDARG, "0xdead"},
        {"a start beyond the tree", &STRIP_LAYOUT_TYPE2, NAVDIR_NEXT, 7, E_INVALIDARG, "0xdead"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Show(each.layout, 0);
        const Accessible client = ClientObject();
        // Child(77) is a filled VT_I4 variant. A path that returns without setting the answer
        // would leave it and fail the type check at the end, even where the result is right.
        VARIANT end = Child(77);  // what a client may leave in it
        const HRESULT result = client->accNavigate(each.direction, Child(each.start), &end);
        EXPECT_EQ(result, each.result);
        EXPECT_EQ(Number(result, end), each.end);
        EXPECT_EQ(end.vt, each.end == "0xdead" ? VT_EMPTY : VT_I4) << "the answer is set on every path";
    }
}

// Taking the selection of a strip is a click on its button, with the focus or
// without; taking the focus alone moves nothing (the window has no focus here);
// a list of radio buttons has one selection, which cannot be extended, added to
// or taken away, and only strips can be selected.
TEST_F(AccessibleTest, AccSelectOnAStripDoesWhatAClickDoes) {
    // The child is an id from 1 and the selection after the call is a strip from 0, so taking the
    // selection of child 3 leaves 2.
    struct Case {
        const char* name;
        LONG flags;
        LONG child;
        HRESULT result;
        int32_t selectedAfter;
    };
    // The last three rows separate an element that exists but cannot be selected, which is
    // DISP_E_MEMBERNOTFOUND for the status line and the client, from an id with no element, which
    // is E_INVALIDARG. With five strips these are ids 6, 0 and 7.
    const Case cases[] = {
        {"taking the selection", SELFLAG_TAKESELECTION, 3, S_OK, 2},
        {"taking the focus alone", SELFLAG_TAKEFOCUS, 4, S_FALSE, 0},
        {"taking both", SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, 5, S_OK, 4},
        {"no flag changes nothing", SELFLAG_NONE, 2, S_OK, 0},
        {"adding to the selection", SELFLAG_ADDSELECTION, 2, E_INVALIDARG, 0},
        {"extending it", SELFLAG_TAKEFOCUS | SELFLAG_EXTENDSELECTION, 2, E_INVALIDARG, 0},
        {"taking it away", SELFLAG_REMOVESELECTION, 1, E_INVALIDARG, 0},
        {"the status line", SELFLAG_TAKESELECTION, 6, DISP_E_MEMBERNOTFOUND, 0},
        {"the client", SELFLAG_TAKEFOCUS, CHILDID_SELF, DISP_E_MEMBERNOTFOUND, 0},
        {"a child beyond the tree", SELFLAG_TAKESELECTION, 7, E_INVALIDARG, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Every row starts from strip 0, so that a selection of 0 afterwards means nothing was
        // moved, whatever the row before did.
        Show(&STRIP_LAYOUT_TYPE2, 0);
        const Accessible client = ClientObject();
        const size_t before = fake::WinEvents().size();
        EXPECT_EQ(client->accSelect(each.flags, Child(each.child)), each.result);
        EXPECT_EQ(g_app.link.selectedStrip.load(), each.selectedAfter);
        // S_OK alone does not say that something was selected: a call without flags succeeds too.
        // An event is expected just when the call succeeds and the selection flag is among the
        // flags, and the equality below also demands silence in the remaining rows.
        const bool selects = each.result == S_OK && (each.flags & SELFLAG_TAKESELECTION) != 0;
        EXPECT_EQ(fake::WinEvents().size() > before, selects);
    }
}

// What the object does not support answers DISP_E_MEMBERNOTFOUND, as the
// IAccessible pages list it (a name cannot be set at all: E_NOTIMPL), and every
// out-parameter is set on every failure, so that a client never reads what it
// left there.
TEST_F(AccessibleTest, UnsupportedMembersSayItAndEveryFailureSetsItsAnswers) {
    Show(&STRIP_LAYOUT_TYPE2, 0);
    const Accessible client = ClientObject();
    // A pointer that is not null but points at nothing, put into the out-parameters before the
    // calls. It is there to be overwritten with null, and must not be followed or freed.
    BSTR junk = reinterpret_cast<BSTR>(1);
    // One id of each kind: the client, a strip, the status line and the first id beyond the tree
    // of five strips.
    for (LONG id : {CHILDID_SELF, 2, 6, 7}) {
        SCOPED_TRACE("child " + std::to_string(id));
        // The child is judged before the member: an id outside the tree is E_INVALIDARG even for a
        // member no child supports.
        const HRESULT refused = id == 7 ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
        const VARIANT child = Child(id);
        using TextMember = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
        // The four getters have the same signature, so a pointer to member lets one body test them
        // all.
        for (TextMember member : {&IAccessible::get_accValue, &IAccessible::get_accDescription,
                                  &IAccessible::get_accHelp, &IAccessible::get_accKeyboardShortcut}) {
            BSTR text = junk;
            EXPECT_EQ((client.get()->*member)(child, &text), refused);
            EXPECT_EQ(text, nullptr);
        }
        BSTR helpFile = junk;
        LONG topic = 9;
        EXPECT_EQ(client->get_accHelpTopic(&helpFile, child, &topic), refused);
        EXPECT_EQ(helpFile, nullptr);
        EXPECT_EQ(topic, 0);
        EXPECT_EQ(client->put_accValue(child, nullptr), refused);
        // This result does not depend on the child, so id 7 gets E_NOTIMPL here where put_accValue
        // gives E_INVALIDARG.
        EXPECT_EQ(client->put_accName(child, nullptr), E_NOTIMPL);
    }
    // From here on come members the object does support, asked about a child that does not exist.
    // Their failures must clear the answers just the same.
    const VARIANT beyond = Child(7);
    BSTR text = junk;
    EXPECT_EQ(client->get_accName(beyond, &text), E_INVALIDARG);
    EXPECT_EQ(text, nullptr);
    text = junk;
    EXPECT_EQ(client->get_accDefaultAction(beyond, &text), E_INVALIDARG);
    EXPECT_EQ(text, nullptr);
    for (auto member : {&IAccessible::get_accRole, &IAccessible::get_accState}) {
        VARIANT answer = Child(5);
        EXPECT_EQ((client.get()->*member)(beyond, &answer), E_INVALIDARG);
        EXPECT_EQ(answer.vt, VT_EMPTY);
    }
    LONG left = 5, top = 5, width = 5, height = 5;
    EXPECT_EQ(client->accLocation(&left, &top, &width, &height, beyond), E_INVALIDARG);
    // All four numbers are set to 0 on failure, so the 5s put in before cannot pass for a
    // location.
    EXPECT_EQ((std::vector<LONG>{left, top, width, height}), (std::vector<LONG>{0, 0, 0, 0}));
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(client->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
    // A writable array, because the names are passed as pointers to non-const characters, which a
    // string literal does not convert to.
    OLECHAR nameText[] = L"accName";
    LPOLESTR names[] = {nameText, nameText};
    DISPID ids[] = {7, 7};
    EXPECT_EQ(client->GetIDsOfNames(IID_IAccessible, names, 2, 0, ids), E_NOTIMPL);
    // Two names are asked for so that the test sees the whole array set to DISPID_UNKNOWN, not
    // just its first entry.
    EXPECT_EQ((std::vector<DISPID>{ids[0], ids[1]}), (std::vector<DISPID>{DISPID_UNKNOWN, DISPID_UNKNOWN}));
    VARIANT result = Child(3);
    EXPECT_EQ(client->Invoke(0, IID_IAccessible, 0, 0, nullptr, &result, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

// The client's parent is the window's standard object, which the system makes
// for the window (OBJID_WINDOW): a screen reader climbs to it, and from it to
// the window's handle and title. The client's reference is the one it releases.
TEST_F(AccessibleTest, TheParentIsTheWindowsStandardObject) {
    const Accessible client = ClientObject();
    IDispatch* parent = nullptr;
    EXPECT_EQ(client->get_accParent(&parent), S_OK);
    // An ASSERT, since the lines below use the pointer.
    ASSERT_NE(parent, nullptr);
    const fake::StandardObjectRecord* record = fake::StandardObject(parent);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->window, window);
    EXPECT_EQ(record->objectId, OBJID_WINDOW);
    // A count of 0 after this one Release shows that the caller held the sole reference: the
    // program's object keeps none for itself, and no standard object is left over.
    EXPECT_EQ(parent->Release(), 0u);
    EXPECT_EQ(fake::LiveStandardObjects(), 0);
}

// A request the program cannot answer with its object gets the default
// handling: after the object was disconnected at WM_DESTROY no new object is
// made, and when LresultFromObject fails its error is no answer for a client.
TEST_F(AccessibleTest, ARequestWithoutTheObjectGoesToTheDefault) {
    struct Case {
        const char* name;
        std::function<void()> before;
        bool madeObject;
    };
    // The destroyed window has to be the last row, because no object is made after WM_DESTROY, and
    // the first row expects one.
    const Case cases[] = {
        {"LresultFromObject fails", [] { fake::FailLresultFromObject(E_OUTOFMEMORY); }, true},
        {"the window was destroyed",
         [&] {
             Send(window, WM_DESTROY);
             // The flag is set together with the message, as in the other test here that sends
             // WM_DESTROY itself.
             destroyed = true;
         },
         false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        each.before();
        // The mark is set after the row's preparation, so the calls made while WM_DESTROY is
        // handled are not counted with those of the request.
        const CallMark mark;
        const LRESULT answer = Send(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
        EXPECT_EQ(answer, fake::DefaultAnswer(WM_GETOBJECT));
        // In the first row the program does build its object and tries to hand it over before it
        // falls back to the default; in the second the default is the one call of the two.
        const std::vector<std::string> made = each.madeObject
                                                  ? std::vector<std::string>{"LresultFromObject", "DefWindowProcA"}
                                                  : std::vector<std::string>{"DefWindowProcA"};
        EXPECT_EQ(mark.Since({"LresultFromObject", "DefWindowProcA"}), made);
        ASSERT_FALSE(mark.CallsSince().empty());
        // The detail is the message, wParam and lParam as decimal numbers, so the expected text is
        // "61 0 -4".
        EXPECT_EQ(mark.CallsSince().back().detail, std::to_string(WM_GETOBJECT) + " 0 " + std::to_string(OBJID_CLIENT))
            << "the default gets the request as it came";
        // A failed hand-over does not cost the program its object: it stays stored for later
        // requests.
        EXPECT_EQ(g_app.accessible.object != nullptr, each.madeObject);
    }
}

// Sends requests for several object ids and looks at which function answers. An id of the
// program's own must lead to LresultFromObject and not to the default; all other ids must lead to
// the default alone.
TEST_F(AccessibleTest, OnlyTheClientObjectIsTheProgramsOwnAndItIsOneObject) {
    struct Case {
        const char* name;
        LPARAM objectId;
        bool own;
    };
    // The id is a 32-bit number in a parameter that may be 64 bits wide. The first two rows have
    // the same low half, 0xFFFFFFFC, with the high half all ones or all zeros, and both mean -4.
    // The last row has that number in the high half and 0 in the low one, which must not be taken
    // for the client.
    const Case cases[] = {
        {"OBJID_CLIENT sign-extended", static_cast<LPARAM>(OBJID_CLIENT), true},
        {"OBJID_CLIENT as the 32 bits a 64-bit system passes", static_cast<LPARAM>(static_cast<DWORD>(OBJID_CLIENT)),
         true},
        {"OBJID_WINDOW", 0, false},
        {"OBJID_CARET", -8, false},
        {"a native object id", 1, false},
        {"-4 in the high half only", static_cast<LPARAM>(static_cast<uint64_t>(0xFFFFFFFCull) << 32), false},
    };
    // Set by the first of the program's own rows and compared in later ones. It holds no
    // reference; the window's own keeps the object alive between rows, so an equal address cannot
    // be that of a new object in old memory.
    IAccessible* first = nullptr;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const CallMark mark;
        // The 7 serves to be recognised again in the recorded call, where it shows that wParam was
        // passed on and not replaced by 0.
        const LRESULT answer = Send(window, WM_GETOBJECT, 7, each.objectId);
        if (!each.own) {
            EXPECT_EQ(answer, fake::DefaultAnswer(WM_GETOBJECT));
            EXPECT_EQ(mark.Since({"DefWindowProcA", "LresultFromObject"}), std::vector<std::string>{"DefWindowProcA"});
            continue;
        }
        // The first request also loads oleacc.dll; the loader's own tests look at that.
        EXPECT_EQ(mark.Since({"DefWindowProcA", "LresultFromObject"}), std::vector<std::string>{"LresultFromObject"});
        ASSERT_FALSE(mark.CallsSince().empty());
        EXPECT_EQ(mark.CallsSince().back().function, "LresultFromObject");
        EXPECT_EQ(mark.CallsSince().back().detail, "7") << "the request's wParam is handed on";
        const Accessible client(fake::TakeAccessible(answer));
        if (first == nullptr) {
            first = client.get();
        }
        EXPECT_EQ(client.get(), first) << "every request is answered with the same object";
    }
}

// Asks for the three interfaces of the inheritance chain from IUnknown through IDispatch to
// IAccessible, then for an unknown one, which must be refused with the pointer cleared. Type
// information is not offered: the count is 0, in keeping with the E_NOTIMPL of GetTypeInfo.
TEST_F(AccessibleTest, TheObjectAnswersForItsThreeInterfacesOnly) {
    const Accessible client = ClientObject();
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IAccessible}) {
        void* object = nullptr;
        EXPECT_EQ(client->QueryInterface(*iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<void*>(client.get()));
        // A successful QueryInterface adds a reference, which is given back here so that the count
        // is the same after each interface.
        static_cast<IUnknown*>(object)->Release();
    }
    const IID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(client->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    UINT typeInfoCount = 9;
    EXPECT_EQ(client->GetTypeInfoCount(&typeInfoCount), S_OK);
    EXPECT_EQ(typeInfoCount, 0u);
}

// Gives the object variants that name no child of a five-strip tree: a number past the status
// line, a negative number, and types that are not numbers. All are E_INVALIDARG, also for the
// default action, which must leave the selection where it was.
TEST_F(AccessibleTest, ChildrenBeyondTheTreeOrNotNumberedAreRefused) {
    Show(&STRIP_LAYOUT_TYPE2, 0);
    const Accessible client = ClientObject();
    VARIANT tooFar = Child(7);
    VARIANT negative = Child(-1);
    VARIANT text = {};
    text.vt = VT_BSTR;
    // VT_ERROR stands for a missing argument just with the code DISP_E_PARAMNOTFOUND. With E_FAIL
    // in it the variant must be refused and not read as the client.
    VARIANT otherError = {};
    otherError.vt = VT_ERROR;
    otherError.scode = E_FAIL;
    for (const VARIANT& child : {tooFar, negative, text, otherError}) {
        BSTR name = nullptr;
        EXPECT_EQ(client->get_accName(child, &name), E_INVALIDARG);
        EXPECT_EQ(name, nullptr);
        VARIANT role = {};
        EXPECT_EQ(client->get_accRole(child, &role), E_INVALIDARG);
        EXPECT_EQ(client->accDoDefaultAction(child), E_INVALIDARG);
        IDispatch* object = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(client->get_accChild(child, &object), E_INVALIDARG);
        EXPECT_EQ(object, nullptr);
    }
    IDispatch* object = reinterpret_cast<IDispatch*>(1);
    // The contrast to the loop above: child 3 exists, so the question is valid and the result
    // S_FALSE, yet there is no object of its own to hand out and the pointer is null.
    EXPECT_EQ(client->get_accChild(Child(3), &object), S_FALSE) << "a strip is an element, not an object";
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(g_app.link.selectedStrip.load(), 0);
}

// Hit testing takes screen coordinates, while the rows give client coordinates and the loop adds
// the client area's origin. A point inside the client area but on no element answers the client
// itself with S_OK; a point outside answers nothing with S_FALSE.
TEST_F(AccessibleTest, HitTestNamesTheElementUnderAScreenPoint) {
    Show(&STRIP_LAYOUT_TYPE2, 0);
    const Accessible client = ClientObject();
    struct Case {
        const char* name;
        int x, y;  // client coordinates
        std::string child;
    };
    // The first button covers 10 to 95 across and 10 to 60 down, so (95, 60) is its last corner
    // and still inside, and 100 lies in the gap before the second button at 105. The client area
    // is 161 high, so 160 is its last row and 161 the first one below.
    const Case cases[] = {
        {"the third button", 240, 35, "0x3"},          {"the first button's corner, bounds inclusive", 95, 60, "0x1"},
        {"the gap between two buttons", 100, 30, "0"}, {"an empty slot", 700, 30, "0"},
        {"the status line", 300, 120, "0x6"},          {"beside the client area", -1, 30, "0xdead"},
        {"below the client area", 300, 161, "0xdead"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        VARIANT child = {};
        const HRESULT result = client->accHitTest(CLIENT_ORIGIN.x + each.x, CLIENT_ORIGIN.y + each.y, &child);
        EXPECT_EQ(Number(result, child), each.child);
        EXPECT_EQ(result, each.child == "0xdead" ? S_FALSE : S_OK);
    }
}

// The same state change, the same calls in the same order, the same row drawn and the same event.
TEST_F(AccessibleTest, AKeyAndTheDefaultActionDoExactlyWhatAClickDoes) {
    // A way to get from strip 0 to strip 2. The ones that go through the window ignore the object
    // they are given.
    struct Way {
        const char* name;
        std::function<void(IAccessible*)> select;
    };
    // The click has to stay first, as the loop takes the first way's calls and drawings as the
    // measure for all that follow.
    const Way ways[] = {
        {"a click on the third button", [&](IAccessible*) { Click(window, 240, 35); }},
        {"the digit 3", [&](IAccessible*) { Send(window, WM_KEYDOWN, '3', 1); }},
        {"Right, Right",
         [&](IAccessible*) {
             // Starting at strip 0, the first key reaches strip 1 and the second strip 2.
             Send(window, WM_KEYDOWN, VK_RIGHT, 1);
             Send(window, WM_KEYDOWN, VK_RIGHT, 1);
         }},
        {"the default action of child 3",
         [&](IAccessible* client) { EXPECT_EQ(client->accDoDefaultAction(Child(3)), S_OK); }},
        {"accSelect taking the selection of child 3",
         [&](IAccessible* client) { EXPECT_EQ(client->accSelect(SELFLAG_TAKESELECTION, Child(3)), S_OK); }},
        {"accSelect taking the focus and the selection of child 3",
         [&](IAccessible* client) {
             EXPECT_EQ(client->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(3)), S_OK);
         }},
    };
    std::vector<std::string> clickCalls;
    std::vector<fake::DrawRecord> clickDrawing;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Show(&STRIP_LAYOUT_TYPE2, 0);
        const Accessible client = ClientObject();
        // Taken after the strips are shown and the object is fetched, as is the mark below, so
        // that what those steps draw and call is left out of the comparison.
        const size_t drawnBefore = fake::Drawings().size();
        const CallMark mark;
        way.select(client.get());
        EXPECT_EQ(g_app.link.selectedStrip.load(), 2);
        std::vector<std::string> calls;
        for (const fake::Call& call : mark.CallsSince()) {
            if (!IsFocusCueRequest(call)) {  // a key asks for the cues besides
                calls.push_back(call.function);
            }
        }
        const std::vector<fake::DrawRecord> all = fake::Drawings();
        std::vector<fake::DrawRecord> drawn(all.begin() + static_cast<std::ptrdiff_t>(drawnBefore), all.end());
        // Nothing has been stored in the first round, so this round supplies the measure and there
        // is nothing yet to compare it with.
        if (clickCalls.empty()) {
            clickCalls = calls;
            clickDrawing = drawn;
            continue;
        }
        // Right, Right selects twice; its second selection is the one to compare.
        ASSERT_GE(calls.size(), clickCalls.size());
        // Without these two checks the subtraction below would step back past the beginning of a
        // list that is too short.
        ASSERT_GE(drawn.size(), clickDrawing.size());
        // The last calls are compared, as many as the click made. For a way that selects once
        // these must be the whole change; for the two keys they leave out the first step.
        const std::vector<std::string> tail(calls.end() - static_cast<std::ptrdiff_t>(clickCalls.size()), calls.end());
        EXPECT_EQ(tail, clickCalls);
        const std::vector<fake::DrawRecord> drawnTail(drawn.end() - static_cast<std::ptrdiff_t>(clickDrawing.size()),
                                                      drawn.end());
        ASSERT_EQ(drawnTail.size(), clickDrawing.size());
        for (size_t i = 0; i < drawnTail.size(); ++i) {
            // The message counts two drawing records to a box, so records 4 and 5 are reported as
            // box 2.
            EXPECT_EQ(drawnTail[i].brush, clickDrawing[i].brush) << "box " << i / 2;
            EXPECT_EQ(drawnTail[i].text, clickDrawing[i].text) << "box " << i / 2;
        }
        const std::vector<fake::WinEventRecord> events = fake::WinEvents();
        ASSERT_FALSE(events.empty());
        // The last event is about the strip reached, child 3, whichever way led there.
        EXPECT_EQ(events.back().childId, 3);
    }
}

// What a screen reader is told, step by step from a start with five strips and
// the first playing: the selection of the strip's child after every selection;
// when the playing strip changes, the state change of the strip left and of the
// strip reached, and, while the window has the keyboard focus, the focus event
// of the strip reached; the focus event when the window gets the focus; the
// reorder and the name change when the banner comes or goes. Nothing after
// anything that changes nothing.
TEST_F(AccessibleTest, EachChangeRaisesItsEventsAndNothingElseRaisesAny) {
    // One object serves all the rows, since several actions below call it and it must stay usable
    // while the strips go and come back.
    const Accessible client = ClientObject();
    struct Case {
        const char* name;
        std::function<void()> action;
        std::vector<Event> events;
    };
    constexpr DWORD SELECTION = EVENT_OBJECT_SELECTION, STATE = EVENT_OBJECT_STATECHANGE, FOCUS = EVENT_OBJECT_FOCUS,
                    REORDER = EVENT_OBJECT_REORDER, NAME = EVENT_OBJECT_NAMECHANGE;
    // The rows are one story, and each starts from what the one before left: the first click moves
    // from child 1 to child 2, so the second click finds it selected and End leaves from 2. A row
    // that is moved, added or removed changes the events expected after it.
    const Case cases[] = {
        {"a click on the second button", [&] { Click(window, 150, 30); }, {{SELECTION, 2}, {STATE, 1}, {STATE, 2}}},
        {"a click on the button already selected", [&] { Click(window, 150, 30); }, {{SELECTION, 2}}},
        {"a click in the gap", [&] { Click(window, 100, 30); }, {}},
        {"a click on an empty slot", [&] { Click(window, 700, 30); }, {}},
        {"End", [&] { Send(window, WM_KEYDOWN, VK_END, 1); }, {{SELECTION, 5}, {STATE, 2}, {STATE, 5}}},
        {"Right at the end", [&] { Send(window, WM_KEYDOWN, VK_RIGHT, 1); }, {}},
        {"the default action of child 1",
         [&] { client->accDoDefaultAction(Child(1)); },
         {{SELECTION, 1}, {STATE, 5}, {STATE, 1}}},
        {"the default action of the status line",
         [&] { EXPECT_EQ(client->accDoDefaultAction(Child(6)), DISP_E_MEMBERNOTFOUND); },
         {}},
        {"accSelect taking the selection of child 4",
         [&] { EXPECT_EQ(client->accSelect(SELFLAG_TAKESELECTION, Child(4)), S_OK); },
         {{SELECTION, 4}, {STATE, 1}, {STATE, 4}}},
        {"the window gets the keyboard focus", [&] { Send(window, WM_SETFOCUS); }, {{FOCUS, 4}}},
        {"Right, with the focus",
         [&] { Send(window, WM_KEYDOWN, VK_RIGHT, 1); },
         {{SELECTION, 5}, {STATE, 4}, {STATE, 5}, {FOCUS, 5}}},
        {"a click, with the focus",
         [&] { Click(window, 60, 30); },
         {{SELECTION, 1}, {STATE, 5}, {STATE, 1}, {FOCUS, 1}}},
        {"accSelect taking the focus alone of child 3, with the focus: nothing moves",
         [&] { EXPECT_EQ(client->accSelect(SELFLAG_TAKEFOCUS, Child(3)), S_FALSE); },
         {}},
        {"accSelect taking the focus and the selection of child 3, with the focus",
         [&] { EXPECT_EQ(client->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(3)), S_OK); },
         {{SELECTION, 3}, {STATE, 1}, {STATE, 3}, {FOCUS, 3}}},
        {"the default action of child 2, with the focus",
         [&] { client->accDoDefaultAction(Child(2)); },
         {{SELECTION, 2}, {STATE, 3}, {STATE, 2}, {FOCUS, 2}}},
        {"the mixer goes away, with the focus: the client holds it now",
         [&] {
             // With this value the next poll finds the mixer gone. The children change, and the
             // client's name turns from the title to the banner's text, hence a reorder and a name
             // change, and then the focus on the client.
             g_fakeMixer.dirtyAfter = -1;
             Send(window, WM_TIMER, IDT_PARAM_POLL);
         },
         {{REORDER, CHILDID_SELF}, {NAME, CHILDID_SELF}, {FOCUS, CHILDID_SELF}}},
        {"the poll while it stays away", [&] { Send(window, WM_TIMER, IDT_PARAM_POLL); }, {}},
        {"a key while it is away", [&] { Send(window, WM_KEYDOWN, '1', 1); }, {}},
        {"the focus comes again while it is away", [&] { Send(window, WM_SETFOCUS); }, {{FOCUS, CHILDID_SELF}}},
        {"it comes back with three strips, with the focus: the playing strip holds it",
         [&] {
             g_fakeMixer.dirtyAfter = 0;
             // Type 1 has three strips. The selection was strip 1 when the mixer went away and
             // still fits, so the focus event names child 2.
             g_fakeMixer.type = 1;
             Send(window, WM_TIMER, IDT_PARAM_POLL);
         },
         {{REORDER, CHILDID_SELF}, {NAME, CHILDID_SELF}, {FOCUS, 2}}},
        {"the poll while it stays", [&] { Send(window, WM_TIMER, IDT_PARAM_POLL); }, {}},
        {"the window loses the focus", [&] { Send(window, WM_KILLFOCUS); }, {}},
        {"Right, without the focus",
         [&] { Send(window, WM_KEYDOWN, VK_RIGHT, 1); },
         {{SELECTION, 3}, {STATE, 2}, {STATE, 3}}},
        {"the mixer goes away, without the focus",
         [&] {
             // The same loss as before, but the window gave up the focus two rows earlier, so no
             // focus event follows the other two.
             g_fakeMixer.dirtyAfter = -1;
             Send(window, WM_TIMER, IDT_PARAM_POLL);
         },
         {{REORDER, CHILDID_SELF}, {NAME, CHILDID_SELF}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const size_t before = fake::WinEvents().size();
        each.action();
        // The complete list is compared, in order, so an event too many fails a row just as a
        // missing one does.
        EXPECT_EQ(ClientEventsSince(window, before), each.events);
    }
}

// A mixer whose type cannot be read, or is one without strips, keeps the
// banner at every poll: nothing changes, so a screen reader is told nothing,
// and it would re-read the list twice a second otherwise.
TEST_F(AccessibleTest, APollThatChangesNothingRaisesNoEvent) {
    // The first number is what reading the type returns and the second the type that is read: one
    // row fails at the reading, the other succeeds with a type that has no strips.
    struct Case {
        const char* name;
        int32_t typeResult;
        int32_t type;
    };
    const Case cases[] = {
        {"the type cannot be read", -1, 2},
        {"a type without strips", 0, TYPE_WITHOUT_STRIPS},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // With the focus on the window a needless focus event would be raised as well, so the test
        // would see it.
        Send(window, WM_SETFOCUS);
        g_fakeMixer.dirtyAfter = -1;
        // The mixer is lost first, so that the banner already shows before the type is changed;
        // the events of that loss come before the count is taken below.
        Send(window, WM_TIMER, IDT_PARAM_POLL);
        g_fakeMixer.typeResult = each.typeResult;
        g_fakeMixer.type = each.type;
        g_fakeMixer.dirtyAfter = 0;
        const size_t before = fake::WinEvents().size();
        for (int tick = 0; tick < 4; ++tick) {
            Send(window, WM_TIMER, IDT_PARAM_POLL);
        }
        g_fakeMixer.dirtyAfter = -1;
        // The loss changes nothing either, because the banner stayed while the mixer was there.
        Send(window, WM_TIMER, IDT_PARAM_POLL);
        EXPECT_EQ(ClientEventsSince(window, before), std::vector<Event>{})
            << "four polls that find it, one that loses it";
        g_fakeMixer.typeResult = 0;
        g_fakeMixer.type = 2;
        g_fakeMixer.dirtyAfter = 0;
        Send(window, WM_TIMER, IDT_PARAM_POLL);
        // An ASSERT, because the next row relies on starting from strips again and its result
        // would mean nothing without them.
        ASSERT_EQ(g_app.link.stripCount.load(), 5) << "back to five strips for the next case";
    }
}

// A client may hold the object past the window: from WM_DESTROY on, every
// call answers RPC_E_DISCONNECTED and changes nothing, and the client's last
// Release frees it.
TEST_F(AccessibleTest, AfterWmDestroyTheObjectIsDisconnected) {
    Show(&STRIP_LAYOUT_TYPE2, 1);
    // Not const, because the test gives up the reference by hand at the end.
    Accessible client = ClientObject();
    Send(window, WM_DESTROY);
    destroyed = true;
    // The window drops its pointer and its reference; from here the client's reference alone keeps
    // the object alive.
    EXPECT_EQ(g_app.accessible.object, nullptr);

    // Set after WM_DESTROY has been handled, so that the final count covers just the calls to the
    // disconnected object.
    const CallMark mark;
    LONG count = -1;
    EXPECT_EQ(client->get_accChildCount(&count), RPC_E_DISCONNECTED);
    BSTR text = nullptr;
    EXPECT_EQ(client->get_accName(Child(1), &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(client->get_accDefaultAction(Child(1), &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(client->get_accValue(Child(1), &text), RPC_E_DISCONNECTED);
    VARIANT answer = {};
    EXPECT_EQ(client->get_accRole(Child(1), &answer), RPC_E_DISCONNECTED);
    EXPECT_EQ(client->get_accState(Child(1), &answer), RPC_E_DISCONNECTED);
    EXPECT_EQ(client->get_accSelection(&answer), RPC_E_DISCONNECTED);
    EXPECT_EQ(client->get_accFocus(&answer), RPC_E_DISCONNECTED);
    EXPECT_EQ(client->accHitTest(CLIENT_ORIGIN.x + 150, CLIENT_ORIGIN.y + 30, &answer), RPC_E_DISCONNECTED);
    LONG left, top, width, height;
    EXPECT_EQ(client->accLocation(&left, &top, &width, &height, Child(1)), RPC_E_DISCONNECTED);
    // Child 3 is not the playing strip, so an action that still worked would move the selection
    // from 1 to 2, which the check below would catch.
    EXPECT_EQ(client->accDoDefaultAction(Child(3)), RPC_E_DISCONNECTED);
    IDispatch* object = nullptr;
    EXPECT_EQ(client->get_accParent(&object), RPC_E_DISCONNECTED);
    EXPECT_EQ(client->get_accChild(Child(1), &object), RPC_E_DISCONNECTED);
    EXPECT_EQ(g_app.link.selectedStrip.load(), 1);
    EXPECT_EQ(mark.CallsSince().size(), 0u) << "no drawing, no event, no system call";

    // release() takes the pointer out of its holder, so that the holder does not release it a
    // second time. The returned count of 0 means the object is gone, and the pointer must not be
    // used after this.
    EXPECT_EQ(client.release()->Release(), 0u) << "the client's was the last reference";
}

// A client that lets go of its reference does not end the object: the window has one of its own
// and answers the next request with the same object, which still works.
TEST_F(AccessibleTest, TheWindowsReferenceOutlivesTheClientsUntilWmDestroy) {
    Show(&STRIP_LAYOUT_TYPE2, 0);
    IAccessible* first = ClientObject().release();
    // The pointer stays valid after this call because of the window's reference, so it can be
    // compared with the next object below.
    EXPECT_EQ(first->Release(), 1u) << "the window still holds it";
    const Accessible again = ClientObject();
    EXPECT_EQ(again.get(), first);
    LONG count = -1;
    EXPECT_EQ(again->get_accChildCount(&count), S_OK);
    // Five strips and the status line.
    EXPECT_EQ(count, 6);
}

// Every combination of the five flags on a strip, the playing one (child 2)
// and another (child 4), with the keyboard focus and without. Taking the
// selection, with the focus or without, moves the tone as a click does; taking
// the focus alone moves nothing and answers whether the strip holds the focus
// already: only the playing strip does, and only while the window has it
// (NVDA's "move focus to navigator object" sends it, and must not re-route a
// live mix). No flag does nothing; any other flag is refused.
TEST_F(AccessibleTest, AccSelectAnswersEachCombinationOfFlags) {
    // These are child ids; the playing one belongs to strip 1, which the loop selects before every
    // row.
    constexpr LONG PLAYING = 2, OTHER = 4;
    constexpr LONG TAKE_BOTH = SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION;
    struct Case {
        const char* name;
        LONG flags;
        LONG child;
        bool focused;
        HRESULT result;
        int32_t selectedAfter;  // from strip 1, child 2
    };
    // The rows with permitted flags are written out because their results differ. The bare focus
    // request is the one that depends on the window's focus: it is S_OK for the playing strip
    // while the window has it and S_FALSE in the three other rows.
    const Case valid[] = {
        {"the focus, of the playing strip, with the focus", SELFLAG_TAKEFOCUS, PLAYING, true, S_OK, 1},
        {"the focus, of the playing strip, without the focus", SELFLAG_TAKEFOCUS, PLAYING, false, S_FALSE, 1},
        {"the focus, of another strip, with the focus", SELFLAG_TAKEFOCUS, OTHER, true, S_FALSE, 1},
        {"the focus, of another strip, without the focus", SELFLAG_TAKEFOCUS, OTHER, false, S_FALSE, 1},
        {"the selection, of another strip, with the focus", SELFLAG_TAKESELECTION, OTHER, true, S_OK, 3},
        {"the selection, of another strip, without the focus", SELFLAG_TAKESELECTION, OTHER, false, S_OK, 3},
        {"the selection, of the playing strip", SELFLAG_TAKESELECTION, PLAYING, true, S_OK, 1},
        {"both, of another strip, with the focus", TAKE_BOTH, OTHER, true, S_OK, 3},
        {"both, of another strip, without the focus", TAKE_BOTH, OTHER, false, S_OK, 3},
        {"both, of the playing strip", TAKE_BOTH, PLAYING, false, S_OK, 1},
        {"no flag, of another strip", SELFLAG_NONE, OTHER, true, S_OK, 1},
        {"no flag, of the playing strip", SELFLAG_NONE, PLAYING, false, S_OK, 1},
    };
    std::vector<Case> cases(std::begin(valid), std::end(valid));
    // The five flags are single bits, so counting from 0 to SELFLAG_VALID, 31, goes through all
    // their combinations. The four that consist of the two permitted flags, 0 to 3, are skipped,
    // as they are in the table above. Of 5, for example, the bit 4 remains after the mask, so it
    // is refused although it also asks for the focus.
    for (LONG flags = 0; flags <= SELFLAG_VALID; ++flags) {
        if ((flags & ~TAKE_BOTH) == 0) {
            continue;
        }
        for (const LONG child : {PLAYING, OTHER}) {
            for (const bool focused : {true, false}) {
                cases.push_back(
                    {"a flag beyond taking the focus and the selection", flags, child, focused, E_INVALIDARG, 1});
            }
        }
    }
    // 32 combinations less the 4 permitted ones leave 28, each with two children, with the focus
    // and without: 112 rows besides the 12 written out.
    ASSERT_EQ(cases.size(), std::size(valid) + 28u * 4u) << "every combination of the five flags";
    const Accessible client = ClientObject();
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.name) + ", flags " + std::to_string(each.flags) + ", child " +
                     std::to_string(each.child) + (each.focused ? ", focused" : ""));
        Show(&STRIP_LAYOUT_TYPE2, 1);
        // Selection and focus are set anew for every row, and before the events are counted and
        // the calls marked, because a focus message raises an event of its own.
        Send(window, each.focused ? WM_SETFOCUS : WM_KILLFOCUS);
        const size_t before = fake::WinEvents().size();
        const CallMark mark;
        EXPECT_EQ(client->accSelect(each.flags, Child(each.child)), each.result);
        EXPECT_EQ(g_app.link.selectedStrip.load(), each.selectedAfter);
        const bool selects = (each.flags & SELFLAG_TAKESELECTION) != 0 && each.result == S_OK;
        if (selects) {
            // An ASSERT, because the next lines read the event at that position.
            ASSERT_GT(fake::WinEvents().size(), before);
            // The selection event comes first and is raised even when the strip taken is the one
            // already playing.
            EXPECT_EQ(fake::WinEvents()[before].event, static_cast<DWORD>(EVENT_OBJECT_SELECTION));
            EXPECT_EQ(fake::WinEvents()[before].childId, each.child);
            EXPECT_EQ(mark.Since({"GetDC", "ReleaseDC"}), (std::vector<std::string>{"GetDC", "ReleaseDC"}))
                << "the row redrawn, as after a click";
        } else {
            EXPECT_EQ(mark.CallsSince().size(), 0u) << "no drawing, no event, no system call";
        }
    }
}

// As a screen reader's in-context hook reads them, each event finds stored
// what it announces: the strip reached checked and selected at its selection
// and state change, the strip left no longer so, and at a focus event the
// child it names focused and the object's focus on it.
TEST_F(AccessibleTest, EachEventFindsWhatItAnnouncesAlreadyStored) {
    // Turned on before the first action, so that the fake asks the object for state and focus at
    // the moment an event is raised. Read after the action, a value stored too late would look
    // right.
    fake::ReadEventsInContext();
    Show(&STRIP_LAYOUT_TYPE2, 0);
    const Accessible client = ClientObject();
    constexpr DWORD SELECTION = EVENT_OBJECT_SELECTION, STATE = EVENT_OBJECT_STATECHANGE, FOCUS = EVENT_OBJECT_FOCUS,
                    REORDER = EVENT_OBJECT_REORDER, NAME = EVENT_OBJECT_NAMECHANGE;
    constexpr LONG S = STRIP_STATE, P = PLAYING_STATE, F = STATE_SYSTEM_FOCUSED, NONE = fake::NOTHING_FOCUSED;
    constexpr LONG CLIENT = STATE_SYSTEM_FOCUSABLE;
    // One event with what the object answered while it was raised: the state of the child the
    // event names, and the child that get_accFocus gives.
    struct Heard {
        DWORD event;
        LONG child;
        LONG state;
        LONG focus;
        bool operator==(const Heard&) const = default;
    };
    struct Case {
        const char* name;
        std::function<void()> action;
        std::vector<Heard> heard;
    };
    // Here too each row continues from the last. With Right from child 3, the selection event
    // already finds child 4 checked and focused, and the state change of child 3 finds it a plain
    // strip with the focus on 4: everything is stored before the first event goes out.
    const Case cases[] = {
        {"a click on the third button, without the focus",
         [&] { Click(window, 240, 35); },
         {{SELECTION, 3, P, NONE}, {STATE, 1, S, NONE}, {STATE, 3, P, NONE}}},
        {"the window gets the focus", [&] { Send(window, WM_SETFOCUS); }, {{FOCUS, 3, P | F, 3}}},
        {"Right, with the focus",
         [&] { Send(window, WM_KEYDOWN, VK_RIGHT, 1); },
         {{SELECTION, 4, P | F, 4}, {STATE, 3, S, 4}, {STATE, 4, P | F, 4}, {FOCUS, 4, P | F, 4}}},
        {"accSelect taking the selection of child 2",
         [&] { EXPECT_EQ(client->accSelect(SELFLAG_TAKESELECTION, Child(2)), S_OK); },
         {{SELECTION, 2, P | F, 2}, {STATE, 4, S, 2}, {STATE, 2, P | F, 2}, {FOCUS, 2, P | F, 2}}},
        {"the default action of child 5",
         [&] { EXPECT_EQ(client->accDoDefaultAction(Child(5)), S_OK); },
         {{SELECTION, 5, P | F, 5}, {STATE, 2, S, 5}, {STATE, 5, P | F, 5}, {FOCUS, 5, P | F, 5}}},
        {"the mixer goes away: the client holds the focus",
         [&] {
             g_fakeMixer.dirtyAfter = -1;
             Send(window, WM_TIMER, IDT_PARAM_POLL);
         },
         {{REORDER, CHILDID_SELF, CLIENT | F, CHILDID_SELF},
          {NAME, CHILDID_SELF, CLIENT | F, CHILDID_SELF},
          {FOCUS, CHILDID_SELF, CLIENT | F, CHILDID_SELF}}},
        {"it comes back with three strips: the playing strip holds it",
         [&] {
             g_fakeMixer.dirtyAfter = 0;
             // The selection was child 5, strip 4, which three strips do not have, so the playing
             // strip is the first and the focus is on child 1. The reorder event must already find
             // the client without the focused state.
             g_fakeMixer.type = 1;
             Send(window, WM_TIMER, IDT_PARAM_POLL);
         },
         {{REORDER, CHILDID_SELF, CLIENT, 1}, {NAME, CHILDID_SELF, CLIENT, 1}, {FOCUS, 1, P | F, 1}}},
        {"the window loses the focus, then the focus comes again",
         [&] {
             Send(window, WM_KILLFOCUS);
             // The loss raises no event, so the row expects just the one for the focus that comes
             // back.
             Send(window, WM_SETFOCUS);
         },
         {{FOCUS, 1, P | F, 1}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const size_t before = fake::WinEvents().size();
        each.action();
        const std::vector<fake::WinEventRecord> all = fake::WinEvents();
        std::vector<Heard> heard;
        for (size_t i = before; i < all.size(); ++i) {
            // Without this, an event the fake did not read as it was raised would be compared by
            // values that tell nothing about that moment.
            EXPECT_TRUE(all[i].readInContext) << "event " << i - before << " was read as it was raised";
            heard.push_back({all[i].event, all[i].childId, all[i].state, all[i].focus});
        }
        // This check does not stop the test, so the loop below goes as far as the shorter list and
        // still shows which events differ.
        EXPECT_EQ(heard.size(), each.heard.size());
        for (size_t i = 0; i < std::min(heard.size(), each.heard.size()); ++i) {
            EXPECT_TRUE(heard[i] == each.heard[i])
                << "event " << i << ": heard {" << std::hex << heard[i].event << ", " << std::dec << heard[i].child
                << ", " << std::hex << heard[i].state << ", " << std::dec << heard[i].focus << "}, expected {"
                << std::hex << each.heard[i].event << ", " << std::dec << each.heard[i].child << ", " << std::hex
                << each.heard[i].state << ", " << std::dec << each.heard[i].focus << "}";
        }
    }
}

// Over an empty slot, drawn but holding no strip, a screen reader finds the
// client itself: never a strip, and never the status line, whose child id
// follows the last strip's. Each slot's centre and four corners, for three
// strips and for five; slot i of the 784-pixel client is (10 + 95i, 10, 95 + 95i, 60).
TEST_F(AccessibleTest, HitTestOverEveryEmptySlotFindsTheClient) {
    // With these two layouts the empty slots are 3 to 7 and 5 to 7; the occupied slots are tested
    // along with them.
    for (const StripLayout* layout : {&STRIP_LAYOUT_TYPE1, &STRIP_LAYOUT_TYPE2}) {
        SCOPED_TRACE(std::to_string(layout->stripCount) + " strips");
        Show(layout, 0);
        const Accessible client = ClientObject();
        for (int slot = 0; slot < STRIP_SLOTS; ++slot) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            const LONG left = 10 + 95 * slot, right = 95 + 95 * slot, top = 10, bottom = 60;
            // With three strips, slot 3 has to answer "0". Turning the slot into an id without
            // comparing it with the strip count would give 4, which is the status line's id.
            const std::string expected = slot < layout->stripCount ? Number(S_OK, Child(slot + 1)) : "0";
            // The right and bottom edges belong to the slot, so the corners are taken at the
            // bounds themselves and not one pixel inside.
            const POINT points[] = {
                {(left + right) / 2, (top + bottom) / 2}, {left, top}, {right, top}, {left, bottom}, {right, bottom}};
            for (const POINT& point : points) {
                // If the answer were left untouched, the 77 would show as "0x4d" and match neither
                // a strip nor the client.
                VARIANT child = Child(77);
                const HRESULT result = client->accHitTest(CLIENT_ORIGIN.x + point.x, CLIENT_ORIGIN.y + point.y, &child);
                EXPECT_EQ(result, S_OK);
                EXPECT_EQ(Number(result, child), expected) << "at " << point.x << "," << point.y;
            }
        }
    }
}

}  // namespace
