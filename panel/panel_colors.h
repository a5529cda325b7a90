// The panel's colours: its own, or the user's system colours while a high
// contrast theme is on. Window thread.
#pragma once

#include <windows.h>

struct PanelPalette {
    COLORREF frame;         // the empty slots and the status box; in high contrast the background too
    COLORREF strip;         // the strip buttons and the banner
    COLORREF selected;      // the playing strip's button
    COLORREF labelText;     // the labels and the banner's text
    COLORREF selectedText;  // the playing strip's label
    COLORREF statusText;
    COLORREF stripOutline;   // around the strip buttons and the banner
    COLORREF statusOutline;  // around the status box
    COLORREF emptyOutline;   // around the empty slots
    bool highContrast;       // the window's background is then the frame colour, not the class's black
};

// The panel's own colours, on the class's black background.
inline constexpr PanelPalette OWN_PALETTE = {
    RGB(5, 5, 30),       // frame
    RGB(10, 120, 150),   // strip
    RGB(100, 240, 240),  // selected
    RGB(0, 0, 0),        // label text
    RGB(0, 0, 0),        // selected label text
    RGB(200, 200, 200),  // status text
    RGB(5, 5, 30),       // strip outline
    RGB(5, 5, 30),       // status outline
    RGB(5, 5, 30),       // empty outline
    false,
};

// In high contrast, the system colour (a COLOR_ index) of each part: the user
// chose these for exactly these parts, a window's background, a button and
// its text, a selection and its text, a window's text, a disabled text. Each
// text and line is drawn on the background it is paired with: a button's text
// and edge on the button, the status line's text and edge on the window, and
// an empty slot's edge, in the disabled text's colour, on the window. The
// themes' button and window backgrounds are often one colour, so every box
// needs its edge to be seen.
struct SystemColorChoice {
    int frame;
    int strip;
    int selected;
    int labelText;
    int selectedText;
    int statusText;
    int stripOutline;
    int statusOutline;
    int emptyOutline;
};

inline constexpr SystemColorChoice HIGH_CONTRAST_COLORS = {
    COLOR_WINDOW,         // frame
    COLOR_BTNFACE,        // strip
    COLOR_HIGHLIGHT,      // selected
    COLOR_BTNTEXT,        // label text
    COLOR_HIGHLIGHTTEXT,  // selected label text
    COLOR_WINDOWTEXT,     // status text
    COLOR_BTNTEXT,        // strip outline
    COLOR_WINDOWTEXT,     // status outline
    COLOR_GRAYTEXT,       // empty outline
};

// The pens of the boxes' outlines, in the palette's outline colours, as wide as
// the window's scale makes one pixel at 96 DPI. Window thread.
struct OutlinePens {
    HPEN strip;
    HPEN status;
    HPEN empty;
};

// SPI_GETHIGHCONTRAST with HCF_HIGHCONTRASTON; off when the system cannot be asked.
bool IsHighContrastOn();

// The colours to draw with now.
PanelPalette CurrentPalette();
