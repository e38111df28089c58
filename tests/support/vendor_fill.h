// Data areas that exercise the trace log's hex: every byte set, zeros
// inside and a run of zeros at the end, or nothing at all.
#ifndef WUK_TESTS_VENDOR_FILL_H
#define WUK_TESTS_VENDOR_FILL_H

#include <cstdint>
#include <cstring>

#include "controller_link.h"

namespace vendor_fill {

enum class Kind { full = 0, gaps = 1, zero = 2 };

constexpr std::size_t GAPS_TRAILING_ZEROS = 50;

inline void fill(Kind kind, std::uint8_t* data) {
    std::memset(data, 0, MESSAGE_DATA_SIZE);
    for (std::size_t i = 0; i < MESSAGE_DATA_SIZE; ++i) {
        if (kind == Kind::full) data[i] = static_cast<std::uint8_t>(i % 255 + 1);  // never 0
        if (kind == Kind::gaps && i < MESSAGE_DATA_SIZE - GAPS_TRAILING_ZEROS)
            data[i] = static_cast<std::uint8_t>(i * 31 + 7);  // 0 now and then
    }
}

}  // namespace vendor_fill

#endif
