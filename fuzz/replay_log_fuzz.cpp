// Any log from a site and any list of offsets to leave out, through the trace
// format's one parser and the replay's ignore list, as the replaying library
// takes them.
// Input: the WUKETC_REPLAY_IGNORE entry up to the first LF, then one line of
// a log, as the replay's reader hands it over: without its LF (and a CR
// before it), zero-terminated, at most the format's longest line. A line
// ending in LF is a run header, a note or a call; one that the input ends
// in the middle of, cut short, is only looked at for a header. The parser
// keeps nothing from line to line, so one line an input is all it takes. Each line and the
// data area are heap blocks of exactly their size, so that AddressSanitizer
// reports a read or write past either at the line that makes it. The list's
// complaints go to standard error, which the fuzzer's -close_fd_mask=2 mutes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "controller_link.h"
#include "ignore_list.h"
#include "trace_format.h"

namespace {

// "WUKETC_REPLAY_IGNORE=" and the entry, in the process environment for the
// whole run: each input rewrites the value in place.
constexpr std::size_t ENTRY_SIZE = 4096;
char entry[ENTRY_SIZE];
std::size_t value_at = 0;

std::uint8_t* const area = new std::uint8_t[MESSAGE_DATA_SIZE];

// The offsets each call's message is asked about: both ends of the area and
// one that the line picks.
void ask_ignore_list(std::uint16_t message_id, std::size_t pick) {
    ignore_list::ignored(message_id, 0);
    ignore_list::ignored(message_id, pick % MESSAGE_DATA_SIZE);
    ignore_list::ignored(message_id, MESSAGE_DATA_SIZE - 1);
}

void parse_line(const char* text, std::size_t length) {
    const char* why = nullptr;
    if (trace_format::is_header({text, length})) {
        unsigned long pid = 0;
        trace_format::parse_header({text, length}, &pid, &why);
        return;
    }
    if (trace_format::is_note({text, length})) return;
    trace_format::Call call;
    if (trace_format::parse_call({text, length}, &call, area, &why) && call.message_id_given)
        ask_ignore_list(call.message_id, length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The list's complaints, one for most inputs, are buffered: a write
    // call each would cost the fuzzer a quarter of its pace.
    static char complaints[1 << 16];
    std::setvbuf(stderr, complaints, _IOFBF, sizeof complaints);
    const std::size_t name = std::strlen(ignore_list::ENTRY);
    std::memcpy(entry, ignore_list::ENTRY, name);
    entry[name] = '=';
    value_at = name + 1;
    return putenv(entry);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const char* at = reinterpret_cast<const char*>(bytes);
    const char* end = at + size;
    const char* line_end = static_cast<const char*>(std::memchr(at, '\n', size));
    if (line_end == nullptr) line_end = end;
    std::size_t value = static_cast<std::size_t>(line_end - at);
    if (value > ENTRY_SIZE - value_at - 1) value = ENTRY_SIZE - value_at - 1;
    std::memcpy(entry + value_at, at, value);
    entry[value_at + value] = '\0';
    ignore_list::load();

    if (line_end == end) return 0;
    at = line_end + 1;
    line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const bool whole = line_end != nullptr;
    if (!whole) line_end = end;
    std::size_t length = static_cast<std::size_t>(line_end - at);
    if (whole && length > 0 && at[length - 1] == '\r') --length;
    if (length > trace_format::MAX_LINE) return 0;  // the reader refuses it unread
    const std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), at, length);
    text[length] = '\0';
    if (whole)
        parse_line(text.get(), length);
    else
        trace_format::is_header({text.get(), length});
    return 0;
}
