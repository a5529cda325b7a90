// The panel's colours: its own, or the user's system colours while a high
// contrast theme is on. Window thread.
#include "panel/panel_colors.h"

namespace {

constexpr PanelPalette OWN_PALETTE = {
    RGB(5, 5, 30),       // frame
    RGB(10, 120, 150),   // strip
    RGB(100, 240, 240),  // selected
    RGB(0, 0, 0),        // label text
    RGB(0, 0, 0),        // selected label text
    RGB(200, 200, 200),  // status text
    false,
};

// The user chose these colours for exactly these parts: a window's background,
// a button and its text, a selection and its text, a window's text.
PanelPalette SystemPalette() {
    PanelPalette palette;
    palette.frame = GetSysColor(COLOR_WINDOW);
    palette.strip = GetSysColor(COLOR_BTNFACE);
    palette.selected = GetSysColor(COLOR_HIGHLIGHT);
    palette.labelText = GetSysColor(COLOR_BTNTEXT);
    palette.selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    palette.statusText = GetSysColor(COLOR_WINDOWTEXT);
    palette.highContrast = true;
    return palette;
}

}  // namespace

bool IsHighContrastOn() {
    HIGHCONTRASTA highContrast = {};
    highContrast.cbSize = sizeof highContrast;
    if (!SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof highContrast, &highContrast, 0)) {
        return false;
    }
    return (highContrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

PanelPalette CurrentPalette() {
    return IsHighContrastOn() ? SystemPalette() : OWN_PALETTE;
}
