#include "fields.h"

#include "field_table.h"

namespace fields {

static_assert(table::rows_agree(), "a field table row contradicts another");

const Field* begin() { return table::ROWS; }
const Field* end() { return table::ROWS + sizeof table::ROWS / sizeof table::ROWS[0]; }

const Field* at(std::uint16_t id, Direction direction, std::size_t offset) {
    const Field* found = nullptr;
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
        return field.width == 1   ? data[field.offset]
               : field.width == 2 ? get_u16(data, field.offset)
                                  : get_u32(data, field.offset);
    case Kind::signed_int:
    case Kind::clock_seconds:
        return get_i32(data, field.offset);
    case Kind::characters:
    case Kind::bytes:
        break;
    }
    return 0;
}

}  // namespace fields
