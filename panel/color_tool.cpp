// A solid pen and brush of one colour, made and deleted together. Window thread.
#include "panel/color_tool.h"

int CreateColorTool(ColorTool* tool, COLORREF color) {
    if (tool == nullptr) {
        return -1;
    }
    tool->pen = CreatePen(PS_SOLID, 0, color);  // width 0: always one pixel, whatever the mapping mode
    LOGBRUSH brushDescription = {};
    brushDescription.lbStyle = BS_SOLID;
    brushDescription.lbColor = color;
    tool->brush = CreateBrushIndirect(&brushDescription);
    return 0;
}

int DeleteColorTool(ColorTool* tool) {
    if (tool == nullptr) {
        return -1;
    }
    if (tool->pen != nullptr) {
        DeleteObject(tool->pen);
    }
    tool->pen = nullptr;
    if (tool->brush != nullptr) {
        DeleteObject(tool->brush);
    }
    tool->brush = nullptr;
    return 0;
}
