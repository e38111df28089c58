/*
 * Finds a result code's text or source by scanning ROWS, with a fallback for unlisted codes.
 */
#include "results.h"

namespace result {

const char* text(std::uint8_t code) {
    for (const Row& row : ROWS)
        if (row.code == code) return row.text;
    return "unknown result";
}

Source source(std::uint8_t code) {
    for (const Row& row : ROWS)
        if (row.code == code) return row.source;
    return Source::link;
}

}  // namespace result
