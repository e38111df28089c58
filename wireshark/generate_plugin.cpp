// Writes the Wireshark plugin wuketc.lua: the template's generic Lua code
// with the tables it reads put in at its marker line, each made from the
// one place that holds it here: the message catalogue, the field table,
// the result texts, the rule for a failed step, the port roles, the frame
// layout and the trace log's keys. No message ID, offset, key or number of
// the rule is written in the template. Beside it, the coloring rule that
// Wireshark imports (View, Coloring Rules, Import) to show each call that
// decided a failed step in its own colour, by the field that the plugin
// sets on it.
//
//   wuketc_lua_gen TEMPLATE OUTPUT COLORING_RULES
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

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

// The plugin's field of a call that decided a failed step, which the
// coloring rule filters on.
constexpr char FAILED_FIELD[] = "wuketc.failed";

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

const char* function_role(trace_format::Function function) {
    switch (function) {
    case trace_format::Function::etc_Init: return "init";
    case trace_format::Function::etc_Write: return "write";
    case trace_format::Function::etc_Read: return "read";
    }
    return "?";
}

void write_link(std::ostream& out) {
    out << "local PORTS = { request = " << ports::UNIT_DEFAULTS[ports::REQUEST]
        << ", record = " << ports::UNIT_DEFAULTS[ports::RECORD] << " }\n";
    out << "local FRAME = { sync = { " << unsigned{frame::SYNC0} << ", " << unsigned{frame::SYNC1}
        << " }, sync_at = " << frame::SYNC_OFFSET << ", id_at = " << frame::ID_OFFSET
        << ", length_at = " << frame::LENGTH_OFFSET << ", header = " << frame::HEADER_SIZE
        << ", max_data = " << frame::MAX_DATA << " }\n";
    // What step_rule::judge reads beside the catalogue's result bytes.
    out << "local STEP = { first_read_failure = " << unsigned{FIRST_READ_FAILURE}
        << ", failed_field = " << quoted(FAILED_FIELD) << " }\n";
}

// The log's lines: their prefixes, their keys and what each value is, the
// header's fields, and the functions numbered from 1 in the format's order.
void write_log(std::ostream& out) {
    namespace tf = trace_format;
    out << "local LOG = { header_prefix = " << quoted(tf::HEADER_PREFIX)
        << ", note_prefix = " << quoted(tf::NOTE_PREFIX) << ", null = " << quoted(tf::NULL_VALUE)
        << ", max_line = " << tf::MAX_LINE
        << ", cut_mark = " << unsigned{static_cast<unsigned char>(tf::CUT_MARK)} << " }\n";
    // In the format's order, which is the tracer's: each key, its value and
    // whether only etc_Init's lines or only a record's have it.
    out << "local CALL_KEY_LIST = {\n";
    for (std::size_t i = 0; i < tf::CALL_KEY_COUNT; ++i) {
        const tf::Call_Key& k = tf::CALL_KEYS[i];
        out << "  { key = " << quoted(k.key) << ", value = " << quoted(value_name(k.value))
            << ", init = " << (k.needed_by == tf::Needed_By::init_call ? "true" : "false")
            << ", record = " << (k.needed_by == tf::Needed_By::record_call ? "true" : "false") << " },\n";
    }
    out << "}\n";
    out << "local HEADER_FIELDS = {\n";
    for (std::size_t i = 0; i < tf::HEADER_FIELD_COUNT; ++i) {
        const tf::Header_Field& f = tf::HEADER_FIELDS[i];
        const char* kind = f.value == tf::Header_Value::small_number ? "uint32"
                           : f.value == tf::Header_Value::number     ? "uint64"
                                                                     : "string";
        out << "  { key = " << quoted(f.key) << ", label = " << quoted(f.label) << ", kind = \"" << kind
            << "\" },\n";
    }
    out << "}\n";
    out << "local HEADER_KEY = { pid = " << quoted(tf::header_key::PID)
        << ", start = " << quoted(tf::header_key::START) << ", real = " << quoted(tf::header_key::REAL) << " }\n";
    out << "local FUNCTIONS, FN = {}, {}\n";
    for (auto f : {tf::Function::etc_Init, tf::Function::etc_Write, tf::Function::etc_Read}) {
        const int code = static_cast<int>(f) + 1;
        out << "FUNCTIONS[" << code << "], FN." << function_role(f) << " = " << quoted(tf::function_name(f))
            << ", " << code << "\n";
    }
}

// Wireshark's coloring rules, one a line: "@name@filter@[foreground][background]",
// each colour's red, green and blue from 0 to 65535.
std::string coloring_rules() {
    return std::string("# Wireshark's coloring rule for a trace log read with wuketc.lua: the call\n"
                       "# that decided each failed step. Import it: View, Coloring Rules, Import.\n"
                       "@WuK failed step@") +
           FAILED_FIELD + "@[0,0,0][65535,40960,40960]\n";
}

// `text` as the file `path`, written whole under another name first, so
// that a failed run leaves no half file for the build to take as done.
bool write_whole(const std::string& path, const std::string& text) {
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << text;
        if (!out) {
            std::cerr << "wuketc_lua_gen: cannot write " << partial << "\n";
            return false;
        }
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::cerr << "wuketc_lua_gen: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: wuketc_lua_gen TEMPLATE OUTPUT COLORING_RULES\n";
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
            write_log(text);
            replaced = true;
        } else {
            text << line << "\n";
        }
    }
    if (!replaced) {
        std::cerr << "wuketc_lua_gen: " << argv[1] << " has no line " << MARKER << "\n";
        return 1;
    }
    const std::string plugin = "-- Generated by the build from wireshark/wuketc.lua.in; do not edit.\n" + text.str();
    if (!write_whole(argv[2], plugin) || !write_whole(argv[3], coloring_rules())) return 1;
    return 0;
}
