// The trace log's text format: written by the tracing library, read back by
// the replaying library and the tests. One parser for the format lives here
// beside its writer.
//
// A log is a sequence of runs. Each run starts with a header line, then one
// line per call, written as the call returns:
//
//   # wuketc_trace version=1 pid=4711 start=2026-12-22T09:45:51.123456Z real="/opt/wuk/libwuketc_gen_real.so"
//   time=2026-12-22T09:45:51.123456Z t=0.000000 seq=1 pid=4711 fn=etc_Init result=0 dur=0.000812 address=127.0.0.1 ports=4993,4994,4997,4998 final=0
//   time=2026-12-22T09:45:51.124301Z t=0.000845 seq=2 pid=4711 fn=etc_Write result=0 dur=0.000031 id=2772 name="version" len=7052 data=
//   time=2026-12-22T09:45:51.224420Z t=0.100964 seq=3 pid=4711 fn=etc_Read result=0 dur=0.000054 id=2772 name="version" len=7052 data=574b30343231313730313037
//
// The header's values are one rule's: a number or a word as it is, any text
// (the program's path, the system's name) in double quotes with `"` and `\`
// escaped by a backslash and each control character written as \xHH, so
// that every value stays on its line and ends at its closing quote. The
// last, `real`, is always quoted (as in a refusal note). A number is
// written without a leading zero, and each of the format's keys at most
// once in a line: a reader refuses a line that is otherwise, as it refuses
// any value not of its key's form, whatever its length, never reading it
// short.
//
// A log is written by one run at a time. Each call line carries its process's
// id, as the header does: lines of two processes in one run (two programs
// traced into one log at once, which a unit's four ports do not allow) are
// refused, with TWO_PROCESSES_REFUSAL. Call lines are `key=value` fields
// separated by one blank; a value holds no blank, except a double-quoted one
// (the message name, a label only). A reader ignores keys it does not know.
// A log saved again by an editor may begin with a UTF-8 byte order mark:
// its readers skip it.
// `data` is the whole data area in lowercase hex, trimmed of trailing zero
// bytes; `len` is the area's full length, so the bytes left out are the zeros
// up to it. Other lines starting with "# " are notes (a refused real
// library, for one); a line starting with '#' otherwise is neither.
#ifndef WUK_TRACE_FORMAT_H
#define WUK_TRACE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "controller_link.h"
#include "line.h"

