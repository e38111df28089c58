#include "trace_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "catalogue.h"
#include "decimal.h"
#include "hex.h"
#include "utc_calendar.h"

namespace trace_format {
namespace {

struct Function_Row {
    Function function;
    const char* name;
};

// Used in both directions: function_name looks up the name for a function, read_fn the function
// for a name, so a name written from a row reads back as the same function.
const Function_Row functions[] = {
    {Function::etc_Init, "etc_Init"},
    {Function::etc_Write, "etc_Write"},
    {Function::etc_Read, "etc_Read"},
};

// --- reading -------------------------------------------------------------

bool fail(const char** why, const char* reason) {
    *why = reason;
    return false;
}

// An unsigned decimal as the writer puts it: digits, no sign, no blank, no
// leading zero, at most `max`.
bool read_number(std::string_view t, std::uint64_t max, std::uint64_t* value) {
    if (t.size() > 1 && t[0] == '0') return false;
    return decimal::read_all(t.data(), t.data() + t.size(), max, value);
}

// An int as the writer puts it: a number, or '-' and a number but 0.
bool read_int(std::string_view t, int* value) {
    const bool negative = !t.empty() && t[0] == '-';
    if (negative) t.remove_prefix(1);
    std::uint64_t v = 0;
    if (!read_number(t, negative ? 2147483648u : 2147483647u, &v) || (negative && v == 0)) return false;
    *value = negative ? static_cast<int>(-static_cast<std::int64_t>(v)) : static_cast<int>(v);
    return true;
}

// Seconds as written: a number, a point, up to MAX_FRACTION_DIGITS digits.
bool read_seconds(std::string_view t, double* value) {
    const std::size_t point = t.find('.');
    if (point == std::string_view::npos) return false;
    const std::string_view whole = t.substr(0, point), fraction = t.substr(point + 1);
    std::uint64_t w = 0, f = 0;
    if (!read_number(whole, MAX_WHOLE_SECONDS, &w) || fraction.size() > MAX_FRACTION_DIGITS ||
        !decimal::read_all(fraction.data(), fraction.data() + fraction.size(), 999999999u, &f))
        return false;
    double scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    *value = static_cast<double>(w) + static_cast<double>(f) / scale;
    return true;
}

// Splits `t` at `separator` into exactly `count` parts, each read by `read`.
template <typename Read>
bool read_list(std::string_view t, char separator, std::size_t count, Read read) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = i + 1 < count ? t.find(separator) : t.size();
        if (end == std::string_view::npos || !read(i, t.substr(0, end))) return false;
        t.remove_prefix(end == t.size() ? end : end + 1);
    }
    return true;
}

// "2026-12-22T09:45:51.123456Z": a date and a time that exist, as
// microseconds since 1970-01-01 00:00 UTC into `us`.
bool read_time(std::string_view value, std::int64_t* us) {
    static constexpr char FORM[] = "0000-00-00T00:00:00.000000Z";  // '0': any digit
    if (value.size() != sizeof FORM - 1) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const bool digit = value[i] >= '0' && value[i] <= '9';
        if (FORM[i] == '0' ? !digit : value[i] != FORM[i]) return false;
    }
    // The digits of [at, at + digits), all digits by now.
    auto number = [&](std::size_t at, std::size_t digits) {
        unsigned n = 0;
        for (std::size_t i = at; i < at + digits; ++i) n = n * 10 + static_cast<unsigned>(value[i] - '0');
        return n;
    };
    const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > DAYS[month - 1] + (month == 2 && leap)) return false;
    if (number(11, 2) > 23 || number(14, 2) > 59 || number(17, 2) > 59) return false;
    // Days since 1970 of a proleptic Gregorian date, its year from March.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
    const std::int64_t era = y / 400, of_era = y - era * 400;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t days = era * 146097 + of_era * 365 + of_era / 4 - of_era / 100 + day_of_year - 719468;
    const std::int64_t seconds = days * 86400 + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
    *us = seconds * 1000000 + number(20, 6);
    return true;
}

