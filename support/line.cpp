#include "line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

char* Line::take(std::size_t count) {
    if (overflow_ || count >= size_ - length_) {
        overflow_ = true;
        return nullptr;
    }
    char* at = out_ + length_;
    length_ += count;
    out_[length_] = '\0';
    return at;
}

void Line::text(const char* s) {
    const std::size_t n = std::strlen(s);
    if (char* at = take(n)) std::memcpy(at, s, n);
}

void Line::format(const char* format, ...) {
    if (overflow_) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out_ + length_, size_ - length_, format, args);
    va_end(args);
    if (n < 0 || static_cast<std::size_t>(n) >= size_ - length_) {
        out_[length_] = '\0';
        overflow_ = true;
        return;
    }
    length_ += static_cast<std::size_t>(n);
}