namespace trace_format {

constexpr int VERSION = 1;
constexpr std::uint64_t MAX_VERSION = 1000000;  // the largest a reader reads as a number
constexpr char HEADER_PREFIX[] = "# wuketc_trace ";
constexpr char NOTE_PREFIX[] = "# ";
constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";  // UTF-8's, before a log's first line

// A line that its run never finished (killed, or its disk full) ends with
// this character, put there by the next run to write the log before its
// own header: no whole line holds a control character. Its readers refuse
// it with CUT_REFUSAL, the log's last line too when the mark is there
// without its line end.
constexpr char CUT_MARK = '\x18';  // ASCII CAN, cancel
constexpr char CUT_REFUSAL[] = "a line cut short, ended by the next run";

// True when the line (without its line end) is one so cut.
inline bool is_cut(std::string_view line) { return !line.empty() && line.back() == CUT_MARK; }

// The longest call line: the fixed fields, a message name, and two hex
// digits per data byte. Longer lines are not of this format.
constexpr std::size_t MAX_FIXED_FIELDS = 512;
constexpr std::size_t MAX_LINE = MAX_FIXED_FIELDS + 2 * MESSAGE_DATA_SIZE;

// "2026-12-22T09:45:51.123456Z" and its terminating zero.
constexpr std::size_t UTC_TEXT_SIZE = 28;

// The largest values a reader takes: a call number exact in a double (the
// plugin's Lua numbers), and seconds (`t`, `dur`) of some 31 years.
constexpr std::uint64_t MAX_SEQ = (std::uint64_t{1} << 53) - 1;
constexpr std::uint64_t MAX_WHOLE_SECONDS = 1000000000;

// Why a line is not of the format, whatever line it is, as every reader
// says it: too long, or holding a control character (a line end other
// than LF or CR LF among them).
constexpr char TOO_LONG_REFUSAL[] = "line longer than any of the trace format";
constexpr char CONTROL_REFUSAL[] = "a control character in the line";

// Why a run is refused whose lines name another process than its header:
// followed by ": pid=A and pid=B", the header's and the line's.
constexpr char TWO_PROCESSES_REFUSAL[] = "lines of two processes in one run";

// True when the line (without its line end) holds a control character.
bool has_control(std::string_view line);

enum class Function { etc_Init, etc_Write, etc_Read };

const char* function_name(Function function);

// One call line's fields (the data bytes travel apart).
struct Call {
    std::uint64_t sequence = 0;       // 1 for a run's first call
    unsigned long pid = 0;            // the process that made it
    Function function = Function::etc_Init;
    std::uint8_t result = 0;
    std::int64_t wall_us = 0;         // `time`: microseconds since 1970-01-01 00:00 UTC
    double since_first = 0;           // `t`: seconds since the run's first call
    double duration = 0;              // seconds
    // etc_Init
    bool address_given = false;       // false: a null address pointer
    std::uint8_t address[4] = {};
    int ports[4] = {};
    int final_byte = 0;
    // etc_Write and etc_Read
    bool message_id_given = false;    // false: a null message ID pointer
    std::uint16_t message_id = 0;
    bool data_given = false;          // false: a null data pointer
};

// Writes `microseconds` since 1970-01-01 00:00 UTC as UTC text into `out`
// (UTC_TEXT_SIZE bytes).
void format_utc(std::int64_t microseconds, char* out);

// The header line of a run, with its newline, into `out`; its length, or 0
// when it does not fit.
// `identity` is more fields, each after one blank (identity.h), or "".
std::size_t write_header(char* out, std::size_t size, unsigned long pid, const char* start_utc,
                         const char* identity, const char* real_path);

// One call line, with its newline, into `out`; `data` is the
// MESSAGE_DATA_SIZE-byte data area (unused for etc_Init). Its length, or 0
// when it does not fit (never with MAX_LINE + 1 bytes).
std::size_t write_call(char* out, std::size_t size, const char* wall_utc, double since_first,
                       const Call& call, const std::uint8_t* data);

// The header's keys, in the order written, and what its readers show.
namespace header_key {
constexpr char VERSION[] = "version";
constexpr char PID[] = "pid";
constexpr char START[] = "start";
constexpr char TRACER_VERSION[] = "tracer_version";
constexpr char REAL_SIZE[] = "real_size";
constexpr char REAL_MTIME[] = "real_mtime";
constexpr char REAL_SHA256[] = "real_sha256";
constexpr char REAL_VERSION[] = "real_version";
constexpr char PROGRAM[] = "program";
constexpr char PROGRAM_VERSION[] = "program_version";
constexpr char OS[] = "os";
constexpr char REAL[] = "real";  // last, quoted
}  // namespace header_key

enum class Header_Value { small_number, number, text };
struct Header_Field {
    const char* key;
    const char* label;
    Header_Value value;  // small_number: below 2^32
};
extern const Header_Field HEADER_FIELDS[];
extern const std::size_t HEADER_FIELD_COUNT;

// Why a header is not of the format, as every reader says it.
namespace header_refusal {
constexpr char NOT_A_HEADER[] = "not a run header";
constexpr char NOT_KEY_VALUE[] = "run header with a field that is not key=value";
constexpr char UNCLOSED_QUOTE[] = "run header with a quoted value without its closing quote";
constexpr char BAD_ESCAPE[] = "run header with a bad escape in a quoted value";
constexpr char NOT_ONE_BLANK[] = "run header with fields not separated by one blank";
constexpr char NO_VERSION[] = "run header without a version";
constexpr char BAD_VERSION[] = "run header with a bad version";
constexpr char OTHER_VERSION[] = "run header of another format version";
constexpr char NO_PID[] = "run header without a pid";
constexpr char BAD_PID[] = "run header with a bad pid";
constexpr char UNQUOTED_REAL[] = "run header with real not quoted";
constexpr char KEY_TWICE[] = "run header with a key given twice";
// A value longer than the room its reader gave it (header_value()).
constexpr char TOO_LONG_VALUE[] = "run header with a value longer than its reader takes";
}  // namespace header_refusal

// `value` quoted by the header's rule, appended to `line`.
void append_quoted(Line& line, const char* value);

// The value of `key` in a header line, unquoted, into `out` (`size` bytes,
// zero-terminated). False when the line has no such key (`why` is then
// ""), when the line is not of the header's form, or when the value does
// not fit whole (`why` says which).
bool header_value(std::string_view line, std::string_view key, char* out, std::size_t size,
                  const char** why);

// True when `line` starts a run.
bool is_header(std::string_view line);

// The note that the real library was refused, with its newline, into `out`;
// its length, or 0 when it does not fit.
std::size_t write_refusal_note(char* out, std::size_t size, const char* real_path,
                               const char* reason);

// The note, at a run's end, of the calls that other threads than the
// program's made (the real library's own threads), passed on unlogged:
// with its newline, into `out`; its length, or 0 when it does not fit.
std::size_t write_threads_note(char* out, std::size_t size, unsigned long pid, unsigned long calls);

// True when `line` is a note: for people, no call of the run.
bool is_note(std::string_view line);

// Reads a header line (without its line end) and the process it names into
// `pid`; false and a reason when it is not one of this format's version,
// names no process, or any of its fields is not of the header's form.
bool parse_header(std::string_view line, unsigned long* pid, const char** why);

// A call line's keys, in the order the tracing library writes them: what
// each value is, which calls need it, its largest value (a number's; for
// ports and final the largest int), and why a reader refuses it. The parser
// here and the Wireshark plugin's reader both read lines by this table.
enum class Call_Value {
    time,           // the wall clock, UTC text
    since_first,    // seconds since the run's first call
    sequence,       // the call's number, from 1
    pid,            // the process that made the call
    function_name,  // one of the three functions
    result,
    duration,       // seconds the call took
    address,        // four numbers with dots, or NULL_VALUE
    ports,          // four ints with commas
    final_byte,     // an int
    message_id,     // or NULL_VALUE
    name,           // the message's name, quoted: a label for people, not read
    length,         // the data area's length: MESSAGE_DATA_SIZE
    data,           // lowercase hex, or NULL_VALUE
};
enum class Needed_By { optional, every_call, init_call, record_call, timed_call };
struct Call_Key {
    const char* key;
    Call_Value value;
    Needed_By needed_by;
    std::uint64_t max;
    const char* refusal;  // a bad value; "" for a value never refused
};
extern const Call_Key CALL_KEYS[];
extern const std::size_t CALL_KEY_COUNT;

// What a line lacking a key that some calls need is told, in the order
// checked: every call's, then etc_Init's or a record's.
struct Call_Group {
    Needed_By needed_by;
    const char* lacking;
};
extern const Call_Group CALL_GROUPS[];
extern const std::size_t CALL_GROUP_COUNT;

// A null pointer's value, as the program passed it.
constexpr char NULL_VALUE[] = "null";
// The most decimals of seconds (`t`, `dur`).
constexpr std::size_t MAX_FRACTION_DIGITS = 9;

// Why a call line is not of the format, as every reader says it, beside
// the table's own.
namespace call_refusal {
constexpr char NOT_KEY_VALUE[] = "a field that is not key=value";
constexpr char UNCLOSED_QUOTE[] = "a quoted value without its closing quote";
constexpr char NOT_ONE_BLANK[] = "fields not separated by one blank";
constexpr char OTHER_LENGTH[] = "len is not this record's data area";
constexpr char NOT_WHOLE_BYTES[] = "data is not whole bytes of the data area";
constexpr char NOT_LOWERCASE_HEX[] = "data is not lowercase hex";
constexpr char KEY_TWICE[] = "a key given twice";
constexpr char NEITHER_NOTE_NOR_CALL[] = "a line starting with # but not \"# \"";
// Checked last, as a reader that cannot place a line without it does.
constexpr char LACKS_TIME[] = "a call line lacks time";
}  // namespace call_refusal

// Reads one call line (without its newline) into `call`, and its data area
// into `data` (MESSAGE_DATA_SIZE bytes, zero beyond the trimmed hex). On
// failure returns false with a short reason in `why`; `call` and `data` may
// then hold parts of the line and must not be used.
bool parse_call(std::string_view line, Call* call, std::uint8_t* data, const char** why);

}  // namespace trace_format

#endif