bool read_function(std::string_view value, Function* function) {
    for (const Function_Row& row : functions)
        if (value == row.name) {
            *function = row.function;
            return true;
        }
    return false;
}

bool read_address(std::string_view value, std::uint64_t max, Call* call) {
    call->address_given = value != NULL_VALUE;
    return !call->address_given || read_list(value, '.', 4, [&](std::size_t i, std::string_view part) {
        std::uint64_t n = 0;
        if (!read_number(part, max, &n)) return false;
        call->address[i] = static_cast<std::uint8_t>(n);
        return true;
    });
}

// A known key's value read into the call, the data's hex into `hex` (it is
// decoded once the function is known): null when good, else why not.
const char* read_value(const Call_Key& row, std::string_view value, Call* call, std::string_view* hex) {
    std::uint64_t n = 0;
    bool good = false;
    switch (row.value) {
    case Call_Value::time: good = read_time(value, &call->wall_us); break;
    case Call_Value::since_first: good = read_seconds(value, &call->since_first); break;
    case Call_Value::duration: good = read_seconds(value, &call->duration); break;
    case Call_Value::sequence:
        good = read_number(value, row.max, &n) && n != 0;
        call->sequence = n;
        break;
    case Call_Value::pid:
        good = read_number(value, row.max, &n);
        call->pid = static_cast<unsigned long>(n);
        break;
    case Call_Value::function_name: good = read_function(value, &call->function); break;
    case Call_Value::result:
        good = read_number(value, row.max, &n);
        call->result = static_cast<std::uint8_t>(n);
        break;
    case Call_Value::address: good = read_address(value, row.max, call); break;
    case Call_Value::ports:
        good = read_list(value, ',', 4, [&](std::size_t i, std::string_view part) {
            return read_int(part, &call->ports[i]);
        });
        break;
    case Call_Value::final_byte: good = read_int(value, &call->final_byte); break;
    case Call_Value::message_id:
        call->message_id_given = value != NULL_VALUE;
        good = !call->message_id_given || read_number(value, row.max, &n);
        call->message_id = static_cast<std::uint16_t>(n);
        break;
    case Call_Value::name: good = true; break;
    case Call_Value::length:
        if (!read_number(value, row.max, &n)) return row.refusal;
        return n == MESSAGE_DATA_SIZE ? nullptr : call_refusal::OTHER_LENGTH;
    case Call_Value::data:
        *hex = value;
        good = true;
        break;
    }
    return good ? nullptr : row.refusal;
}

constexpr std::uint64_t MAX_UINT32 = 0xFFFFFFFFu;
constexpr std::uint64_t MAX_INT = 2147483647u;

}  // namespace

const Call_Key CALL_KEYS[] = {
    {"time", Call_Value::time, Needed_By::timed_call, 0, "bad time"},
    {"t", Call_Value::since_first, Needed_By::optional, MAX_WHOLE_SECONDS, "bad t"},
    {"seq", Call_Value::sequence, Needed_By::every_call, MAX_SEQ, "bad seq"},
    {"pid", Call_Value::pid, Needed_By::every_call, MAX_UINT32, "bad pid"},
    {"fn", Call_Value::function_name, Needed_By::every_call, 0, "bad fn"},
    {"result", Call_Value::result, Needed_By::every_call, 255, "bad result"},
    {"dur", Call_Value::duration, Needed_By::every_call, MAX_WHOLE_SECONDS, "bad dur"},
    {"address", Call_Value::address, Needed_By::init_call, 255, "bad address"},
    {"ports", Call_Value::ports, Needed_By::init_call, MAX_INT, "bad ports"},
    {"final", Call_Value::final_byte, Needed_By::init_call, MAX_INT, "bad final"},
    {"id", Call_Value::message_id, Needed_By::record_call, 0xFFFF, "bad id"},
    {"name", Call_Value::name, Needed_By::optional, 0, ""},
    {"len", Call_Value::length, Needed_By::record_call, MAX_UINT32, "bad len"},
    {"data", Call_Value::data, Needed_By::record_call, 0, ""},
};
const std::size_t CALL_KEY_COUNT = sizeof CALL_KEYS / sizeof CALL_KEYS[0];

