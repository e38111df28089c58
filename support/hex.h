// The one writer of bytes as hex text: the simulator's log, the trace log's
// data field, the real library's SHA-256 in its header and the stand-in
// library's frame dump; and the reader of the trace log's data field.
#ifndef WUK_SUPPORT_HEX_H
#define WUK_SUPPORT_HEX_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hex {

// What write() needs for `size` bytes, with or without a separator.
constexpr std::size_t size_of(std::size_t size, bool separated) {
    return size == 0 ? 0 : separated ? 3 * size - 1 : 2 * size;
}

// `size` bytes as lowercase digit pairs into `out`, `separator` between two
// pairs unless it is '\0'; returns the characters written (no NUL added).
std::size_t write(const std::uint8_t* bytes, std::size_t size, char separator, char* out);

// The digit pairs of `digits`, lowercase as write() puts them without a
// separator, back into `digits.size() / 2` bytes at `out`. False when
// their count is odd or one of them is no such digit; `out` then holds no
// meaning.
bool read(std::string_view digits, std::uint8_t* out);

}  // namespace hex

#endif
