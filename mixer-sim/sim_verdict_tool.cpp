// verdict.exe: the simulated mixer's verdict on a client, read from the
// summary.txt it left. Prints the reasons and the result line, and exits 0 on
// "result: pass", 1 on "result: fail: ...", and 2 while the session still runs
// or when no summary can be read. A console program, one thread.
//   verdict [FOLDER | SUMMARY_FILE]   (default: the folder verdict.exe is in)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int EXIT_PASS = 0;
constexpr int EXIT_FAIL = 1;
constexpr int EXIT_NO_VERDICT = 2;

std::string OwnFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length < sizeof path ? length : 0);
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

// A folder names the summary.txt inside it.
std::string SummaryPath(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : OwnFolder();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        path += "\\summary.txt";
    }
    return path;
}

// The simulator replaces the file while a reader may hold it: it is opened so
// that the replacement can go ahead.
bool ReadWhole(const std::string& path, std::string* text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char chunk[64 * 1024];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        text->append(chunk, read);
    }
    CloseHandle(file);
    return true;
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: verdict [FOLDER | SUMMARY_FILE]\n", stderr);
        return EXIT_NO_VERDICT;
    }
    const std::string path = SummaryPath(argc, argv);
    std::string text;
    if (!ReadWhole(path, &text)) {
        std::printf("no verdict: %s cannot be read\n", path.c_str());
        return EXIT_NO_VERDICT;
    }
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        if (StartsWith(line, "reason: ")) {
            std::printf("%s\n", line.c_str());
        } else if (StartsWith(line, "result: ")) {
            result = line;
        }
        start = end + 1;
    }
    if (result.empty()) {
        std::printf("no verdict: %s has no result line\n", path.c_str());
        return EXIT_NO_VERDICT;
    }
    std::printf("%s\n", result.c_str());
    if (result == "result: pass") {
        return EXIT_PASS;
    }
    if (StartsWith(result, "result: fail: ")) {
        return EXIT_FAIL;
    }
    return EXIT_NO_VERDICT;
}