const Call_Group CALL_GROUPS[] = {
    {Needed_By::every_call, "a call line lacks seq, pid, fn, result or dur"},
    {Needed_By::init_call, "an etc_Init line lacks address, ports or final"},
    {Needed_By::record_call, "a record line lacks id, len or data"},
};
const std::size_t CALL_GROUP_COUNT = sizeof CALL_GROUPS / sizeof CALL_GROUPS[0];

namespace {

// The table's key of a value, for the writer.
const char* key_of(Call_Value value) {
    for (const Call_Key& row : CALL_KEYS)
        if (row.value == value) return row.key;
    return "?";
}

}  // namespace

const char* function_name(Function function) {
    for (const Function_Row& row : functions)
        if (row.function == function) return row.name;
    return "?";
}

// The buffer at out must hold UTC_TEXT_SIZE bytes, the terminator included.
void format_utc(std::int64_t microseconds, char* out) {
    std::int64_t seconds = microseconds / 1000000;
    std::int64_t micro = microseconds % 1000000;
    // Division rounds towards zero, so an instant before 1970 leaves a negative remainder. For -1
    // microsecond, seconds 0 and micro -1 become -1 and 999999, which prints as 23:59:59.999999 of
    // the day before.
    if (micro < 0) {
        micro += 1000000;
        --seconds;
    }
    utc_calendar::Fields at{};
    // An instant the platform cannot convert does not occur on a running
    // system; years outside 0..9999 neither. Clamped, so that the text
    // keeps its width.
    if (!utc_calendar::fields(seconds, &at)) at = {0, 1, 1, 0, 0, 0};
    at.year = at.year < 0 ? 0 : at.year > 9999 ? 9999 : at.year;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", at.year, at.month, at.day,
                  at.hour, at.minute, at.second, static_cast<int>(micro));
    std::memcpy(out, text, UTC_TEXT_SIZE - 1);
    out[UTC_TEXT_SIZE - 1] = '\0';
}

std::size_t write_header(char* out, std::size_t size, unsigned long pid, const char* start_utc,
                         const char* identity, const char* real_path) {
    Line line(out, size);
    line.text(HEADER_PREFIX);
    line.format("%s=%d %s=%lu %s=%s", header_key::VERSION, VERSION, header_key::PID, pid,
                header_key::START, start_utc);
    line.text(identity);
    line.format(" %s=", header_key::REAL);
    append_quoted(line, real_path);
    line.text("\n");
    return line.overflow() ? 0 : line.length();
}

void append_quoted(Line& line, const char* value) {
    line.text("\"");
    for (const char* c = value; *c != '\0'; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7f) {
            line.format("\\x%02x", u);
        } else {
            if (u == '"' || u == '\\') line.text("\\");
            if (char* at = line.take(1)) *at = *c;
        }
    }
    line.text("\"");
}

const Header_Field HEADER_FIELDS[] = {
    {header_key::VERSION, "Log format version", Header_Value::small_number},
    {header_key::PID, "Process id", Header_Value::small_number},
    {header_key::START, "Run started (UTC)", Header_Value::text},
    {header_key::TRACER_VERSION, "Tracing library version", Header_Value::text},
    {header_key::REAL_SIZE, "Real library size (bytes)", Header_Value::number},
    {header_key::REAL_MTIME, "Real library modified (UTC)", Header_Value::text},
    {header_key::REAL_SHA256, "Real library SHA-256", Header_Value::text},
    {header_key::REAL_VERSION, "Real library version", Header_Value::text},
    {header_key::PROGRAM, "Program", Header_Value::text},
    {header_key::PROGRAM_VERSION, "Program version", Header_Value::text},
    {header_key::OS, "System", Header_Value::text},
    {header_key::REAL, "Real library", Header_Value::text},
};
const std::size_t HEADER_FIELD_COUNT = sizeof HEADER_FIELDS / sizeof HEADER_FIELDS[0];

