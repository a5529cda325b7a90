// Prints the facts of the program, one "name=value" line each, read from the
// product's own headers and functions: the version, the window, the tone, the
// texts, the colours, the strip layouts, the keys and the registry entry. The
// scripts, the system tests, the demo and the release checks take every such
// fact from here, never from a copy. Built natively, on the fake Win32 layer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "audio/tone.h"
#include "host/remote_api.h"
#include "panel/panel.h"
#include "panel/panel_colors.h"
#include "panel/strip_layout.h"
#include "product_version.h"

namespace {

// The value goes out exactly as it is, so one that holds a line feed would break the rule of one
// line for each fact. Such a text has to pass through Escaped first.
void Print(const char* name, const std::string& value) {
    std::printf("%s=%s\n", name, value.c_str());
}

// Takes the names built at run time from a prefix. c_str() gives a const char*, which picks the
// overload above, so this doesn't call itself.
void Print(const std::string& name, const std::string& value) {
    Print(name.c_str(), value);
}

// The texts are ASCII; a line feed inside one is written as \n.
std::string Escaped(const char* text) {
    std::string escaped;
    for (const char* c = text; *c != '\0'; ++c) {
        // Both arms are std::string so that the conditional has one type. Only the line feed is
        // rewritten: a, line feed, b becomes the four characters a, \, n, b.
        escaped += *c == '\n' ? std::string("\\n") : std::string(1, *c);
    }
    return escaped;
}

std::string Hex(COLORREF color) {
    // Seven characters and the terminating null fill the eight bytes exactly. Each component is
    // one byte, so %02X never writes more than two digits.
    char text[8];
    // A COLORREF keeps red in its lowest byte, so printing the whole number in hex would swap red
    // and blue. RGB(255, 128, 0) is 0x000080FF but prints as #FF8000.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(GetRValue(color)),
                  static_cast<unsigned>(GetGValue(color)), static_cast<unsigned>(GetBValue(color)));
    return text;
}

// Calls each with 0 to count - 1 in order and puts one space between the results. A count of zero
// gives an empty string. The callback has to return a std::string, since two plain C strings can't
// be added.
template <typename Each>
std::string Joined(int32_t count, Each each) {
    std::string joined;
    for (int32_t i = 0; i < count; ++i) {
        joined += (i > 0 ? " " : "") + each(i);
    }
    return joined;
}

void PrintProgram() {
    Print("version", PRODUCT_VERSION_TEXT);
    Print("window.title", MAIN_WINDOW_TITLE);
    Print("window.class", MAIN_CLASS_NAME);
    Print("window.width", std::to_string(MAIN_WINDOW_WIDTH));
    Print("window.height", std::to_string(MAIN_WINDOW_HEIGHT));
    Print("instance.mutex", INSTANCE_MUTEX_NAME);
}

// The status line as the program formats it, from the tone InitTone sets.
void PrintTone() {
    // Static storage is zeroed before use, so the state holds no stray stack bytes when InitTone
    // and FormatStatusText get it.
    static AppState app;
    InitTone(&app);
    char number[32];
    // Nine significant digits are enough to tell any two single-precision values apart, so reading
    // the text back as a float loses nothing.
    std::snprintf(number, sizeof number, "%.9g", static_cast<double>(app.tone.toneFrequency));
    Print("tone.frequency-hz", number);
    std::snprintf(number, sizeof number, "%.9g", static_cast<double>(app.tone.toneGain));
    Print("tone.gain", number);
    uint32_t bits;
    // Copying the bytes gives the gain's bit pattern without a pointer cast that would break the
    // aliasing rules. A gain of 0.5 would print as 0x3F000000.
    std::memcpy(&bits, &app.tone.toneGain, sizeof bits);
    std::snprintf(number, sizeof number, "0x%08X", bits);
    Print("tone.gain-bits", number);
    std::snprintf(number, sizeof number, "%.2f", LevelInDecibels(app.tone.toneGain));
    Print("tone.level-db", number);
    char status[STATUS_TEXT_SIZE];
    // No separate length is passed, so the buffer takes its size from the shared constant. The
    // tone must be set by now, as the text is made from it.
    FormatStatusText(&app, status);
    Print("status.text", status);
    Print("banner.text", BANNER_TEXT);
}

