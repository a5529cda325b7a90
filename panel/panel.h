// The window's drawing and the choice of strip by mouse and keyboard. Window thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct AppState;

constexpr int STRIP_SLOTS = 8;
constexpr int STRIP_ID_BASE = 50;
constexpr char BANNER_TEXT[] = "Ondalux Audio Component is not running... Launch Ondalux";
// The status line: the tone's frequency in hertz, then its level in decibels.
constexpr char STATUS_FORMAT[] = "Play Stereo Sinus %0.1f Hz / %0.1f dB";
constexpr size_t STATUS_TEXT_SIZE = 128;

// What a strip key does: the strip it moves the tone to, from the strip it is on.
enum class StripMove {
    Previous,  // the strip before, none before the first
    Next,      // the strip after, none after the last
    First,
    Last,
    Numbered,  // the key's place in its range: the first key the first strip
};

// The keys of the panel, as the key handler reads them: a range of virtual-key
// codes (one key where the two are equal) and what each does. Its name is the
// user guide's; a range is named "1 to N" (its strips) before it.
struct StripKey {
    WPARAM firstKey;
    WPARAM lastKey;
    StripMove move;
    const char* name;
};

inline constexpr StripKey STRIP_KEYS[] = {
    {VK_RIGHT, VK_RIGHT, StripMove::Next, "Right"},
    {VK_LEFT, VK_LEFT, StripMove::Previous, "Left"},
    {VK_HOME, VK_HOME, StripMove::First, "Home"},
    {VK_END, VK_END, StripMove::Last, "End"},
    {'1', '8', StripMove::Numbered, "on the top row"},
    {VK_NUMPAD1, VK_NUMPAD8, StripMove::Numbered, "on the numeric keypad, Num Lock on"},
};

// Handed a null record, each of these changes nothing: those with a result answer -1.

// The font and the outlines' pens are made for the window's DPI (of app->window.hwnd), the
// tools and the pens in the colours of the moment: the panel's own, or the system's while
// high contrast is on.
int CreateDrawingResources(AppState* app);
int DeleteDrawingResources(AppState* app);

// WM_DPICHANGED: the window takes the rectangle Windows suggests for the new
// scale, the font and the outlines' pens are made again for it, and the whole
// window is redrawn.
void OnDpiChanged(AppState* app, HWND window, int dpi, const RECT* suggested);

// WM_SYSCOLORCHANGE and WM_SETTINGCHANGE: the tools and the outlines' pens made
// again in the colours of now (high contrast may have come or gone), and the
// whole window redrawn.
void RefreshPanelColors(AppState* app, HWND window);

// WM_ERASEBKGND. In high contrast the background takes the system's window
// colour; otherwise the default erases it with the class's black brush, whose
// answer this returns. A null record erases nothing and answers 0.
LRESULT OnEraseBackground(AppState* app, HWND window, HDC dc);

void PaintWindow(AppState* app, HWND window, HDC dc);
void DrawStripRow(AppState* app, HDC dc);

// STRIP_ID_BASE + slot (50 ... 57), or -1 when the point lies in no slot.
int HitTestStrip(const AppState* app, int x, int y);

void OnLeftButtonDown(AppState* app, HWND window, int x, int y);

// What a click on the button of a present strip does, for the mouse, the keys and
// a screen reader alike: the selection, the row redrawn, and the events of the
// client's child for that strip: the selection; when the strip the tone plays on
// changes, the state change of the strip left and of the strip reached, and the
// focus event of the strip reached while the window has the keyboard focus. 0, or
// -1 when the strip is not present, and then nothing changes.
int SelectStrip(AppState* app, HWND window, int32_t strip);

// The client start: the tone begins on the first strip. Nothing is drawn or
// announced: the window shows nothing yet.
void ResetStripSelection(AppState* app);

// WM_KEYDOWN. Left and Right go to the neighbouring strip without wrapping, Home
// and End to the first and the last, the digits 1 to 8 (top row and keypad) to
// that strip; a key whose strip is not present does nothing. Other keys, and the
// strip keys with Ctrl, Alt or Shift held, get the default handling, whose answer
// this returns; the panel's keys, and any key handed a null record, answer 0.
LRESULT OnKeyDown(AppState* app, HWND window, WPARAM key, LPARAM keyData);

// WM_SETFOCUS and WM_KILLFOCUS: the row redrawn with or without the focus
// rectangle, and on WM_SETFOCUS the focus event of the playing strip, or of the
// client while no strips show.
void OnSetFocus(AppState* app, HWND window);
void OnKillFocus(AppState* app, HWND window);

// WM_UPDATEUISTATE: the default handling records whether keyboard cues show,
// whose answer this returns; then the row is redrawn with the focus rectangle or
// without it.
LRESULT OnUpdateUiState(AppState* app, HWND window, WPARAM wParam, LPARAM lParam);

// The strips the row shows: the layout's, none while the banner stands.
struct ShownStrips {
    const char* const* labels;
    int32_t count;
};
ShownStrips StripsShown(const AppState* app);

// After a layout was installed or forgotten, with what showed before: the
// reorder event of the client, its name event when the banner came or went, and,
// while the window has the keyboard focus, the focus event of what holds it now.
// Nothing when the strips shown are the same.
void AnnounceStripChange(const AppState* app, HWND window, ShownStrips before);

// These need a record: the accessible object, their one caller, always has it.

// The strip the tone is on: the selection, or strip 0, which the audio callback
// plays for a selection out of range.
int32_t PlayingStrip(const AppState* app);

// What has the focus inside the window, as the client's child that the events
// name (strip i is child i + 1): the playing strip, or the client itself
// (CHILDID_SELF) while no strips show.
LONG FocusedChild(const AppState* app);

// The button of a slot in client coordinates, from the row of the last paint.
RECT StripButtonRect(const AppState* app, int slot);

// The status line's text, into a buffer of STATUS_TEXT_SIZE characters.
void FormatStatusText(const AppState* app, char* text);

// The level the status line shows: 20 log10 of the gain, or -100 dB for a gain
// below 0.00001 (the float nearest to it) or not a number.
double LevelInDecibels(float gain);
