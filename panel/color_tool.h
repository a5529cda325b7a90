// A solid pen and brush of one colour, made and deleted together. Window thread.
// The colour itself is not kept: only the pen and the brush are drawn with.
#pragma once

#include <windows.h>

struct ColorTool {
    HPEN pen;
    HBRUSH brush;
};

// Both return -1 for a null tool, else 0 (also when a pen or brush could not be made).
int CreateColorTool(ColorTool* tool, COLORREF color);
int DeleteColorTool(ColorTool* tool);
