// Marks a function that runs on the audio thread for every buffer: it must not
// allocate, lock, wait or make a system call. Under clang the RealtimeSanitizer
// (and -Wfunction-effects) enforce the mark; other compilers see nothing.
// It is an attribute of the function type, so it follows the parameter list:
//     void RenderTone(AppState* app, ...) REALTIME_SAFE;
#pragma once

#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define REALTIME_SAFE [[clang::nonblocking]]
#endif
#endif

#ifndef REALTIME_SAFE
#define REALTIME_SAFE
#endif
