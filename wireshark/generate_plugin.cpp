// Writes the Wireshark plugin wuketc.lua: the template's generic Lua code
// with the tables it reads put in at its marker line, each made from the
// one place that holds it here: the message catalogue, the field table,
// the result texts, the port roles, the frame layout and the trace log's
// format. No message ID, offset or name is written in the template.
//
//   wuketc_lua_gen TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "catalogue.h"
#include "controller_link.h"
#include "fields.h"
#include "frame.h"
#include "messages.h"
#include "ports.h"
#include "results.h"
#include "trace_format.h"

namespace {

constexpr char MARKER[] = "-- @TABLES@";

// A Lua string literal.
std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

const char* kind_name(fields::Kind kind) {
    switch (kind) {
    case fields::Kind::unsigned_int: return "unsigned";
    case fields::Kind::characters: return "characters";
    case fields::Kind::bytes: return "bytes";
    case fields::Kind::clock_seconds: return "clock";
    }
    return "bytes";
}

const char* direction_name(fields::Direction direction) {
    return direction == fields::Direction::request ? "request" : "response";
}

void write_catalogue(std::ostream& out) {
    out << "local CATALOGUE = {\n";
    for (const catalogue::Message_Info* m = catalogue::begin(); m != catalogue::end(); ++m) {
        out << "  [" << m->id << "] = { name = " << quoted(m->name) << ", request = ";
        if (m->request_extent == catalogue::NOT_A_REQUEST)
            out << "nil";
        else if (m->request_extent == catalogue::EXTENT_BY_ENTRIES)
            out << "\"by_entries\"";
        else
            out << m->request_extent;
        out << ", response = " << m->response_extent << ", result = ";
        if (m->result_offset == catalogue::NO_RESULT)
            out << "nil";
        else
            out << m->result_offset;
        out << ", unsolicited = " << (m->unsolicited ? "true" : "false") << " },\n";
    }
    out << "}\n";
    // The one request whose extent follows from its entry count.
    out << "local BY_ENTRIES = { count_at = " << bst_request::D_ENTRY_COUNT
        << ", first = " << bst_request::D_FIRST_ENTRY << ", size = " << bst_request::ENTRY_SIZE
        << ", max = " << (MESSAGE_DATA_SIZE - bst_request::D_FIRST_ENTRY) / bst_request::ENTRY_SIZE
        << " }\n";
}

// One entry per filter name, then each message's rows in offset order.
void write_fields(std::ostream& out) {
    out << "local FIELDS = {\n";
    for (const fields::Field* f = fields::begin(); f != fields::end(); ++f) {
        bool first = true;
        for (const fields::Field* g = fields::begin(); g != f; ++g)
            first = first && std::string(g->filter) != f->filter;
        if (!first) continue;
        out << "  [" << quoted(f->filter) << "] = { kind = " << quoted(kind_name(f->kind))
            << ", width = " << f->width << ", label = " << quoted(f->label)
            << ", brief = " << (f->brief ? "true" : "false");
        if (f->value_count > 0) {
            out << ", values = {";
            for (std::size_t i = 0; i < f->value_count; ++i)
                out << " [" << f->values[i].value << "] = " << quoted(f->values[i].name) << ",";
            out << " }";
        }
        out << " },\n";
    }
    out << "}\n";
    out << "local LAYOUT = {\n";
    for (const catalogue::Message_Info* m = catalogue::begin(); m != catalogue::end(); ++m) {
        out << "  [" << m->id << "] = {";
        for (fields::Direction d : {fields::Direction::request, fields::Direction::response}) {
            out << " " << direction_name(d) << " = {";
            for (const fields::Field* f = fields::begin(); f != fields::end(); ++f)
                if (f->id == m->id && f->direction == d)
                    out << " { " << quoted(f->filter) << ", " << f->offset << " },";
            out << " },";
        }
        out << " },\n";
    }
    out << "}\n";
}

void write_results(std::ostream& out) {
    const std::string unknown = result::text(0xFF);
    out << "local RESULTS = {\n";
    for (int code = 0; code <= 0xFF; ++code) {
        const char* text = result::text(static_cast<std::uint8_t>(code));
        if (text != unknown) out << "  [" << code << "] = " << quoted(text) << ",\n";
    }
    out << "}\n";
}

const char* value_name(trace_format::Call_Value value) {
    using trace_format::Call_Value;
    switch (value) {
    case Call_Value::time: return "time";
    case Call_Value::since_first: return "since_first";
    case Call_Value::sequence: return "sequence";
    case Call_Value::pid: return "pid";
    case Call_Value::function_name: return "function_name";
    case Call_Value::result: return "result";
    case Call_Value::duration: return "duration";
    case Call_Value::address: return "address";
    case Call_Value::ports: return "ports";
    case Call_Value::final_byte: return "final_byte";
    case Call_Value::message_id: return "message_id";
    case Call_Value::name: return "name";
    case Call_Value::length: return "length";
    case Call_Value::data: return "data";
    }
    return "?";
}

const char* needed_name(trace_format::Needed_By needed_by) {
    using trace_format::Needed_By;
    switch (needed_by) {
    case Needed_By::optional: return "optional";
    case Needed_By::every_call: return "every_call";
    case Needed_By::init_call: return "init_call";
    case Needed_By::record_call: return "record_call";
    case Needed_By::timed_call: return "timed_call";
    }
    return "?";
}

// A call line's keys in the order written, each with what its value is,
// and the reasons a line is refused: the plugin reads lines by them as the
// format's own parser does.
void write_call_keys(std::ostream& out) {
    out << "local CALL_KEYS = {\n";
    for (std::size_t i = 0; i < trace_format::CALL_KEY_COUNT; ++i) {
        const trace_format::Call_Key& k = trace_format::CALL_KEYS[i];
        out << "  { key = " << quoted(k.key) << ", value = " << quoted(value_name(k.value))
            << ", needed_by = " << quoted(needed_name(k.needed_by)) << ", max = " << k.max
            << ", refusal = " << quoted(k.refusal) << " },\n";
    }
    out << "}\n";
    out << "local CALL_GROUPS = {\n";
    for (std::size_t i = 0; i < trace_format::CALL_GROUP_COUNT; ++i) {
        const trace_format::Call_Group& g = trace_format::CALL_GROUPS[i];
        out << "  { needed_by = " << quoted(needed_name(g.needed_by)) << ", lacking = " << quoted(g.lacking)
            << " },\n";
    }
    out << "}\n";
    namespace why = trace_format::call_refusal;
    out << "local CALL_REFUSAL = {";
    for (auto [name, text] : {std::pair{"not_key_value", why::NOT_KEY_VALUE},
                              {"unclosed_quote", why::UNCLOSED_QUOTE},
                              {"not_one_blank", why::NOT_ONE_BLANK},
                              {"other_length", why::OTHER_LENGTH},
                              {"not_whole_bytes", why::NOT_WHOLE_BYTES},
                              {"not_lowercase_hex", why::NOT_LOWERCASE_HEX},
                              {"lacks_time", why::LACKS_TIME}})
        out << " " << name << " = " << quoted(text) << ",";
    out << " }\n";
}

void write_link(std::ostream& out) {
    out << "local PORTS = { request = " << ports::UNIT_DEFAULTS[ports::REQUEST]
        << ", record = " << ports::UNIT_DEFAULTS[ports::RECORD] << " }\n";
    out << "local FRAME = { sync = { " << unsigned{frame::SYNC0} << ", " << unsigned{frame::SYNC1}
        << " }, sync_at = " << frame::SYNC_OFFSET << ", id_at = " << frame::ID_OFFSET
        << ", length_at = " << frame::LENGTH_OFFSET << ", header = " << frame::HEADER_SIZE
        << ", max_data = " << frame::MAX_DATA << " }\n";
    out << "local LOG = { header_prefix = " << quoted(trace_format::HEADER_PREFIX)
        << ", note_prefix = " << quoted(trace_format::NOTE_PREFIX)
        << ", version = " << trace_format::VERSION << ", max_version = " << trace_format::MAX_VERSION << ", data_size = " << MESSAGE_DATA_SIZE
        << ", max_line = " << trace_format::MAX_LINE
        << ", cut_mark = " << unsigned{static_cast<unsigned char>(trace_format::CUT_MARK)}
        << ", cut_refusal = " << quoted(trace_format::CUT_REFUSAL)
        << ", too_long_refusal = " << quoted(trace_format::TOO_LONG_REFUSAL)
        << ", control_refusal = " << quoted(trace_format::CONTROL_REFUSAL)
        << ", two_processes_refusal = " << quoted(trace_format::TWO_PROCESSES_REFUSAL)
        << ", null = " << quoted(trace_format::NULL_VALUE)
        << ", max_fraction_digits = " << trace_format::MAX_FRACTION_DIGITS
        << ", max_seq = " << trace_format::MAX_SEQ << ", max_whole_seconds = " << trace_format::MAX_WHOLE_SECONDS
        << " }\n";
    out << "local HEADER_REFUSAL = {";
    for (auto [name, text] : {std::pair{"not_key_value", trace_format::header_refusal::NOT_KEY_VALUE},
                              {"unclosed_quote", trace_format::header_refusal::UNCLOSED_QUOTE},
                              {"bad_escape", trace_format::header_refusal::BAD_ESCAPE},
                              {"not_one_blank", trace_format::header_refusal::NOT_ONE_BLANK},
                              {"no_version", trace_format::header_refusal::NO_VERSION},
                              {"bad_version", trace_format::header_refusal::BAD_VERSION},
                              {"other_version", trace_format::header_refusal::OTHER_VERSION},
                              {"no_pid", trace_format::header_refusal::NO_PID},
                              {"bad_pid", trace_format::header_refusal::BAD_PID}})
        out << " " << name << " = " << quoted(text) << ",";
    out << " }\n";
    // The header's fields in the order written; the last, unquoted in logs
    // written before it was quoted, is there the rest of the line.
    out << "local HEADER_FIELDS = {\n";
    for (std::size_t i = 0; i < trace_format::HEADER_FIELD_COUNT; ++i) {
        const trace_format::Header_Field& f = trace_format::HEADER_FIELDS[i];
        const char* kind = f.value == trace_format::Header_Value::small_number ? "uint32"
                           : f.value == trace_format::Header_Value::number     ? "uint64"
                                                                               : "string";
        out << "  { key = " << quoted(f.key) << ", label = " << quoted(f.label) << ", kind = \"" << kind
            << "\" },\n";
    }
    out << "}\n";
    out << "local HEADER_LAST_KEY = " << quoted(trace_format::header_key::REAL) << "\n";
    // The header's keys that the plugin reads for itself.
    namespace key = trace_format::header_key;
    out << "local HEADER_KEY = { version = " << quoted(key::VERSION) << ", pid = " << quoted(key::PID)
        << ", start = " << quoted(key::START) << " }\n";
    write_call_keys(out);
    // Numbered from 1 in the order of the format's functions.
    out << "local FUNCTIONS = {";
    for (auto f : {trace_format::Function::etc_Init, trace_format::Function::etc_Write,
                   trace_format::Function::etc_Read})
        out << " " << quoted(trace_format::function_name(f)) << ",";
    out << " }\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: wuketc_lua_gen TEMPLATE OUTPUT\n";
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "wuketc_lua_gen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        if (line == MARKER) {
            write_catalogue(text);
            write_fields(text);
            write_results(text);
            write_link(text);
            replaced = true;
        } else {
            text << line << "\n";
        }
    }
    if (!replaced) {
        std::cerr << "wuketc_lua_gen: " << argv[1] << " has no line " << MARKER << "\n";
        return 1;
    }
    // Written whole under another name first, so that a failed run leaves
    // no half file for the build to take as done.
    const std::string partial = std::string(argv[2]) + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << "-- Generated by the build from wireshark/wuketc.lua.in; do not edit.\n" << text.str();
        if (!out) {
            std::cerr << "wuketc_lua_gen: cannot write " << partial << "\n";
            return 1;
        }
    }
    if (std::rename(partial.c_str(), argv[2]) != 0) {
        std::cerr << "wuketc_lua_gen: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
