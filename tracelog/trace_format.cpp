#include "trace_format.h"

#include <cstdio>
#include <cstring>
#include <string>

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

const Function_Row functions[] = {
    {Function::etc_Init, "etc_Init"},
    {Function::etc_Write, "etc_Write"},
    {Function::etc_Read, "etc_Read"},
};

// Appends to a bounded buffer; remembers when something did not fit.
struct Line {
    char* out;
    std::size_t size;
    std::size_t length;
    bool overflow;

    void text(const char* s) {
        const std::size_t n = std::strlen(s);
        if (length + n >= size) {
            overflow = true;
            return;
        }
        std::memcpy(out + length, s, n);
        length += n;
        out[length] = '\0';
    }
    // Numbers only: the format strings are this file's own.
    template <typename... Args>
    void number(const char* format, Args... args) {
        if (overflow) return;
        const int n = std::snprintf(out + length, size - length, format, args...);
        if (n < 0 || static_cast<std::size_t>(n) >= size - length) {
            overflow = true;
            return;
        }
        length += static_cast<std::size_t>(n);
    }
    void hex(const std::uint8_t* bytes, std::size_t count) {
        if (overflow || length + 2 * count >= size) {
            overflow = true;
            return;
        }
        length += hex::write(bytes, count, '\0', out + length);
        out[length] = '\0';
    }
};

// --- reading -------------------------------------------------------------

// A value of the line, not terminated: [begin, begin + length).
struct Text {
    const char* begin;
    std::size_t length;
    bool is(const char* s) const {
        return std::strlen(s) == length && std::memcmp(begin, s, length) == 0;
    }
};

// Unsigned decimal, no sign, no blanks, at most `max`.
bool read_unsigned(Text t, std::uint64_t max, std::uint64_t* value) {
    return decimal::read_all(t.begin, t.begin + t.length, max, value);
}

bool read_int(Text t, int* value) {
    bool negative = false;
    if (t.length > 0 && t.begin[0] == '-') {
        negative = true;
        ++t.begin;
        --t.length;
    }
    std::uint64_t v = 0;
    if (!read_unsigned(t, negative ? 2147483648u : 2147483647u, &v)) return false;
    *value = negative ? static_cast<int>(-static_cast<std::int64_t>(v)) : static_cast<int>(v);
    return true;
}

// Seconds as written: digits, a point, digits.
bool read_seconds(Text t, double* value) {
    const char* point = static_cast<const char*>(std::memchr(t.begin, '.', t.length));
    if (point == nullptr) return false;
    const Text whole{t.begin, static_cast<std::size_t>(point - t.begin)};
    const Text fraction{point + 1, t.length - whole.length - 1};
    std::uint64_t w = 0, f = 0;
    if (!read_unsigned(whole, MAX_WHOLE_SECONDS, &w) || fraction.length > MAX_FRACTION_DIGITS ||
        !read_unsigned(fraction, 999999999u, &f))
        return false;
    double scale = 1;
    for (std::size_t i = 0; i < fraction.length; ++i) scale *= 10;
    *value = static_cast<double>(w) + static_cast<double>(f) / scale;
    return true;
}

// Splits `t` at `separator` into exactly `count` unsigned parts.
bool read_list(Text t, char separator, std::size_t count, std::uint64_t max, std::uint64_t* parts) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = at;
        while (end < t.length && t.begin[end] != separator) ++end;
        if ((i + 1 < count) != (end < t.length)) return false;
        if (!read_unsigned(Text{t.begin + at, end - at}, max, &parts[i])) return false;
        at = end + 1;
    }
    return true;
}

bool fail(const char** why, const char* reason) {
    *why = reason;
    return false;
}

// Per byte: its value as a lowercase hex digit, or -1 (for the header's
// \xHH); whether it is a control character; and its shape in a time's
// form, '0' for any digit and itself for any other. Tables, so that a
// character is classed with no comparison.
struct Character_Classes {
    signed char hex[256];
    bool control[256];
    char shape[256];
};
constexpr Character_Classes CLASSES = [] {
    Character_Classes t{};
    for (int c = 0; c < 256; ++c) {
        t.hex[c] = c >= '0' && c <= '9' ? static_cast<signed char>(c - '0')
                   : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                                          : -1;
        t.control[c] = c < 0x20 || c == 0x7f;
        t.shape[c] = c >= '0' && c <= '9' ? '0' : static_cast<char>(c);
    }
    return t;
}();

