/*
 * Parses unsigned decimals digit by digit against an upper bound, storing the result only on
 * success.
 */
#include "decimal.h"

namespace decimal {

const char* read(const char* begin, const char* end, std::uint64_t max, std::uint64_t* value) {
    std::uint64_t v = 0;
    const char* at = begin;
    for (; at != end && *at >= '0' && *at <= '9'; ++at) {
        const auto digit = static_cast<std::uint64_t>(*at - '0');
        // Checked before multiplying: with max 99, 9 then 9 passes since 9 <= 90 / 10, but a third
        // digit fails.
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
