// Bytes as hex text, written and read the tests' own way, apart from the
// product's writer: what a test expects is never made by the code it checks.
#ifndef WUK_TESTS_HEX_TEXT_H
#define WUK_TESTS_HEX_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// `size` bytes as lowercase digit pairs, `separator` between two pairs.
std::string hex_of(const std::uint8_t* bytes, std::size_t size, const char* separator = "");

// The bytes of digit pairs that start every `stride` characters of `text`
// (2 for pairs written together, 3 for pairs one character apart).
std::vector<std::uint8_t> bytes_of_hex(const std::string& text, std::size_t stride = 2);

#endif
