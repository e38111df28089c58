#include "decimal.h"

namespace decimal {

const char* read(const char* begin, const char* end, std::uint64_t max, std::uint64_t* value) {
    std::uint64_t v = 0;
    const char* at = begin;
    for (; at != end; ++at) {
        // One test for "a digit": any other character wraps to above 9.
        const std::uint64_t digit = static_cast<unsigned char>(*at) - std::uint64_t{'0'};
        if (digit > 9) break;
        if (v > (max - digit) / 10) return nullptr;
        v = v * 10 + digit;
    }
    if (at == begin) return nullptr;
    *value = v;
    return at;
}

bool read_all(const char* begin, const char* end, std::uint64_t max, std::uint64_t* value) {
    std::uint64_t v = 0;
    if (read(begin, end, max, &v) != end) return false;
    *value = v;
    return true;
}

}  // namespace decimal
