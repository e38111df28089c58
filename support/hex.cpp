#include "hex.h"

#include <cstring>

namespace hex {

std::size_t write(const std::uint8_t* bytes, std::size_t size, char separator, char* out) {
    static const char digits[] = "0123456789abcdef";
    char* at = out;
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0 && separator != '\0') *at++ = separator;
        *at++ = digits[bytes[i] >> 4];
        *at++ = digits[bytes[i] & 0x0F];
    }
    return static_cast<std::size_t>(at - out);
}

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "read() takes a word's first character for its lowest byte"
#endif

constexpr std::uint64_t ONES = 0x0101010101010101;
constexpr std::uint64_t TOPS = 0x8080808080808080;

// Eight characters as loaded from memory, the first in the lowest byte, to
// the four bytes that they spell (the first in the lowest byte); a top bit
// into `bad` for each character that is no lowercase digit. No test for
// any one character: a data area is 14,104 of them. With the top bits off,
// adding to a byte carries into no other: `x + (0x80 - low)` has its top
// bit set when x >= low, `x + (0x7f - high)` when x > high.
std::uint32_t decode_word(std::uint64_t w, std::uint64_t* bad) {
    const std::uint64_t x = w & ~TOPS;
    const std::uint64_t decimal = (x + 0x50 * ONES) & ~(x + 0x46 * ONES);  // '0' to '9'
    const std::uint64_t letter = (x + 0x1f * ONES) & ~(x + 0x19 * ONES);   // 'a' to 'f'
    *bad |= (~(decimal | letter) | w) & TOPS;
    // A digit's value: its low four bits, and 9 more for a letter (0x40 set).
    const std::uint64_t nibbles = (x & 0x0f * ONES) + 9 * ((x >> 6) & ONES);
    // Each pair to a byte in the low half of its 16 bits, then the four together.
    std::uint64_t pairs = ((nibbles << 4) | (nibbles >> 8)) & 0x00ff00ff00ff00ff;
    pairs = (pairs | pairs >> 8) & 0x0000ffff0000ffff;
    return static_cast<std::uint32_t>(pairs | pairs >> 16);
}

}  // namespace

bool read(const char* digits, std::size_t size, std::uint8_t* out) {
    constexpr std::size_t BYTES = 4;  // a word's characters' worth
    std::uint64_t bad = 0;
    std::size_t i = 0;
    for (; i + BYTES <= size; i += BYTES) {
        std::uint64_t w;
        std::memcpy(&w, digits + 2 * i, sizeof w);
        const std::uint32_t bytes = decode_word(w, &bad);
        std::memcpy(out + i, &bytes, BYTES);
    }
    if (i < size) {  // the last bytes, with '0's after them to fill the word
        std::uint64_t w = '0' * ONES;
        std::memcpy(&w, digits + 2 * i, 2 * (size - i));
        const std::uint32_t bytes = decode_word(w, &bad);
        std::memcpy(out + i, &bytes, size - i);
    }
    return bad == 0;
}

}  // namespace hex
