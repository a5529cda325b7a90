// A colour with its solid pen and brush, made and deleted together. Window thread.
#pragma once

#include <windows.h>

struct ColorTool {
    COLORREF color;
    HPEN pen;
    HBRUSH brush;
};

// Both return -1 for a null tool, else 0 (also when a pen or brush could not be made).
int CreateColorTool(ColorTool* tool, COLORREF color);
int DeleteColorTool(ColorTool* tool);
