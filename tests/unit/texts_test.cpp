// The texts the program draws, shows in a box or names its window and objects
// by. The exe asks for UTF-8 as its ANSI code page (from Windows 10 1903 on)
// and gets the system's code page on older Windows, so only ASCII is the same
// bytes, and the same letters, in both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/messages.h"
#include "panel/panel.h"
#include "panel/strip_layout.h"

namespace {

struct NamedText {
    std::string where;
    const char* text;
};

std::vector<NamedText> EveryText() {
    // clang-format off
    std::vector<NamedText> texts = {
        {"the window title", MAIN_WINDOW_TITLE},
        {"the window class", MAIN_CLASS_NAME},
        {"the instance mutex", INSTANCE_MUTEX_NAME},
        {"the banner", BANNER_TEXT},
        {"the status format", STATUS_FORMAT},
        {"the Init Error caption", INIT_ERROR_CAPTION},
        {"the Sorry caption", SORRY_CAPTION},
    };
    // clang-format on
    for (const char* text : START_ERROR_TEXTS) {
        texts.push_back({"a start error", text});
    }
    for (const char* text : SORRY_TEXTS) {
        texts.push_back({"a Sorry text", text});
    }
    for (const StripLayout* layout : {&STRIP_LAYOUT_TYPE1, &STRIP_LAYOUT_TYPE2, &STRIP_LAYOUT_TYPE3}) {
        for (int32_t strip = 0; strip < layout->stripCount; ++strip) {
            texts.push_back({"a strip label", layout->stripLabels[strip]});
        }
    }
    return texts;
}

TEST(Texts, EveryTextIsAsciiSoEachCodePageShowsTheSameLetters) {
    const std::vector<NamedText> texts = EveryText();
    for (const NamedText& named : texts) {
        for (const char* c = named.text; *c != '\0'; ++c) {
            EXPECT_EQ(static_cast<unsigned char>(*c) & 0x80u, 0u)
                << named.where << " \"" << named.text << "\" has a byte beyond ASCII at " << (c - named.text);
        }
    }
}

}  // namespace
