// Why the tracing library refuses a log or a real library: the reason is
// written into the caller's buffer and false returned, so that a check
// ends with `return refusal(...)`. The text alone, the text and a detail,
// or the text and the system's error number.
#pragma once

#include <cstddef>
#include <cstdio>

inline bool refusal(char* reason, std::size_t size, const char* text, const char* detail = "") {
    std::snprintf(reason, size, "%s%s", text, detail);
    return false;
}

inline bool refusal(char* reason, std::size_t size, const char* text, unsigned long error) {
    if (error == 0) return refusal(reason, size, text);
    std::snprintf(reason, size, "%s (error %lu)", text, error);
    return false;
}
