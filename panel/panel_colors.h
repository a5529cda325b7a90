// The panel's colours: its own, or the user's system colours while a high
// contrast theme is on. Window thread.
#pragma once

#include <windows.h>

struct PanelPalette {
    COLORREF frame;         // every outline, the empty slots and the status box; in high contrast the background too
    COLORREF strip;         // the strip buttons and the banner
    COLORREF selected;      // the playing strip's button
    COLORREF labelText;     // the labels and the banner's text
    COLORREF selectedText;  // the playing strip's label
    COLORREF statusText;
    bool highContrast;  // the window's background is then the frame colour, not the class's black
};

// The panel's own colours, on the class's black background.
inline constexpr PanelPalette OWN_PALETTE = {
    RGB(5, 5, 30),       // frame
    RGB(10, 120, 150),   // strip
    RGB(100, 240, 240),  // selected
    RGB(0, 0, 0),        // label text
    RGB(0, 0, 0),        // selected label text
    RGB(200, 200, 200),  // status text
    false,
};

// In high contrast, the system colour (a COLOR_ index) of each part: the user
// chose these for exactly these parts, a window's background, a button and
// its text, a selection and its text, a window's text.
struct SystemColorChoice {
    int frame;
    int strip;
    int selected;
    int labelText;
    int selectedText;
    int statusText;
};

inline constexpr SystemColorChoice HIGH_CONTRAST_COLORS = {
    COLOR_WINDOW, COLOR_BTNFACE, COLOR_HIGHLIGHT, COLOR_BTNTEXT, COLOR_HIGHLIGHTTEXT, COLOR_WINDOWTEXT,
};

// SPI_GETHIGHCONTRAST with HCF_HIGHCONTRASTON; off when the system cannot be asked.
bool IsHighContrastOn();

// The colours to draw with now.
PanelPalette CurrentPalette();
