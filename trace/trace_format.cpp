/*
 * Writes traced calls as lines of key=value fields and reads such lines back. The writers append
 * piece by piece to a bounded buffer and return the line's length, or 0 when it did not fit, so
 * that a cut line is never passed on as whole. The readers cut the line into slices that point
 * into it, check each field's range and name the reason for a refusal. The two sides must change
 * together: field names, number ranges and the trimming of data have to agree. The newline that
 * ends a written line is not part of what parse_call takes.
 */
#include "trace_format.h"

#include <cstdio>
#include <cstring>

#include "catalogue.h"
#include "decimal.h"
#include "hex.h"

namespace trace_format {
namespace {

// The one table for both directions: a function without a row is written as "?", which parse_call
// refuses as a bad fn.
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
    // Never cleared, so a later, shorter piece that still fits does not make the line valid again.
    bool overflow;

    void text(const char* s) {
        const std::size_t n = std::strlen(s);
        // One byte is kept for the terminator: with size 10 and length 6, three more characters
        // fit and four do not.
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
        // snprintf returns the length it wanted, so a result that fills the room or exceeds it was
        // cut. `length` then stays where it was.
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

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civil_from_days(std::int64_t days, int* year, int* month, int* day) {
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its year. Traced for
    // 1970-01-01: days 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, which gives day 1,
    // month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    // An era is 400 years, 146097 days. Division truncates toward zero, so negative days are
    // shifted first to round down: -1 falls into era -1, not 0.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Takes the leap days out before dividing by 365, which keeps the year within 0 to 399: the
    // era's last day, 146096, gives 145999 / 365 = 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Five of them in a row from March make 153 days, so this
    // fraction finds the month without a table.
    const std::int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

// --- reading -------------------------------------------------------------

// A value of the line, not terminated: [begin, begin + length).
struct Text {
    // Borrowed from the line being read, and good only as long as that line is.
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

// `t` is a copy, so stepping over the sign leaves the caller's slice alone.
bool read_int(Text t, int* value) {
    bool negative = false;
    if (t.length > 0 && t.begin[0] == '-') {
        negative = true;
        ++t.begin;
        --t.length;
    }
    std::uint64_t v = 0;
    // The negative side reaches one further: 2147483648 is taken only after a minus. It does not
    // fit an int, hence the negation in 64 bits.
    if (!read_unsigned(t, negative ? 2147483648u : 2147483647u, &v)) return false;
    *value = negative ? static_cast<int>(-static_cast<std::int64_t>(v)) : static_cast<int>(v);
    return true;
}

// Seconds as written: digits, a point, digits.
bool read_seconds(Text t, double* value) {
    const char* point = static_cast<const char*>(std::memchr(t.begin, '.', t.length));
    if (point == nullptr) return false;
    const Text whole{t.begin, static_cast<std::size_t>(point - t.begin)};
    // The length left after the whole part and the point.
    const Text fraction{point + 1, t.length - whole.length - 1};
    std::uint64_t w = 0, f = 0;
    if (!read_unsigned(whole, 1000000000u, &w) || fraction.length > 9 ||
        !read_unsigned(fraction, 999999999u, &f))
        return false;
    // The scale comes from the number of digits, not from their value, so that leading zeros
    // count: "2.05" is 2 + 5 / 100.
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
        // A separator must follow each part but the last, and none may follow the last. For four
        // parts, "1.2.3" fails at the third, which meets the end, and "1.2.3.4.5" at the fourth,
        // which meets a point.
        if ((i + 1 < count) != (end < t.length)) return false;
        if (!read_unsigned(Text{t.begin + at, end - at}, max, &parts[i])) return false;
        at = end + 1;
    }
    return true;
}

// Keeps the pointer and not a copy, so `reason` must be a string literal or live as long.
bool fail(const char** why, const char* reason) {
    *why = reason;
    return false;
}

// Lowercase only; -1 for any other character, capitals included.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

const char* function_name(Function function) {
    for (const Function_Row& row : functions)
        if (row.function == function) return row.name;
    return "?";
}

// `out` must hold UTC_TEXT_SIZE bytes.
void format_utc(std::int64_t microseconds, char* out) {
    std::int64_t seconds = microseconds / 1000000;
    std::int64_t micro = microseconds % 1000000;
    // Division truncates toward zero, so a time before 1970 borrows a second here and a day below:
    // -1 becomes second -1 with 999999 microseconds, then day -1 with 86399 seconds, and prints as
    // 1969-12-31T23:59:59.999999Z.
    if (micro < 0) {
        micro += 1000000;
        --seconds;
    }
    std::int64_t days = seconds / 86400;
    std::int64_t in_day = seconds % 86400;
    if (in_day < 0) {
        in_day += 86400;
        --days;
    }
    int year = 0, month = 0, day = 0;
    civil_from_days(days, &year, &month, &day);
    // Years outside 0..9999 do not occur on a running system; clamped so
    // that the text keeps its width.
    year = year < 0 ? 0 : year > 9999 ? 9999 : year;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", year, month, day,
                  static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                  static_cast<int>(in_day % 60), static_cast<int>(micro));
    // A fixed count is copied, which works because padding and the clamped year make the text 27
    // characters at all times.
    std::memcpy(out, text, UTC_TEXT_SIZE - 1);
    out[UTC_TEXT_SIZE - 1] = '\0';
}

std::size_t write_header(char* out, std::size_t size, unsigned long pid, const char* start_utc,
                         const char* identity, const char* real_path) {
    Line line{out, size, 0, false};
    line.text(HEADER_PREFIX);
    line.number("version=%d pid=%lu start=", VERSION, pid);
    line.text(start_utc);
    // No blank is put before it, so `identity` has to bring its own.
    line.text(identity);
    // Last, since a path may hold blanks: the rest of the line.
    line.text(" real=");
    line.text(real_path);
    line.text("\n");
    return line.overflow ? 0 : line.length;
}

// `data` is read only for a record call with `data_given` set, and then for its full
// MESSAGE_DATA_SIZE bytes.
std::size_t write_call(char* out, std::size_t size, const char* wall_utc, double since_first,
                       const Call& call, const std::uint8_t* data) {
    Line line{out, size, 0, false};
    line.text("time=");
    line.text(wall_utc);
    line.number(" t=%.6f seq=%llu pid=%lu fn=", since_first,
                static_cast<unsigned long long>(call.sequence), call.pid);
    line.text(function_name(call.function));
    line.number(" result=%u dur=%.6f", static_cast<unsigned>(call.result), call.duration);
    if (call.function == Function::etc_Init) {
        if (call.address_given)
            line.number(" address=%u.%u.%u.%u", call.address[0], call.address[1], call.address[2],
                        call.address[3]);
        else
            line.text(" address=null");
        line.number(" ports=%d,%d,%d,%d final=%d", call.ports[0], call.ports[1], call.ports[2],
                    call.ports[3], call.final_byte);
    } else {
        if (call.message_id_given) {
            // Quoted because a name may hold blanks. It is there for people: parse_call skips it
            // and goes by the id.
            line.number(" id=%u name=\"", static_cast<unsigned>(call.message_id));
            line.text(catalogue::name(call.message_id));
            line.text("\"");
        } else {
            line.text(" id=null");
        }
        line.number(" len=%u data=", static_cast<unsigned>(MESSAGE_DATA_SIZE));
        if (call.data_given) {
            // Zero bytes at the end are left out, while len still states the whole area: 01 00 02
            // followed by zeros is written as 010002. An area of zeros gives an empty value, which
            // differs from null, and parse_call fills the zeros in again.
            std::size_t used = MESSAGE_DATA_SIZE;
            while (used > 0 && data[used - 1] == 0) --used;
            line.hex(data, used);
        } else {
            line.text("null");
        }
    }
    line.text("\n");
    return line.overflow ? 0 : line.length;
}

bool is_header(const char* line) {
    return std::strncmp(line, HEADER_PREFIX, sizeof HEADER_PREFIX - 1) == 0;
}

// Looks for the pid alone, so it also works on a header or on a line that parse_call would refuse.
bool line_pid(const char* line, std::size_t length, unsigned long* pid) {
    static constexpr char KEY[] = "pid=";
    constexpr std::size_t KEY_LENGTH = sizeof KEY - 1;
    for (std::size_t at = 0; at + KEY_LENGTH <= length; ++at) {
        // A key counts only at the start of the line or after a blank, so "xpid=5" is passed over.
        // The first match decides, even when its number is bad.
        if ((at > 0 && line[at - 1] != ' ') || std::memcmp(line + at, KEY, KEY_LENGTH) != 0) continue;
        std::size_t end = at + KEY_LENGTH;
        while (end < length && line[end] != ' ') ++end;
        std::uint64_t value = 0;
        if (!read_unsigned(Text{line + at + KEY_LENGTH, end - at - KEY_LENGTH}, 0xFFFFFFFFu, &value))
            return false;
        *pid = static_cast<unsigned long>(value);
        return true;
    }
    return false;
}

bool parse_header(const char* line, int* version, const char** why) {
    if (!is_header(line)) {
        *why = "not a run header";
        return false;
    }
    // The search wants a blank before the key, and write_header puts version= straight after
    // HEADER_PREFIX, so the prefix must end with one.
    const char* v = std::strstr(line, " version=");
    if (v == nullptr) {
        *why = "run header without a version";
        return false;
    }
    v += std::strlen(" version=");
    std::size_t n = 0;
    while (v[n] >= '0' && v[n] <= '9') ++n;
    std::uint64_t value = 0;
    // The digits must end at a blank or at the end of the line; "1x" is refused.
    if (!read_unsigned(Text{v, n}, 1000000, &value) || (v[n] != ' ' && v[n] != '\0')) {
        *why = "run header with a bad version";
        return false;
    }
    *version = static_cast<int>(value);
    // `version` is already set here, so the caller can name the version it met.
    if (*version != VERSION) {
        *why = "run header of another format version";
        return false;
    }
    return true;
}

// `line` need not be terminated. After a refusal `call`, and for a record `data` too, may be
// partly filled; for etc_Init `data` is left untouched.
bool parse_call(const char* line, std::size_t length, Call* call, std::uint8_t* data,
                const char** why) {
    *call = Call{};
    // Fields may come in any order, so each one needed leaves a mark, checked after the loop. A
    // missing pid is no error.
    bool have_seq = false, have_fn = false, have_result = false, have_dur = false;
    bool have_address = false, have_ports = false, have_final = false;
    bool have_id = false, have_len = false, have_data = false;
    // Kept for after the loop, since fn may come later in the line and decides whether data
    // matters.
    Text hex{nullptr, 0};

    std::size_t at = 0;
    while (at < length) {
        const std::size_t key_start = at;
        while (at < length && line[at] != '=' && line[at] != ' ') ++at;
        if (at >= length || line[at] != '=' || at == key_start) {
            *why = "a field that is not key=value";
            return false;
        }
        const Text key{line + key_start, at - key_start};
        ++at;
        Text value{line + at, 0};
        if (at < length && line[at] == '"') {
            const char* close =
                static_cast<const char*>(std::memchr(line + at + 1, '"', length - at - 1));
            if (close == nullptr) {
                *why = "a quoted value without its closing quote";
                return false;
            }
            // The slice leaves the quotes out; blanks and equals signs inside belong to the value.
            value = Text{line + at + 1, static_cast<std::size_t>(close - (line + at + 1))};
            at = static_cast<std::size_t>(close - line) + 1;
        } else {
            while (at < length && line[at] != ' ') ++at;
            value.length = static_cast<std::size_t>(line + at - value.begin);
        }
        if (at < length) {
            // One blank between fields and none at the end: "a=1 " is refused here, and with two
            // blanks the second one fails as an empty key in the next round.
            if (line[at] != ' ' || at + 1 == length) {
                *why = "fields not separated by one blank";
                return false;
            }
            ++at;
        }

        std::uint64_t n = 0;
        if (key.is("seq")) {
            if (!read_unsigned(value, UINT64_MAX, &n) || n == 0) return fail(why, "bad seq");
            call->sequence = n;
            have_seq = true;
        } else if (key.is("pid")) {
            if (!read_unsigned(value, 0xFFFFFFFFu, &n)) return fail(why, "bad pid");
            call->pid = static_cast<unsigned long>(n);
        } else if (key.is("fn")) {
            // Cleared first, so that a repeated fn with an unknown name does not pass on the
            // strength of the earlier one.
            have_fn = false;
            for (const Function_Row& row : functions)
                if (value.is(row.name)) {
                    call->function = row.function;
                    have_fn = true;
                }
            if (!have_fn) return fail(why, "bad fn");
        } else if (key.is("result")) {
            if (!read_unsigned(value, 255, &n)) return fail(why, "bad result");
            call->result = static_cast<std::uint8_t>(n);
            have_result = true;
        } else if (key.is("dur")) {
            if (!read_seconds(value, &call->duration)) return fail(why, "bad dur");
            have_dur = true;
        } else if (key.is("address")) {
            std::uint64_t parts[4] = {};
            if (value.is("null")) {
                call->address_given = false;
            } else if (read_list(value, '.', 4, 255, parts)) {
                call->address_given = true;
                for (int i = 0; i < 4; ++i) call->address[i] = static_cast<std::uint8_t>(parts[i]);
            } else {
                return fail(why, "bad address");
            }
            have_address = true;
        } else if (key.is("ports")) {
            // Each as the program passed it, an int that may be out of range.
            std::size_t start = 0, count = 0;
            // Runs one past the last character, so that the end closes a port as a comma does. A
            // fifth port is counted but not stored, which refuses "1,2,3,4,5" without writing past
            // the array.
            for (std::size_t i = 0; i <= value.length && count < 5; ++i) {
                if (i == value.length || value.begin[i] == ',') {
                    if (count < 4 && !read_int(Text{value.begin + start, i - start},
                                               &call->ports[count]))
                        return fail(why, "bad ports");
                    ++count;
                    start = i + 1;
                }
            }
            if (count != 4) return fail(why, "bad ports");
            have_ports = true;
        } else if (key.is("final")) {
            if (!read_int(value, &call->final_byte)) return fail(why, "bad final");
            have_final = true;
        } else if (key.is("id")) {
            if (value.is("null")) {
                call->message_id_given = false;
            } else if (read_unsigned(value, 0xFFFF, &n)) {
                call->message_id_given = true;
                call->message_id = static_cast<std::uint16_t>(n);
            } else {
                return fail(why, "bad id");
            }
            have_id = true;
        } else if (key.is("len")) {
            if (!read_unsigned(value, 0xFFFFFFFFu, &n)) return fail(why, "bad len");
            // The length must match this build's data area, or the bytes would be laid over a
            // record of another size.
            if (n != MESSAGE_DATA_SIZE) return fail(why, "len is not this record's data area");
            have_len = true;
        } else if (key.is("data")) {
            hex = value;
            have_data = true;
        }
        // Other keys belong to later versions of the format: skipped.
    }

    if (!have_seq || !have_fn || !have_result || !have_dur)
        return fail(why, "a call line lacks seq, fn, result or dur");
    if (call->function == Function::etc_Init) {
        if (!have_address || !have_ports || !have_final)
            return fail(why, "an etc_Init line lacks address, ports or final");
        return true;
    }
    if (!have_id || !have_len || !have_data)
        return fail(why, "a record line lacks id, len or data");
    if (hex.is("null")) {
        call->data_given = false;
        std::memset(data, 0, MESSAGE_DATA_SIZE);
        return true;
    }
    // Shorter is fine, since write_call trims; half a byte or more than the area is not.
    if (hex.length % 2 != 0 || hex.length > 2 * MESSAGE_DATA_SIZE)
        return fail(why, "data is not whole bytes of the data area");
    for (std::size_t i = 0; i < hex.length / 2; ++i) {
        const int high = hex_value(hex.begin[2 * i]);
        const int low = hex_value(hex.begin[2 * i + 1]);
        if (high < 0 || low < 0) return fail(why, "data is not lowercase hex");
        data[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    // Puts back the zeros that write_call left out: "010002" fills three bytes and clears the
    // rest.
    std::memset(data + hex.length / 2, 0, MESSAGE_DATA_SIZE - hex.length / 2);
    call->data_given = true;
    return true;
}

}  // namespace trace_format
