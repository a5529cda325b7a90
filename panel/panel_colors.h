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

// SPI_GETHIGHCONTRAST with HCF_HIGHCONTRASTON; off when the system cannot be asked.
bool IsHighContrastOn();

// The colours to draw with now.
PanelPalette CurrentPalette();