namespace {

// One field of a header line: its key, and its value as written (a quoted
// one with its quotes and escapes).
struct Header_Field_Text {
    std::string_view key;
    std::string_view value;
};

// Takes the first field off `rest` (the fields after the header's prefix)
// into `field`; false with `why` when it is not of the header's form. A
// quoted value follows the header's rule; any other ends at a blank.
bool next_header_field(std::string_view& rest, Header_Field_Text* field, const char** why) {
    const std::size_t eq = rest.find_first_of("= ");
    if (eq == 0 || eq == std::string_view::npos || rest[eq] != '=') return fail(why, header_refusal::NOT_KEY_VALUE);
    std::size_t end = eq + 1;
    if (end < rest.size() && rest[end] == '"') {
        for (++end;; end += 2) {
            end = rest.find_first_of("\"\\", end);
            if (end == std::string_view::npos) return fail(why, header_refusal::UNCLOSED_QUOTE);
            if (rest[end] == '"') break;
            const std::string_view escape = rest.substr(end + 1, 3);
            std::uint8_t byte = 0;
            if (escape.size() == 3 && escape[0] == 'x' && hex::read(escape.substr(1), &byte))
                end += 2;  // two digits more than an escaped quote or backslash
            else if (escape.empty() || (escape[0] != '"' && escape[0] != '\\'))
                return fail(why, header_refusal::BAD_ESCAPE);
        }
        ++end;
    } else {
        end = std::min(rest.find(' ', end), rest.size());
    }
    *field = {rest.substr(0, eq), rest.substr(eq + 1, end - eq - 1)};
    rest.remove_prefix(end);
    if (rest.empty()) return true;
    if (rest[0] != ' ' || rest.size() == 1 || rest[1] == ' ') return fail(why, header_refusal::NOT_ONE_BLANK);
    rest.remove_prefix(1);
    return true;
}

// The values of a header's `keys`, as written, into `values` (empty for a
// key the header lacks); false with `why` when the line is no header, or a
// field of it is not of the header's form or gives a key twice.
template <std::size_t N>
bool header_fields(std::string_view line, const std::string_view (&keys)[N], std::string_view* values,
                   bool* found, const char** why) {
    if (!is_header(line)) return fail(why, header_refusal::NOT_A_HEADER);
    std::string_view rest = line.substr(sizeof HEADER_PREFIX - 1);
    bool seen[HEADER_FIELD_COUNT] = {};
    for (std::size_t i = 0; i < N; ++i) found[i] = false;
    while (!rest.empty()) {
        Header_Field_Text field;
        if (!next_header_field(rest, &field, why)) return false;
        for (std::size_t k = 0; k < HEADER_FIELD_COUNT; ++k)
            if (field.key == HEADER_FIELDS[k].key && std::exchange(seen[k], true))
                return fail(why, header_refusal::KEY_TWICE);
        for (std::size_t i = 0; i < N; ++i)
            if (field.key == keys[i] && !found[i]) {
                found[i] = true;
                values[i] = field.value;
            }
    }
    return true;
}

// A value as written, unquoted, onto `out`: the escapes are sound by now.
void unquote(std::string_view value, Line& out) {
    if (value.empty() || value[0] != '"') {
        if (char* at = out.take(value.size())) std::memcpy(at, value.data(), value.size());
        return;
    }
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && value[i + 1] == 'x') {
            std::uint8_t byte = 0;
            hex::read(value.substr(i + 2, 2), &byte);
            c = static_cast<char>(byte);
            i += 3;
        } else if (c == '\\') {
            c = value[++i];
        }
        if (char* at = out.take(1)) *at = c;
    }
}

}  // namespace