int hex_value(char c) { return CLASSES.hex[static_cast<unsigned char>(c)]; }

// --- the keys of a call line --------------------------------------------

// What a call line's reader fills: the call, and the data's hex, which is
// decoded once the function is known.
struct Parsed {
    Call* call;
    Text hex;
};

// "2026-12-22T09:45:51.123456Z": a date and a time that exist. Every call
// line has one: its characters are matched to the form by their shapes, at
// one comparison for the whole.
bool read_time(Text value) {
    static constexpr char FORM[] = "0000-00-00T00:00:00.000000Z";  // '0': any digit
    constexpr std::size_t SIZE = sizeof FORM - 1;
    if (value.length != SIZE) return false;
    char shape[SIZE];
    for (std::size_t i = 0; i < SIZE; ++i)
        shape[i] = CLASSES.shape[static_cast<unsigned char>(value.begin[i])];
    if (std::memcmp(shape, FORM, SIZE) != 0) return false;
    // The digits of [at, at + digits), all digits by now.
    auto number = [&](std::size_t at, std::size_t digits) {
        unsigned n = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            n = n * 10 + static_cast<unsigned>(value.begin[i] - '0');
        return n;
    };
    const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > DAYS[month - 1] + (month == 2 && leap)) return false;
    return number(11, 2) <= 23 && number(14, 2) <= 59 && number(17, 2) <= 59;
}

bool read_function(Text value, Function* function) {
    for (const Function_Row& row : functions)
        if (value.is(row.name)) {
            *function = row.function;
            return true;
        }
    return false;
}

bool read_address(Text value, std::uint64_t max, Call* call) {
    std::uint64_t parts[4] = {};
    call->address_given = !value.is(NULL_VALUE);
    if (!call->address_given) return true;
    if (!read_list(value, '.', 4, max, parts)) return false;
    for (int i = 0; i < 4; ++i) call->address[i] = static_cast<std::uint8_t>(parts[i]);
    return true;
}

// Each as the program passed it, an int that may be out of range.
bool read_ports(Text value, int* ports) {
    std::size_t start = 0, count = 0;
    for (std::size_t i = 0; i <= value.length && count < 5; ++i) {
        if (i == value.length || value.begin[i] == ',') {
            if (count < 4 && !read_int(Text{value.begin + start, i - start}, &ports[count])) return false;
            ++count;
            start = i + 1;
        }
    }
    return count == 4;
}

// A known key's value read into the call: null when good, else why not.
const char* read_value(const Call_Key& row, Text value, Parsed* p) {
    Call* call = p->call;
    std::uint64_t n = 0;
    double seconds = 0;
    bool good = false;
    switch (row.value) {
    case Call_Value::time: good = read_time(value); break;
    case Call_Value::since_first: good = read_seconds(value, &seconds); break;
    case Call_Value::duration: good = read_seconds(value, &call->duration); break;
    case Call_Value::sequence:
        good = read_unsigned(value, row.max, &n) && n != 0;
        call->sequence = n;
        break;
    case Call_Value::pid:
        good = read_unsigned(value, row.max, &n);
        call->pid = static_cast<unsigned long>(n);
        break;
    case Call_Value::function_name: good = read_function(value, &call->function); break;
    case Call_Value::result:
        good = read_unsigned(value, row.max, &n);
        call->result = static_cast<std::uint8_t>(n);
        break;
    case Call_Value::address: good = read_address(value, row.max, call); break;
    case Call_Value::ports: good = read_ports(value, call->ports); break;
    case Call_Value::final_byte: good = read_int(value, &call->final_byte); break;
    case Call_Value::message_id:
        call->message_id_given = !value.is(NULL_VALUE);
        good = !call->message_id_given || read_unsigned(value, row.max, &n);
        call->message_id = static_cast<std::uint16_t>(n);
        break;
    case Call_Value::name: good = true; break;
    case Call_Value::length:
        if (!read_unsigned(value, row.max, &n)) return row.refusal;
        return n == MESSAGE_DATA_SIZE ? nullptr : call_refusal::OTHER_LENGTH;
    case Call_Value::data:
        p->hex = value;
        good = true;
        break;
    }
    return good ? nullptr : row.refusal;
}

