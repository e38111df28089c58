// A line built in a fixed buffer: each piece goes in whole or not at all,
// and the line remembers that one did not fit. The buffer is always
// terminated.
#ifndef WUK_SUPPORT_LINE_H
#define WUK_SUPPORT_LINE_H

#include <cstddef>

class Line {
public:
    // `size` counts the terminating zero and is at least 1.
    Line(char* out, std::size_t size) : out_(out), size_(size) { out_[0] = '\0'; }

    void text(const char* s);
    __attribute__((format(printf, 2, 3))) void format(const char* format, ...);
    // Room for `count` characters at the line's end, to be written by the
    // caller, or null (and the line marked cut) when they do not fit.
    char* take(std::size_t count);

    std::size_t length() const { return length_; }
    bool overflow() const { return overflow_; }

private:
    char* out_;
    std::size_t size_;
    std::size_t length_ = 0;
    bool overflow_ = false;
};

#endif