bool header_value(std::string_view line, std::string_view key, char* out, std::size_t size,
                  const char** why) {
    *why = "";
    const std::string_view keys[] = {key};
    std::string_view value;
    bool found = false;
    if (!header_fields(line, keys, &value, &found, why)) return false;
    if (!found) return fail(why, "");
    Line text(out, size);
    unquote(value, text);
    return !text.overflow() || fail(why, header_refusal::TOO_LONG_VALUE);
}

bool parse_header(std::string_view line, unsigned long* pid, const char** why) {
    if (is_header(line) && has_control(line)) return fail(why, CONTROL_REFUSAL);
    const std::string_view keys[] = {header_key::VERSION, header_key::PID, header_key::REAL};
    std::string_view values[3];
    bool found[3];
    if (!header_fields(line, keys, values, found, why)) return false;
    std::uint64_t n = 0;
    if (!found[0]) return fail(why, header_refusal::NO_VERSION);
    if (!read_number(values[0], MAX_VERSION, &n)) return fail(why, header_refusal::BAD_VERSION);
    if (n != VERSION) return fail(why, header_refusal::OTHER_VERSION);
    if (!found[1]) return fail(why, header_refusal::NO_PID);
    if (!read_number(values[1], MAX_UINT32, &n)) return fail(why, header_refusal::BAD_PID);
    *pid = static_cast<unsigned long>(n);
    if (found[2] && (values[2].empty() || values[2][0] != '"')) return fail(why, header_refusal::UNQUOTED_REAL);
    return true;
}

std::size_t write_call(char* out, std::size_t size, const char* wall_utc, double since_first,
                       const Call& call, const std::uint8_t* data) {
    Line line(out, size);
    // Each value after its key from the table, the first without a blank.
    auto key = [&](Call_Value value) {
        if (line.length() > 0) line.text(" ");
        line.text(key_of(value));
        line.text("=");
    };
    key(Call_Value::time);
    line.text(wall_utc);
    key(Call_Value::since_first);
    line.format("%.6f", since_first);
    key(Call_Value::sequence);
    line.format("%llu", static_cast<unsigned long long>(call.sequence));
    key(Call_Value::pid);
    line.format("%lu", call.pid);
    key(Call_Value::function_name);
    line.text(function_name(call.function));
    key(Call_Value::result);
    line.format("%u", static_cast<unsigned>(call.result));
    key(Call_Value::duration);
    line.format("%.6f", call.duration);
    if (call.function == Function::etc_Init) {
        key(Call_Value::address);
        if (call.address_given)
            line.format("%u.%u.%u.%u", call.address[0], call.address[1], call.address[2], call.address[3]);
        else
            line.text(NULL_VALUE);
        key(Call_Value::ports);
        line.format("%d,%d,%d,%d", call.ports[0], call.ports[1], call.ports[2], call.ports[3]);
        key(Call_Value::final_byte);
        line.format("%d", call.final_byte);
    } else {
        key(Call_Value::message_id);
        if (call.message_id_given) {
            line.format("%u", static_cast<unsigned>(call.message_id));
            key(Call_Value::name);
            line.format("\"%s\"", catalogue::name(call.message_id));
        } else {
            line.text(NULL_VALUE);
        }
        key(Call_Value::length);
        line.format("%u", static_cast<unsigned>(MESSAGE_DATA_SIZE));
        key(Call_Value::data);
        if (call.data_given) {
            std::size_t used = MESSAGE_DATA_SIZE;
            while (used > 0 && data[used - 1] == 0) --used;
            if (char* at = line.take(2 * used)) hex::write(data, used, '\0', at);
        } else {
            line.text(NULL_VALUE);
        }
    }
    line.text("\n");
    return line.overflow() ? 0 : line.length();
}

bool is_header(std::string_view line) { return line.substr(0, sizeof HEADER_PREFIX - 1) == HEADER_PREFIX; }

std::size_t write_refusal_note(char* out, std::size_t size, const char* real_path,
                               const char* reason) {
    Line line(out, size);
    line.text(NOTE_PREFIX);
    line.text("refused real=");
    append_quoted(line, real_path);
    line.format(": %s\n", reason);
    return line.overflow() ? 0 : line.length();
}

