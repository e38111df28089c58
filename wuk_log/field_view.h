// Data bytes as the Wireshark plugin names and shows them, from the field
// table (fields.h): what a difference report says of a field.
#ifndef WUK_LOG_FIELD_VIEW_H
#define WUK_LOG_FIELD_VIEW_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "fields.h"
#include "run.h"

namespace field_view {

// The field's filter name, or "D<n>" for a byte no field names.
std::string name(const fields::Field* field, std::size_t offset);

// The field's value in `call` as the plugin shows it: a number with its
// value name, characters, hex; a byte no field names as a number.
std::string value(const fields::Field* field, std::size_t offset, const wuk_log::Logged_Call& call);

}  // namespace field_view

#endif