constexpr std::uint64_t MAX_UINT32 = 0xFFFFFFFFu;
constexpr std::uint64_t MAX_INT = 2147483647u;

}  // namespace

// constexpr, so that the parser's index below is made from it when the
// library is built.
constexpr Call_Key CALL_KEYS[] = {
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
constexpr std::size_t CALL_KEY_COUNT = sizeof CALL_KEYS / sizeof CALL_KEYS[0];

constexpr Call_Group CALL_GROUPS[] = {
    {Needed_By::every_call, "a call line lacks seq, pid, fn, result or dur"},
    {Needed_By::init_call, "an etc_Init line lacks address, ports or final"},
    {Needed_By::record_call, "a record line lacks id, len or data"},
};
constexpr std::size_t CALL_GROUP_COUNT = sizeof CALL_GROUPS / sizeof CALL_GROUPS[0];

namespace {

// The table read the parser's way, once, when the program is built: each
// key's length; for each first character, the rows whose key starts with
// it; for each Needed_By, a bit per row that it names. A line's keys are
// then found with no walk of the table, and the keys a line lacks with
// one test a group.
constexpr std::size_t SAME_FIRST = 4;  // room for the rows of a first character, and the mark
using Rows = std::uint32_t;            // a bit per row of CALL_KEYS
static_assert(CALL_KEY_COUNT <= 8 * sizeof(Rows), "a bit per key");
constexpr std::size_t NEEDED_BY_COUNT = static_cast<std::size_t>(Needed_By::timed_call) + 1;  // the last
struct Key_Index {
    std::size_t length[CALL_KEY_COUNT];
    std::uint8_t by_first[256][SAME_FIRST];  // rows, then CALL_KEY_COUNT
    std::size_t most_sharing;                 // the most rows of one first character
    Rows needed_by[NEEDED_BY_COUNT];
};
constexpr Key_Index INDEX = [] {
    Key_Index x{};
    for (auto& rows : x.by_first)
        for (std::uint8_t& row : rows) row = CALL_KEY_COUNT;
    for (std::size_t k = 0; k < CALL_KEY_COUNT; ++k) {
        x.length[k] = std::char_traits<char>::length(CALL_KEYS[k].key);
        std::uint8_t* rows = x.by_first[static_cast<unsigned char>(CALL_KEYS[k].key[0])];
        std::size_t n = 0;
        while (n < SAME_FIRST && rows[n] != CALL_KEY_COUNT) ++n;
        if (n < SAME_FIRST) rows[n] = static_cast<std::uint8_t>(k);
        x.most_sharing = n + 1 > x.most_sharing ? n + 1 : x.most_sharing;
        x.needed_by[static_cast<std::size_t>(CALL_KEYS[k].needed_by)] |= Rows{1} << k;
    }
    return x;
}();
static_assert(INDEX.most_sharing < SAME_FIRST, "each first character's rows end with the mark");

bool is_key(Text key, std::size_t row) {
    return key.length == INDEX.length[row] && std::memcmp(key.begin, CALL_KEYS[row].key, key.length) == 0;
}

// The row of a line's `key` (not empty), or CALL_KEY_COUNT for a key of a
// later version of the format. The writer puts the keys down in the
// table's order, so the row after the key before, `next`, is tried first.
std::size_t find_key(Text key, std::size_t next) {
    if (next < CALL_KEY_COUNT && is_key(key, next)) return next;
    const std::uint8_t* rows = INDEX.by_first[static_cast<unsigned char>(key.begin[0])];
    for (; *rows != CALL_KEY_COUNT; ++rows)
        if (is_key(key, *rows)) return *rows;
    return CALL_KEY_COUNT;
}

Rows needed_by(Needed_By needed) { return INDEX.needed_by[static_cast<std::size_t>(needed)]; }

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

void format_utc(std::int64_t microseconds, char* out) {
    std::int64_t seconds = microseconds / 1000000;
    std::int64_t micro = microseconds % 1000000;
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
    Line line{out, size, 0, false};
    line.text(HEADER_PREFIX);
    line.text(header_key::VERSION);
    line.number("=%d ", VERSION);
    line.text(header_key::PID);
    line.number("=%lu ", pid);
    line.text(header_key::START);
    line.text("=");
    line.text(start_utc);
    line.text(identity);
    line.text(" ");
    line.text(header_key::REAL);
    line.text("=");
    if (!line.overflow) line.length = append_quoted(out, size, line.length, real_path);
    line.overflow = line.overflow || line.length == 0;
    line.text("\n");
    return line.overflow ? 0 : line.length;
}

std::size_t append_quoted(char* out, std::size_t size, std::size_t length, const char* value) {
    auto put = [&](char c) {
        if (length + 1 >= size) return false;
        out[length++] = c;
        return true;
    };
    bool fits = put('"');
    for (const char* c = value; fits && *c != '\0'; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7f) {
            static const char DIGITS[] = "0123456789abcdef";
            fits = put('\\') && put('x') && put(DIGITS[u >> 4]) && put(DIGITS[u & 0xf]);
        } else {
            fits = (u != '"' && u != '\\') || put('\\');
            fits = fits && put(*c);
        }
    }
    fits = fits && put('"');
    if (!fits) return 0;
    out[length] = '\0';
    return length;
}

namespace {

// One field of a header line from `at` (past the blank before it): its key,
// and its value unquoted into `out` (`size` bytes, truncated; none for 0).
// A quoted value follows the header's rule; an unquoted one ends at a
// blank, but for `real` in logs written before it was quoted, whose value is
// then the rest of the line.
enum class Step { field, end, bad };
Step next_header_field(const char*& at, Text* key, char* out, std::size_t size, const char** why) {
    if (*at == '\0') return Step::end;
    const char* eq = at + std::strcspn(at, "= ");
    if (*eq != '=' || eq == at) {
        *why = header_refusal::NOT_KEY_VALUE;
        return Step::bad;
    }
    *key = Text{at, static_cast<std::size_t>(eq - at)};
    const char* c = eq + 1;
    std::size_t n = 0;
    // The next `count` characters from `c` into `out`, as far as they fit.
    auto put = [&](std::size_t count) {
        const std::size_t room = n + 1 < size ? size - 1 - n : 0;
        const std::size_t kept = count < room ? count : room;
        if (kept > 0) std::memcpy(out + n, c, kept);
        n += kept;
        c += count;
    };
    if (*c != '"' && key->is(header_key::REAL)) {
        put(std::strlen(c));
    } else if (*c == '"') {
        for (++c;;) {
            put(std::strcspn(c, "\"\\"));
            if (*c == '\0') {
                *why = header_refusal::UNCLOSED_QUOTE;
                return Step::bad;
            }
            if (*c == '"') break;
            ++c;
            if (*c == '"' || *c == '\\') {
                put(1);
            } else if (*c == 'x' && hex_value(c[1]) >= 0 && hex_value(c[2]) >= 0) {
                const char byte = static_cast<char>(hex_value(c[1]) << 4 | hex_value(c[2]));
                if (n + 1 < size) out[n++] = byte;
                c += 3;
            } else {
                *why = header_refusal::BAD_ESCAPE;
                return Step::bad;
            }
        }
        ++c;
    } else {
        put(std::strcspn(c, " "));
    }
    if (size > 0) out[n] = '\0';
    if (*c == ' ' && c[1] != '\0' && c[1] != ' ') {
        at = c + 1;
        return Step::field;
    }
    if (*c == '\0') {
        at = c;
        return Step::field;
    }
    *why = header_refusal::NOT_ONE_BLANK;
    return Step::bad;
}

}  // namespace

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

bool header_value(const char* line, const char* key, char* out, std::size_t size, const char** why) {
    *why = "";
    if (!is_header(line)) {
        *why = header_refusal::NOT_A_HEADER;
        return false;
    }
    const char* at = line + sizeof HEADER_PREFIX - 1;
    bool found = false;
    for (;;) {
        Text k{nullptr, 0};
        // Once found, the values after it are walked, not kept.
        const Step step = next_header_field(at, &k, found ? nullptr : out, found ? 0 : size, why);
        if (step == Step::bad) return false;
        if (step == Step::end) return found;
        if (!found && k.is(key)) found = true;
    }
}

std::size_t write_call(char* out, std::size_t size, const char* wall_utc, double since_first,
                       const Call& call, const std::uint8_t* data) {
    Line line{out, size, 0, false};
    // Each value after its key from the table, the first without a blank.
    auto key = [&](Call_Value value) {
        if (line.length > 0) line.text(" ");
        line.text(key_of(value));
        line.text("=");
    };
    key(Call_Value::time);
    line.text(wall_utc);
    key(Call_Value::since_first);
    line.number("%.6f", since_first);
    key(Call_Value::sequence);
    line.number("%llu", static_cast<unsigned long long>(call.sequence));
    key(Call_Value::pid);
    line.number("%lu", call.pid);
    key(Call_Value::function_name);
    line.text(function_name(call.function));
    key(Call_Value::result);
    line.number("%u", static_cast<unsigned>(call.result));
    key(Call_Value::duration);
    line.number("%.6f", call.duration);
    if (call.function == Function::etc_Init) {
        key(Call_Value::address);
        if (call.address_given)
            line.number("%u.%u.%u.%u", call.address[0], call.address[1], call.address[2], call.address[3]);
        else
            line.text(NULL_VALUE);
        key(Call_Value::ports);
        line.number("%d,%d,%d,%d", call.ports[0], call.ports[1], call.ports[2], call.ports[3]);
        key(Call_Value::final_byte);
        line.number("%d", call.final_byte);
    } else {
        key(Call_Value::message_id);
        if (call.message_id_given) {
            line.number("%u", static_cast<unsigned>(call.message_id));
            key(Call_Value::name);
            line.text("\"");
            line.text(catalogue::name(call.message_id));
            line.text("\"");
        } else {
            line.text(NULL_VALUE);
        }
        key(Call_Value::length);
        line.number("%u", static_cast<unsigned>(MESSAGE_DATA_SIZE));
        key(Call_Value::data);
        if (call.data_given) {
            std::size_t used = MESSAGE_DATA_SIZE;
            while (used > 0 && data[used - 1] == 0) --used;
            line.hex(data, used);
        } else {
            line.text(NULL_VALUE);
        }
    }
    line.text("\n");
    return line.overflow ? 0 : line.length;
}

bool is_header(const char* line) {
    return std::strncmp(line, HEADER_PREFIX, sizeof HEADER_PREFIX - 1) == 0;
}

std::size_t write_refusal_note(char* out, std::size_t size, const char* real_path,
                               const char* reason) {
    Line line{out, size, 0, false};
    line.text(NOTE_PREFIX);
    line.text("refused real=");
    if (!line.overflow) line.length = append_quoted(out, size, line.length, real_path);
    line.overflow = line.overflow || line.length == 0;
    line.text(": ");
    line.text(reason);
    line.text("\n");
    return line.overflow ? 0 : line.length;
}

std::size_t write_threads_note(char* out, std::size_t size, unsigned long pid, unsigned long calls) {
    Line line{out, size, 0, false};
    line.text(NOTE_PREFIX);
    line.number("pid=%lu other_threads=%lu: calls from threads other than the program's, passed to "
                "the real library unlogged\n",
                pid, calls);
    return line.overflow ? 0 : line.length;
}

bool is_note(const char* line) { return line[0] == NOTE_PREFIX[0] && !is_header(line); }

bool has_control(const char* line, std::size_t length) {
    // A word of eight bytes at a time: a byte below 0x20 borrows into its
    // top bit when 0x20 is taken from it, and 0x7f is the byte that 0x7f
    // turns to zero. Exact for the question asked (is there one), not for
    // which. Four words a round, the round's inner loop unrolled by the
    // compiler.
    constexpr std::uint64_t ONES = 0x0101010101010101;
    constexpr std::uint64_t TOPS = 0x8080808080808080;
    constexpr std::size_t WORDS = 4;
    constexpr std::size_t ROUND = WORDS * sizeof(std::uint64_t);
    std::size_t i = 0;
    for (; i + ROUND <= length; i += ROUND) {
        std::uint64_t found = 0;
        for (std::size_t j = 0; j < WORDS; ++j) {
            std::uint64_t w;
            std::memcpy(&w, line + i + j * sizeof w, sizeof w);
            const std::uint64_t del = w ^ (0x7f * ONES);
            found |= ((w - 0x20 * ONES) & ~w) | ((del - ONES) & ~del);
        }
        if (found & TOPS) return true;
    }
    bool any = false;
    for (; i < length; ++i) any |= CLASSES.control[static_cast<unsigned char>(line[i])];
    return any;
}

bool parse_header(const char* line, int* version, const char** why) {
    if (is_header(line) && has_control(line, std::strlen(line))) {
        *why = CONTROL_REFUSAL;
        return false;
    }
    char v[16];
    if (!header_value(line, header_key::VERSION, v, sizeof v, why)) {
        if (**why == '\0') *why = header_refusal::NO_VERSION;
        return false;
    }
    std::uint64_t value = 0;
    if (!read_unsigned(Text{v, std::strlen(v)}, MAX_VERSION, &value)) {
        *why = header_refusal::BAD_VERSION;
        return false;
    }
    *version = static_cast<int>(value);
    if (*version != VERSION) {
        *why = header_refusal::OTHER_VERSION;
        return false;
    }
    char pid[16];
    if (!header_value(line, header_key::PID, pid, sizeof pid, why)) {
        if (**why == '\0') *why = header_refusal::NO_PID;
        return false;
    }
    if (!read_unsigned(Text{pid, std::strlen(pid)}, MAX_UINT32, &value)) {
        *why = header_refusal::BAD_PID;
        return false;
    }
    return true;
}

bool parse_call(const char* line, std::size_t length, Call* call, std::uint8_t* data,
                const char** why) {
    *call = Call{};
    if (has_control(line, length)) return fail(why, CONTROL_REFUSAL);
    Parsed parsed{call, Text{nullptr, 0}};
    Rows seen = 0;
    std::size_t next = 0;  // the row after the key before

    std::size_t at = 0;
    while (at < length) {
        // The key ends at its '=', with no blank before it.
        const char* eq = static_cast<const char*>(std::memchr(line + at, '=', length - at));
        if (eq == nullptr || eq == line + at ||
            std::memchr(line + at, ' ', static_cast<std::size_t>(eq - (line + at))) != nullptr)
            return fail(why, call_refusal::NOT_KEY_VALUE);
        const Text key{line + at, static_cast<std::size_t>(eq - (line + at))};
        at = static_cast<std::size_t>(eq - line) + 1;
        Text value{line + at, 0};
        if (at < length && line[at] == '"') {
            const char* close =
                static_cast<const char*>(std::memchr(line + at + 1, '"', length - at - 1));
            if (close == nullptr) return fail(why, call_refusal::UNCLOSED_QUOTE);
            value = Text{line + at + 1, static_cast<std::size_t>(close - (line + at + 1))};
            at = static_cast<std::size_t>(close - line) + 1;
        } else {
            // To the next blank: a data area's 14,104 digits in one search.
            const char* blank = static_cast<const char*>(std::memchr(line + at, ' ', length - at));
            at = blank ? static_cast<std::size_t>(blank - line) : length;
            value.length = static_cast<std::size_t>(line + at - value.begin);
        }
        if (at < length) {
            if (line[at] != ' ' || at + 1 == length) return fail(why, call_refusal::NOT_ONE_BLANK);
            ++at;
        }
        // Keys not in the table belong to later versions of the format:
        // skipped.
        const std::size_t k = find_key(key, next);
        if (k == CALL_KEY_COUNT) continue;
        if (const char* bad = read_value(CALL_KEYS[k], value, &parsed)) return fail(why, bad);
        seen |= Rows{1} << k;
        next = k + 1;
    }

    const Needed_By own = call->function == Function::etc_Init ? Needed_By::init_call : Needed_By::record_call;
    for (const Call_Group& group : CALL_GROUPS) {
        if (group.needed_by != Needed_By::every_call && group.needed_by != own) continue;
        const Rows needed = needed_by(group.needed_by);
        if ((seen & needed) != needed) return fail(why, group.lacking);
    }
    const bool timed = (seen & needed_by(Needed_By::timed_call)) != 0;
    if (call->function == Function::etc_Init) return timed || fail(why, call_refusal::LACKS_TIME);

    const Text hex = parsed.hex;
    if (hex.is(NULL_VALUE)) {
        call->data_given = false;
        std::memset(data, 0, MESSAGE_DATA_SIZE);
        return timed || fail(why, call_refusal::LACKS_TIME);
    }
    if (hex.length % 2 != 0 || hex.length > 2 * MESSAGE_DATA_SIZE)
        return fail(why, call_refusal::NOT_WHOLE_BYTES);
    if (!hex::read(hex.begin, hex.length / 2, data)) return fail(why, call_refusal::NOT_LOWERCASE_HEX);
    std::memset(data + hex.length / 2, 0, MESSAGE_DATA_SIZE - hex.length / 2);
    call->data_given = true;
    return timed || fail(why, call_refusal::LACKS_TIME);
}

}  // namespace trace_format
