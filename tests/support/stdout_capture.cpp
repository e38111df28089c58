#include "stdout_capture.h"

#include <cstdlib>
#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

Stdout_Capture::Stdout_Capture() : file_(std::tmpfile()) {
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
