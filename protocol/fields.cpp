/*
 * Looks up rows of the field table and turns a message's data bytes into numbers and a one-line
 * text. at and summary scan the table from begin to end. summary takes the brief rows of one
 * message and direction, reads numbers through value, swaps them for names where value_name finds
 * one, and joins the pieces in table order. No state is kept between calls.
 */
#include "fields.h"

#include <cstdio>

#include "field_table.h"

namespace fields {

static_assert(table::rows_agree(), "a field table row contradicts another");

const Field* begin() { return table::ROWS; }
const Field* end() { return table::ROWS + sizeof table::ROWS / sizeof table::ROWS[0]; }

const Field* at(std::uint16_t id, Direction direction, std::size_t offset) {
    const Field* found = nullptr;
    // The narrowest row that holds the byte wins, and the earlier of two equal widths: a 1-byte
    // row at offset 8 beats a 4-byte row starting there.
    for (const Field* f = begin(); f != end(); ++f)
        if (f->id == id && f->direction == direction && offset >= f->offset &&
            offset < f->offset + f->width && (found == nullptr || f->width < found->width))
            found = f;
    return found;
}

const char* value_name(const Field& field, std::uint32_t value) {
    for (std::size_t i = 0; i < field.value_count; ++i)
        if (field.values[i].value == value) return field.values[i].name;
    return nullptr;
}

std::int64_t value(const Field& field, const std::uint8_t* data) {
    switch (field.kind) {
    case Kind::unsigned_int:
        // The caller makes sure the field's bytes are present; a width other than 1 or 2 reads
        // four.
        return field.width == 1   ? data[field.offset]
               : field.width == 2 ? get_u16(data, field.offset)
                                  : get_u32(data, field.offset);
    case Kind::clock_seconds:
        return get_i32(data, field.offset);
    case Kind::characters:
    case Kind::bytes:
        break;
    }
    return 0;
}

std::size_t summary(std::uint16_t id, Direction direction, const std::uint8_t* data,
                    std::size_t extent, char* out, std::size_t size) {
    if (size == 0) return 0;
    std::size_t length = 0;
    out[0] = '\0';
    // Appends what fits, always terminated.
    auto append = [&](const char* text, std::size_t n) {
        // The + 1 keeps room for the terminator: a size of 8 takes at most 7 characters.
        for (std::size_t i = 0; i < n && length + 1 < size; ++i) out[length++] = text[i];
        out[length] = '\0';
    };
    for (const Field* f = begin(); f != end(); ++f) {
        // A field must fit whole: offset 8 with width 4 needs an extent of 12.
        if (f->id != id || f->direction != direction || !f->brief || f->offset + f->width > extent)
            continue;
        char text[96];
        int n = 0;
        if (f->kind == Kind::characters) {
            char shown[64];
            std::size_t i = 0;
            for (; i < f->width && i + 1 < sizeof shown; ++i) {
                const std::uint8_t c = data[f->offset + i];
                shown[i] = c >= 32 && c < 127 ? static_cast<char>(c) : '.';
            }
            shown[i] = '\0';
            n = std::snprintf(text, sizeof text, "%s%s %s", length ? ", " : "", f->label, shown);
        } else if (f->kind != Kind::bytes) {
            const std::int64_t v = value(*f, data);
            const char* name = f->kind == Kind::unsigned_int
                                   ? value_name(*f, static_cast<std::uint32_t>(v))
                                   : nullptr;
            n = name ? std::snprintf(text, sizeof text, "%s%s %s", length ? ", " : "", f->label, name)
                     : std::snprintf(text, sizeof text, "%s%s %lld", length ? ", " : "", f->label,
                                     static_cast<long long>(v));
        }
        // snprintf returns the length the full text needs, even when it clips, so a clipped text
        // counts as 95 characters.
        if (n > 0) append(text, static_cast<std::size_t>(n) < sizeof text ? n : sizeof text - 1);
    }
    return length;
}

}  // namespace fields
