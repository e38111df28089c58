#include "hex.h"

namespace hex {

std::size_t write(const std::uint8_t* bytes, std::size_t size, char separator, char* out) {
    static const char digits[] = "0123456789abcdef";
    char* at = out;
    for (std::size_t i = 0; i < size; ++i) {
        // No separator before the first pair, so 0a ff takes five characters.
        if (i > 0 && separator != '\0') *at++ = separator;
        *at++ = digits[bytes[i] >> 4];
        *at++ = digits[bytes[i] & 0x0F];
    }
    return static_cast<std::size_t>(at - out);
}

namespace {

// A lowercase digit's value, or -1.
int value_of(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool read(std::string_view digits, std::uint8_t* out) {
    if (digits.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = value_of(digits[i]), low = value_of(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        out[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

}  // namespace hex
