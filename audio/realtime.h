// Marks a function that runs on the audio thread for every buffer, or that
// fills the wave table when the stream opens (after the allocation): it must
// not allocate, lock, wait or make a system call. Under clang the mark is the
// attribute [[clang::nonblocking]], and two presets enforce it: host-rtsan at
// compile time (-Wfunction-effects, an error there) and at run time (the
// RealtimeSanitizer stops the tests on a violation), and windows-clang, the
// shipped exe's second compiler, at compile time (-Werror=function-effects on
// the product). Other clang builds carry the attribute unchecked; GCC (host,
// windows) sees an empty macro and nothing checks the mark.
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
