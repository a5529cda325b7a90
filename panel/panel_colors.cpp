// The panel's colours: its own, or the user's system colours while a high
// contrast theme is on. Window thread.
#include "panel/panel_colors.h"

namespace {

PanelPalette SystemPalette() {
    PanelPalette palette;
    palette.frame = GetSysColor(HIGH_CONTRAST_COLORS.frame);
    palette.strip = GetSysColor(HIGH_CONTRAST_COLORS.strip);
    palette.selected = GetSysColor(HIGH_CONTRAST_COLORS.selected);
    palette.labelText = GetSysColor(HIGH_CONTRAST_COLORS.labelText);
    palette.selectedText = GetSysColor(HIGH_CONTRAST_COLORS.selectedText);
    palette.statusText = GetSysColor(HIGH_CONTRAST_COLORS.statusText);
    palette.stripOutline = GetSysColor(HIGH_CONTRAST_COLORS.stripOutline);
    palette.statusOutline = GetSysColor(HIGH_CONTRAST_COLORS.statusOutline);
    palette.emptyOutline = GetSysColor(HIGH_CONTRAST_COLORS.emptyOutline);
    palette.highContrast = true;
    return palette;
}

}  // namespace

// The other flags (HCF_AVAILABLE, the hot key's) are set whether the theme is on or not.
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
