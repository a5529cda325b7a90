// Every message the program can show: the boxes of a failed client start and
// those of the entry point. The texts are the system's own, ASCII, shown as
// they stand. Window thread.
#pragma once

#include <cstdint>
#include <iterator>

// The client start's boxes, owned by the window being made.
inline constexpr char INIT_ERROR_CAPTION[] = "Init Error";

enum StartError : int32_t {
    START_ERROR_NOT_INSTALLED,
    START_ERROR_LINK_FAILED,
    START_ERROR_LOGIN_FAILED,
    START_ERROR_INSERT_IN_USE,  // its second line names the client that holds the insert
};

inline constexpr const char* START_ERROR_TEXTS[] = {
    "Ondalux is not installed",
    "Failed To Link To OndaluxRemote.dll",
    "Failed To Login",
    "Ondalux Input Insert already in use by:",
};
static_assert(std::size(START_ERROR_TEXTS) == START_ERROR_INSERT_IN_USE + 1, "one text per start error");

// The entry point's boxes, which have no owner.
inline constexpr char SORRY_CAPTION[] = "Sorry";

enum SorryError : int32_t {
    SORRY_CLASS_NOT_REGISTERED,
    SORRY_WINDOW_NOT_CREATED,
};

inline constexpr const char* SORRY_TEXTS[] = {
    "Failed to register main class...",
    "Failed to create window...",
};
static_assert(std::size(SORRY_TEXTS) == SORRY_WINDOW_NOT_CREATED + 1, "one text per failure of the entry point");
