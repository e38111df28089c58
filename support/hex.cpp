/*
 * Turns bytes into hex digit pairs, high nibble first, in a buffer the caller has sized with
 * size_of.
 */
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

}  // namespace hex