// DrawFocusRect inverts what lies under its dots: on the playing strip's
// button, the selected colour's complement.
void PrintColors() {
    Print("color.frame", Hex(OWN_PALETTE.frame));
    Print("color.strip", Hex(OWN_PALETTE.strip));
    Print("color.selected", Hex(OWN_PALETTE.selected));
    Print("color.label-text", Hex(OWN_PALETTE.labelText));
    Print("color.selected-text", Hex(OWN_PALETTE.selectedText));
    Print("color.status-text", Hex(OWN_PALETTE.statusText));
    Print("color.strip-outline", Hex(OWN_PALETTE.stripOutline));
    Print("color.status-outline", Hex(OWN_PALETTE.statusOutline));
    Print("color.empty-outline", Hex(OWN_PALETTE.emptyOutline));
    // The exclusive or with white flips all 24 colour bits: a selected colour of #FF8000 would
    // give #007FFF.
    Print("color.focus-dots", Hex(OWN_PALETTE.selected ^ RGB(255, 255, 255)));
}

// The system colours by the names that GetSysColor's documentation gives them.
const char* SystemColorName(int index) {
    switch (index) {
    case COLOR_WINDOW:
        return "COLOR_WINDOW";
    case COLOR_WINDOWTEXT:
        return "COLOR_WINDOWTEXT";
    case COLOR_BTNFACE:
        return "COLOR_BTNFACE";
    case COLOR_BTNTEXT:
        return "COLOR_BTNTEXT";
    case COLOR_HIGHLIGHT:
        return "COLOR_HIGHLIGHT";
    case COLOR_HIGHLIGHTTEXT:
        return "COLOR_HIGHLIGHTTEXT";
    case COLOR_GRAYTEXT:
        return "COLOR_GRAYTEXT";
    default:
        // An index without a case above ends up here, so a further system colour in
        // HIGH_CONTRAST_COLORS also needs its own case.
        return "COLOR_?";
    }
}

// These fields hold GetSysColor indexes, not colours, so Hex would be meaningless for them. The
// colour behind an index depends on the user's theme; the name doesn't.
void PrintHighContrastColors() {
    Print("high-contrast.frame", SystemColorName(HIGH_CONTRAST_COLORS.frame));
    Print("high-contrast.strip", SystemColorName(HIGH_CONTRAST_COLORS.strip));
    Print("high-contrast.selected", SystemColorName(HIGH_CONTRAST_COLORS.selected));
    Print("high-contrast.label-text", SystemColorName(HIGH_CONTRAST_COLORS.labelText));
    Print("high-contrast.selected-text", SystemColorName(HIGH_CONTRAST_COLORS.selectedText));
    Print("high-contrast.status-text", SystemColorName(HIGH_CONTRAST_COLORS.statusText));
    Print("high-contrast.strip-outline", SystemColorName(HIGH_CONTRAST_COLORS.stripOutline));
    Print("high-contrast.status-outline", SystemColorName(HIGH_CONTRAST_COLORS.statusOutline));
    Print("high-contrast.empty-outline", SystemColorName(HIGH_CONTRAST_COLORS.emptyOutline));
}

// Each strip's channels: from its first channel up to the next strip's, the
// last one's up to the end of the input stage.
int32_t StripSpan(const StripLayout& layout, int32_t strip) {
    // The test comes before the index, so the entry after the last strip is never read. With first
    // channels 0, 2, 3 and 8 input channels the spans are 2, 1 and 5.
    const int32_t end = strip + 1 < layout.stripCount ? layout.stripFirstChannel[strip + 1] : layout.inputChannels;
    return end - layout.stripFirstChannel[strip];
}

