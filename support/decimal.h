// The one reader of unsigned decimal numbers in text: options, log fields,
// environment entries and zone strings all go through it.
#ifndef WUK_SUPPORT_DECIMAL_H
#define WUK_SUPPORT_DECIMAL_H

#include <cstdint>

namespace decimal {

// Reads the digits from `begin` up to the first other character or `end`,
// whichever comes first, as a number of at most `max`. Returns where the
// digits ended, with `value` set; null, with `value` untouched, when there
// is no digit or the number exceeds `max`. No sign, no blank, no base.
const char* read(const char* begin, const char* end, std::uint64_t max, std::uint64_t* value);

// True when the whole of [begin, end) is such a number.
bool read_all(const char* begin, const char* end, std::uint64_t max, std::uint64_t* value);

}  // namespace decimal

#endif
