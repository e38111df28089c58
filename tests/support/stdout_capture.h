// Collects what the code under test writes to standard output, through
// stdio or straight to the descriptor. Line ends come back as "\n".
#ifndef WUK_TESTS_STDOUT_CAPTURE_H
#define WUK_TESTS_STDOUT_CAPTURE_H

#include <cstdio>
#include <string>

class Stdout_Capture {
public:
    Stdout_Capture();
    ~Stdout_Capture();
    Stdout_Capture(const Stdout_Capture&) = delete;
    Stdout_Capture& operator=(const Stdout_Capture&) = delete;

    // Ends the capture (once) and returns everything written meanwhile.
    std::string text();

private:
    std::FILE* file_;
    int saved_;
    bool done_ = false;
    std::string text_;
};

#endif
