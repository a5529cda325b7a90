// The panel's rectangles as they must come out, written out by hand rather
// than worked out again: the row, the status box and the eight slots of the
// window at 96 DPI and at 144 DPI. Test thread.
#pragma once

#include <windows.h>

#include "panel/panel.h"

namespace shell_test {

struct PanelGeometry {
    RECT client;
    RECT row;
    RECT status;
    RECT slots[STRIP_SLOTS];
};

// The 800 x 200 window: a client area 780 pixels wide (784, the fake's own
// default, has the same row but 4 pixels, and the same slots: 764 / 8 is 95).
inline const PanelGeometry PANEL_96 = {
    {0, 0, 780, 161},
    {10, 10, 770, 60},
    {10, 90, 770, 141},
    {{10, 10, 95, 60},
     {105, 10, 190, 60},
     {200, 10, 285, 60},
     {295, 10, 380, 60},
     {390, 10, 475, 60},
     {485, 10, 570, 60},
     {580, 10, 665, 60},
     {675, 10, 760, 60}},
};

// The 1200 x 300 window, in the client area Wine gives it: margins and gaps of
// 15, a row 75 tall, slots 145 apart.
inline const PanelGeometry PANEL_144 = {
    {0, 0, 1194, 266},
    {15, 15, 1179, 90},
    {15, 135, 1179, 236},
    {{15, 15, 145, 90},
     {160, 15, 290, 90},
     {305, 15, 435, 90},
     {450, 15, 580, 90},
     {595, 15, 725, 90},
     {740, 15, 870, 90},
     {885, 15, 1015, 90},
     {1030, 15, 1160, 90}},
};

}  // namespace shell_test
