/*
 * Writes bytes as hex digit pairs and reads such pairs back into bytes.
 */
#include "hex_text.h"

std::string hex_of(const std::uint8_t* bytes, std::size_t size, const char* separator) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) text += separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::vector<std::uint8_t> bytes_of_hex(const std::string& text, std::size_t stride) {
    std::vector<std::uint8_t> bytes;
    // A lone last digit is dropped: at stride 2, "0a1" gives the single byte 0x0a, as no pair
    // starts at index 2.
    for (std::size_t at = 0; at + 1 < text.size(); at += stride)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16)));
    return bytes;
}