std::size_t write_threads_note(char* out, std::size_t size, unsigned long pid, unsigned long calls) {
    Line line(out, size);
    line.text(NOTE_PREFIX);
    line.format("pid=%lu other_threads=%lu: calls from threads other than the program's, passed to "
                "the real library unlogged\n",
                pid, calls);
    return line.overflow() ? 0 : line.length();
}

bool is_note(std::string_view line) {
    return line.substr(0, sizeof NOTE_PREFIX - 1) == NOTE_PREFIX && !is_header(line);
}

bool has_control(std::string_view line) {
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

bool parse_call(std::string_view line, Call* call, std::uint8_t* data, const char** why) {
    *call = Call{};
    if (has_control(line)) return fail(why, CONTROL_REFUSAL);
    if (!line.empty() && line[0] == '#') return fail(why, call_refusal::NEITHER_NOTE_NOR_CALL);
    std::string_view hex;
    bool seen[CALL_KEY_COUNT] = {};
    for (std::string_view rest = line; !rest.empty();) {
        // The key ends at its '=', with no blank before it.
        const std::size_t eq = rest.find('=');
        if (eq == 0 || eq == std::string_view::npos || rest.substr(0, eq).find(' ') != std::string_view::npos)
            return fail(why, call_refusal::NOT_KEY_VALUE);
        const std::string_view key = rest.substr(0, eq);
        rest.remove_prefix(eq + 1);
        std::string_view value;
        if (!rest.empty() && rest[0] == '"') {
            const std::size_t close = rest.find('"', 1);
            if (close == std::string_view::npos) return fail(why, call_refusal::UNCLOSED_QUOTE);
            // With its quotes: only the name, never read, is written so.
            value = rest.substr(0, close + 1);
            rest.remove_prefix(close + 1);
        } else {
            value = rest.substr(0, rest.find(' '));
            rest.remove_prefix(value.size());
        }
        if (!rest.empty()) {
            if (rest[0] != ' ' || rest.size() == 1) return fail(why, call_refusal::NOT_ONE_BLANK);
            rest.remove_prefix(1);
        }
        // Keys not in the table belong to later versions of the format:
        // skipped.
        std::size_t k = 0;
        while (k < CALL_KEY_COUNT && key != CALL_KEYS[k].key) ++k;
        if (k == CALL_KEY_COUNT) continue;
        if (std::exchange(seen[k], true)) return fail(why, call_refusal::KEY_TWICE);
        if (const char* bad = read_value(CALL_KEYS[k], value, call, &hex)) return fail(why, bad);
    }

    // The keys a call needs, group by group; the time last.
    const Needed_By own = call->function == Function::etc_Init ? Needed_By::init_call : Needed_By::record_call;
    for (const Call_Group& group : CALL_GROUPS) {
        if (group.needed_by != Needed_By::every_call && group.needed_by != own) continue;
        for (std::size_t k = 0; k < CALL_KEY_COUNT; ++k)
            if (CALL_KEYS[k].needed_by == group.needed_by && !seen[k]) return fail(why, group.lacking);
    }
    bool timed = false;
    for (std::size_t k = 0; k < CALL_KEY_COUNT; ++k)
        timed = timed || (CALL_KEYS[k].needed_by == Needed_By::timed_call && seen[k]);

    if (call->function == Function::etc_Read || call->function == Function::etc_Write) {
        call->data_given = hex != NULL_VALUE;
        std::memset(data, 0, MESSAGE_DATA_SIZE);
        if (call->data_given && (hex.size() % 2 != 0 || hex.size() > 2 * MESSAGE_DATA_SIZE))
            return fail(why, call_refusal::NOT_WHOLE_BYTES);
        if (call->data_given && !hex::read(hex, data)) return fail(why, call_refusal::NOT_LOWERCASE_HEX);
    }
    return timed || fail(why, call_refusal::LACKS_TIME);
}

}  // namespace trace_format
