// verdict.exe: the simulated mixer's verdict on a client, read from the
// summary.txt it left. Prints the reasons and the result line, and exits 0 on
// "result: pass", 1 on "result: fail: ...", and 2 while the session still runs
// or when no summary can be read. A console program, one thread.
//   verdict [FOLDER | SUMMARY_FILE]   (default: the folder verdict.exe is in)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int EXIT_PASS = 0;
constexpr int EXIT_FAIL = 1;
constexpr int EXIT_NO_VERDICT = 2;
constexpr DWORD LARGEST_SUMMARY = 16 * 1024 * 1024;

// A folder names the summary.txt inside it; no argument, the folder of
// verdict.exe itself, where the simulator writes unless told otherwise.
void SummaryPath(int argc, char** argv, char* path, size_t size) {
    char folder[MAX_PATH] = ".";
    if (argc > 1) {
        std::snprintf(folder, sizeof folder, "%s", argv[1]);
    } else if (GetModuleFileNameA(nullptr, folder, sizeof folder) > 0) {
        char* slash = std::strrchr(folder, '\\');
        if (slash != nullptr) {
            *slash = '\0';
        }
    }
    const DWORD attributes = GetFileAttributesA(folder);
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::snprintf(path, size, isFolder ? "%s\\summary.txt" : "%s", folder);
}

// The simulator replaces the file while a reader may hold it: it is opened so
// that the replacement can go ahead. Returns the text, terminated, or null.
char* ReadWhole(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const DWORD size = GetFileSize(file, nullptr);
    char* text = size < LARGEST_SUMMARY ? static_cast<char*>(std::malloc(size + 1)) : nullptr;
    DWORD read = 0;
    if (text != nullptr && !ReadFile(file, text, size, &read, nullptr)) {
        read = 0;
    }
    CloseHandle(file);
    if (text != nullptr) {
        text[read] = '\0';
    }
    return text;
}

bool StartsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: verdict [FOLDER | SUMMARY_FILE]\n", stderr);
        return EXIT_NO_VERDICT;
    }
    char path[MAX_PATH + 16];
    SummaryPath(argc, argv, path, sizeof path);
    char* text = ReadWhole(path);
    if (text == nullptr) {
        std::printf("no verdict: %s cannot be read\n", path);
        return EXIT_NO_VERDICT;
    }
    const char* result = nullptr;
    for (char* line = std::strtok(text, "\r\n"); line != nullptr; line = std::strtok(nullptr, "\r\n")) {
        if (StartsWith(line, "reason: ")) {
            std::printf("%s\n", line);
        } else if (StartsWith(line, "result: ")) {
            result = line;
        }
    }
    if (result == nullptr) {
        std::printf("no verdict: %s has no result line\n", path);
        return EXIT_NO_VERDICT;
    }
    std::printf("%s\n", result);
    if (std::strcmp(result, "result: pass") == 0) {
        return EXIT_PASS;
    }
    return StartsWith(result, "result: fail: ") ? EXIT_FAIL : EXIT_NO_VERDICT;
}
