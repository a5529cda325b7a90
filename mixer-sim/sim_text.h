// Text built in a buffer the caller owns, for records that are written whole
// and that must be written even where the heap cannot be trusted (from the
// exception handler). Any thread, one text per thread at a time.
#pragma once

#include <cstddef>

struct SimText {
    char* data;
    size_t capacity;
    size_t length;  // stays below capacity: the text is always terminated
};

// Appends as printf formats; what does not fit is cut off.
void AppendText(SimText* text, const char* format, ...);
