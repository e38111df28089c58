#include "stdout_capture.h"

#include <cstdlib>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
namespace {
// The runtime's tmpfile is not safe for test programs that run side by side:
// under Wine two of them were seen to share one file, or to get none. The
// system's unique-name service creates each file once.
std::FILE* scratch_file() {
    char dir[MAX_PATH + 1];
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof dir, dir);
    if (length == 0 || length > sizeof dir) return nullptr;
    if (GetTempFileNameA(dir, "wuk", 0, path) == 0) return nullptr;
    const int fd = _open(path, _O_RDWR | _O_BINARY | _O_TEMPORARY);
    if (fd < 0) {
        DeleteFileA(path);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "w+b");
    if (file == nullptr) _close(fd);
    return file;
}
}  // namespace
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
namespace {
std::FILE* scratch_file() { return std::tmpfile(); }
}  // namespace
#endif

Stdout_Capture::Stdout_Capture() : file_(scratch_file()) {
    if (file_ == nullptr) std::abort();
    std::fflush(stdout);
    saved_ = dup(fileno(stdout));
    dup2(fileno(file_), fileno(stdout));
}

Stdout_Capture::~Stdout_Capture() { text(); }

std::string Stdout_Capture::text() {
    if (done_) return text_;
    done_ = true;
    std::fflush(stdout);
    dup2(saved_, fileno(stdout));
    close(saved_);
    std::rewind(file_);
    int c;
    while ((c = std::fgetc(file_)) != EOF) {
        if (c == '\r') {
            const int next = std::fgetc(file_);
            if (next != '\n') text_ += '\r';
            if (next != EOF) text_ += static_cast<char>(next);
            continue;
        }
        text_ += static_cast<char>(c);
    }
    std::fclose(file_);
    return text_;
}
