// Text built in a buffer the caller owns. Any thread.
#include "sim_text.h"

#include <cstdarg>
#include <cstdio>

void AppendText(SimText* text, const char* format, ...) {
    // Adding to length, not subtracting from capacity, makes zero capacity return here too.
    if (text->length + 1 >= text->capacity) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text->data + text->length, text->capacity - text->length, format, arguments);
    va_end(arguments);
    if (written > 0) {
        // vsnprintf returns the untruncated length, so the advance is capped: capacity 10, length
        // 4 and written 8 give room 5 and length 9.
        const size_t room = text->capacity - text->length - 1;
        text->length += static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room;
    }
}
