// A small Windows tool for the system tests: reads and answers message boxes
// and finds, measures and closes top-level windows by their title. It runs in
// the same Wine session as the program under test; one thread.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int POLL_MS = 50;
constexpr int TEXT_SIZE = 1024;

struct WindowSearch {
    const char* title;
    bool wantDialog;  // message boxes (class #32770) or every other window
    HWND found;
    int count;
};

bool IsDialog(HWND window) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, "#32770") == 0;
}

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    char title[TEXT_SIZE] = {};
    GetWindowTextA(window, title, sizeof title);
    if (std::strcmp(title, search->title) == 0 && IsDialog(window) == search->wantDialog && IsWindowVisible(window)) {
        if (search->found == nullptr) {
            search->found = window;
        }
        ++search->count;
    }
    return TRUE;
}

WindowSearch FindTopLevel(const char* title, bool wantDialog) {
    WindowSearch search{title, wantDialog, nullptr, 0};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search;
}

HWND WaitForTopLevel(const char* title, bool wantDialog, int timeoutMs) {
    for (int waited = 0;; waited += POLL_MS) {
        const WindowSearch search = FindTopLevel(title, wantDialog);
        if (search.found != nullptr || waited >= timeoutMs) {
            return search.found;
        }
        Sleep(POLL_MS);
    }
}

BOOL CALLBACK FindStaticText(HWND child, LPARAM parameter) {
    char* text = reinterpret_cast<char*>(parameter);
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Static") != 0 || GetWindowTextLengthA(child) == 0) {
        return TRUE;
    }
    GetWindowTextA(child, text, TEXT_SIZE);
    return FALSE;
}

// Line breaks as \n, so that each answer stays on one line of output.
void PrintEscaped(const char* label, const char* text) {
    std::printf("%s: ", label);
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            std::fputs("\\n", stdout);
        } else if (*c == '\r') {
            std::fputs("\\r", stdout);
        } else {
            std::putchar(*c);
        }
    }
    std::putchar('\n');
}

void PrintOwner(HWND box) {
    HWND owner = GetWindow(box, GW_OWNER);
    if (owner == nullptr) {
        std::printf("owner: none\n");
        return;
    }
    char title[TEXT_SIZE] = {};
    GetWindowTextA(owner, title, sizeof title);
    PrintEscaped("owner", title);
}

// Waits for the box, tells its owner and text, and presses its OK button.
int AnswerBox(const char* caption, int timeoutMs) {
    HWND box = WaitForTopLevel(caption, true, timeoutMs);
    if (box == nullptr) {
        std::printf("no box: %s\n", caption);
        return 1;
    }
    char text[TEXT_SIZE] = {};
    EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(text));
    PrintOwner(box);
    PrintEscaped("text", text);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return 0;
}

int DescribeWindow(const char* title, int timeoutMs) {
    HWND window = WaitForTopLevel(title, false, timeoutMs);
    if (window == nullptr) {
        std::printf("no window: %s\n", title);
        return 1;
    }
    RECT client;
    GetClientRect(window, &client);
    std::printf("client: %ld %ld\n", client.right - client.left, client.bottom - client.top);
    return 0;
}

int CountWindows(const char* title, bool wantDialog) {
    std::printf("count: %d\n", FindTopLevel(title, wantDialog).count);
    return 0;
}

int AskToClose(const char* title) {
    HWND window = FindTopLevel(title, false).found;
    if (window == nullptr) {
        std::printf("no window: %s\n", title);
        return 1;
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

int Usage() {
    std::fputs(
        "usage: probe box CAPTION TIMEOUT_MS | window TITLE TIMEOUT_MS | count TITLE |\n"
        "       count-boxes CAPTION | close TITLE\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    const char* command = argv[1];
    const char* title = argv[2];
    const int timeoutMs = argc > 3 ? std::atoi(argv[3]) : 0;
    int result = 2;
    if (std::strcmp(command, "box") == 0) {
        result = AnswerBox(title, timeoutMs);
    } else if (std::strcmp(command, "window") == 0) {
        result = DescribeWindow(title, timeoutMs);
    } else if (std::strcmp(command, "count") == 0) {
        result = CountWindows(title, false);
    } else if (std::strcmp(command, "count-boxes") == 0) {
        result = CountWindows(title, true);
    } else if (std::strcmp(command, "close") == 0) {
        result = AskToClose(title);
    } else {
        return Usage();
    }
    std::fflush(stdout);
    return result;
}