void PrintLayouts() {
    // Mixer types count from 1 while Joined counts from 0. With three known types this prints "1 2
    // 3", and the line below prints 4, the first number past them.
    Print("mixer.types", Joined(KNOWN_MIXER_TYPES, [](int32_t i) { return std::to_string(i + 1); }));
    Print("mixer.type-without-layout", std::to_string(KNOWN_MIXER_TYPES + 1));
    for (int32_t type = 1; type <= KNOWN_MIXER_TYPES; ++type) {
        // The result is dereferenced unchecked, so every type from 1 to KNOWN_MIXER_TYPES must
        // have a layout.
        const StripLayout& layout = *FindStripLayout(type);
        const std::string prefix = "layout." + std::to_string(type) + ".";
        Print(prefix + "strips", std::to_string(layout.stripCount));
        // The callbacks capture the layout by reference, which is fine because Joined has finished
        // with them before it returns.
        Print(prefix + "labels",
              Joined(layout.stripCount, [&](int32_t i) { return std::string(layout.stripLabels[i]); }));
        Print(prefix + "first-channels",
              Joined(layout.stripCount, [&](int32_t i) { return std::to_string(layout.stripFirstChannel[i]); }));
        Print(prefix + "spans",
              Joined(layout.stripCount, [&](int32_t i) { return std::to_string(StripSpan(layout, i)); }));
        Print(prefix + "input-channels", std::to_string(layout.inputChannels));
    }
}

std::string KeyName(const StripKey& key) {
    if (key.firstKey == key.lastKey) {
        return key.name;
    }
    // A range is shown as counting from 1, whatever its key codes are. Codes 0x31 to 0x38 give
    // 0x38 - 0x31 + 1 = 8, so the text starts with "1 to 8".
    return "1 to " + std::to_string(key.lastKey - key.firstKey + 1) + " " + key.name;
}

void PrintKeys() {
    int32_t number = 0;
    for (const StripKey& key : STRIP_KEYS) {
        // Counting up before use numbers the keys from 1 and leaves the total in number for
        // key.count.
        Print("key." + std::to_string(++number), KeyName(key));
    }
    Print("key.count", std::to_string(number));
}

// COUNT is deduced from the array itself, so a text added to a table is printed and counted with
// no change here. A plain pointer would not compile.
template <size_t COUNT>
void PrintMessages(const char* group, const char* caption, const char* const (&texts)[COUNT]) {
    const std::string prefix = std::string("message.") + group + ".";
    Print(prefix + "caption", caption);
    for (size_t i = 0; i < COUNT; ++i) {
        // The printed numbers are one higher than the array indexes: texts[0] is message 1 of its
        // group.
        Print(prefix + std::to_string(i + 1), Escaped(texts[i]));
    }
    Print(prefix + "count", std::to_string(COUNT));
}

// The access mask can carry rights besides the view flag, so the flags are tested bit by bit and
// not by equality. KEY_WOW64_64KEY is ignored on 32-bit Windows and picks the 64-bit view on
// 64-bit Windows, hence "native" for both.
const char* ViewName(REGSAM access) {
    if ((access & KEY_WOW64_32KEY) != 0) {
        return "32-bit";
    }
    if ((access & KEY_WOW64_64KEY) != 0) {
        return "native";
    }
    return "default";
}

void PrintRegistry() {
    Print("registry.root", UNINSTALL_ROOT);
    Print("registry.entry", UNINSTALL_ENTRY);
    Print("registry.value", UNINSTALL_VALUE);
    std::string views;
    for (REGSAM access : UNINSTALL_KEY_VIEWS) {
        // The views keep the order of the table. The right side is worked out before the append,
        // so empty() is true only for the first one, which gets no space in front.
        views += std::string(views.empty() ? "" : " ") + ViewName(access);
    }
    Print("registry.views", views);
    Print("library.file", LIBRARY_FILE_NAME);
}

}  // namespace

int main() {
    PrintProgram();
    PrintTone();
    PrintColors();
    PrintHighContrastColors();
    PrintLayouts();
    PrintKeys();
    // The group name becomes part of each printed name, as in message.init-error.1, so changing it
    // renames those facts for whoever reads them.
    PrintMessages("init-error", INIT_ERROR_CAPTION, START_ERROR_TEXTS);
    PrintMessages("sorry", SORRY_CAPTION, SORRY_TEXTS);
    PrintRegistry();
    return 0;
}
