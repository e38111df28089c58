/*
 * Gives a field's name and value as text; a null field stands for a byte no field covers, named
 * "D" plus its offset and shown as a plain number.
 */
#include "field_view.h"

#include <vector>

#include "controller_link.h"
#include "hex.h"

namespace field_view {

std::string name(const fields::Field* field, std::size_t offset) {
    return field != nullptr ? field->filter : "D" + std::to_string(offset);
}

std::string value(const fields::Field* field, std::size_t offset, const wuk_log::Logged_Call& call) {
    if (field == nullptr) return std::to_string(call.byte(offset));
    // The call keeps its data only up to the last byte not 0, so a field may lie past call.size.
    // Copying into a zeroed area of full size makes such bytes read as 0.
    std::vector<std::uint8_t> bytes(MESSAGE_DATA_SIZE, 0);
    std::copy(call.data, call.data + call.size, bytes.begin());
    switch (field->kind) {
    case fields::Kind::characters: {
        std::string text;
        for (std::size_t i = field->offset; i < field->offset + field->width; ++i)
            text += bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '.';
        return "\"" + text + "\"";
    }
    case fields::Kind::bytes: {
        std::string text(hex::size_of(field->width, false), '\0');
        hex::write(&bytes[field->offset], field->width, '\0', text.data());
        return text;
    }
    case fields::Kind::unsigned_int:
    case fields::Kind::clock_seconds:
        break;
    }
    const std::int64_t v = fields::value(*field, bytes.data());
    std::string text = std::to_string(v);
    // Only unsigned_int values are looked up for a name; a clock_seconds value stays a bare
    // number.
    if (field->kind == fields::Kind::unsigned_int)
        if (const char* named = fields::value_name(*field, static_cast<std::uint32_t>(v)))
            text += std::string(" (") + named + ")";
    return text;
}

}  // namespace field_view
