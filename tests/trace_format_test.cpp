// The trace log's format: what the writer puts down the parser reads back
// byte for byte, and the parser refuses every line that is not of the
// format, naming why.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "line.h"
#include "trace_format.h"

namespace {

using trace_format::Call;
using trace_format::Function;

// A written line without its line end, as its readers take it.
std::string_view without_end(const std::string& line) { return std::string_view(line).substr(0, line.size() - 1); }

// Writes one call with a fixed wall-clock text and a fixed time of 1.5, so that a line depends on
// the call and its data alone. The buffer is static and used again by each call; the returned
// string is a copy, so earlier lines stay valid.
std::string written(const Call& call, const std::uint8_t* data) {
    static char line[trace_format::MAX_LINE + 1];
    const std::size_t n =
        trace_format::write_call(line, sizeof line, "2026-12-22T09:45:51.123456Z", 1.5, call, data);
    EXPECT_GT(n, 0u);
    return std::string(line, n);
}

// A call with both pointers given, shared by the tests of record lines. The pid is the largest
// that 32 bits hold, and the result 0xc8 is above 127, so a reader that took either as a smaller
// or signed number would give back another value. Tests of null pointers clear the two given flags
// afterwards.
Call record_call(Function function, std::uint16_t id) {
    Call call;
    call.sequence = 7;
    call.pid = 4294967295u;
    call.function = function;
    call.result = 0xc8;
    call.duration = 0.000123;
    call.message_id_given = true;
    call.message_id = id;
    call.data_given = true;
    return call;
}

TEST(Trace_Format, ARecordLineReadsBackLosslessly) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(42);
    struct Area {
        const char* name;
        std::size_t set;  // bytes from D0 that may be nonzero
    };
    // The four areas cover both ends and the middle of trimming: nothing set, one byte, 4000 bytes
    // with zeros after them, and no zeros to trim.
    for (const Area area : {Area{"empty", 0}, Area{"one byte", 1}, Area{"trailing zeros", 4000},
                            Area{"whole area", MESSAGE_DATA_SIZE}}) {
        std::vector<std::uint8_t> data(MESSAGE_DATA_SIZE, 0);
        for (std::size_t i = 0; i < area.set; ++i) data[i] = static_cast<std::uint8_t>(random());
        // A random last byte could be 0 and would then be trimmed with the zeros after it, which
        // would spoil the count of digits checked below.
        if (area.set > 0) data[area.set - 1] = 0xff;  // the last byte set is nonzero
        const std::string line = written(record_call(Function::etc_Read, 2457), data.data());
        ASSERT_EQ(line.back(), '\n');
        // Trimmed: two hex digits per byte up to the last nonzero one.
        const std::size_t hex = line.size() - 1 - (line.find(" data=") + 6);
        // The digits run from behind " data=", six characters, to the line end, which is not
        // counted. One byte set leaves 2 digits, 4000 leave 8000, and an empty area leaves none.
        EXPECT_EQ(hex, 2 * area.set) << area.name;

        Call back;
        // Filled with a nonzero byte, so that the comparison with `data` also proves that the
        // parser writes zeros over the part of the area that the trimmed text leaves out.
        std::vector<std::uint8_t> read(MESSAGE_DATA_SIZE, 0xee);
        const char* why = nullptr;
        ASSERT_TRUE(trace_format::parse_call(without_end(line), &back, read.data(), &why))
            << area.name << ": " << why;
        EXPECT_EQ(read, data) << area.name;
        EXPECT_EQ(back.sequence, 7u);
        EXPECT_EQ(back.pid, 4294967295u);
        EXPECT_EQ(back.function, Function::etc_Read);
        EXPECT_EQ(back.result, 0xc8);
        EXPECT_EQ(back.message_id, 2457);
        // The duration passes through decimal text, so it is compared within a nanosecond rather
        // than exactly.
        EXPECT_NEAR(back.duration, 0.000123, 1e-9);
    }
}

// An init call has no record: no data is passed to the writer, and the line carries address, ports
// and final byte instead of id, len and data.
TEST(Trace_Format, AnInitLineCarriesItsArguments) {
    Call call;
    call.sequence = 1;
    call.function = Function::etc_Init;
    call.result = 8;
    call.address_given = true;
    const std::uint8_t address[4] = {10, 0, 200, 255};
    std::memcpy(call.address, address, 4);
    // Ports are signed ints and are logged as they were passed, even when they are no valid port:
    // the -1 has to survive the round trip next to the largest port and 0.
    const int ports[4] = {4993, 65535, -1, 0};
    std::memcpy(call.ports, ports, sizeof ports);
    call.final_byte = 255;
    const std::string line = written(call, nullptr);
    EXPECT_NE(line.find(" fn=etc_Init result=8 "), std::string::npos) << line;
    // The line end is part of the text looked for, so nothing may follow the final byte.
    EXPECT_NE(line.find(" address=10.0.200.255 ports=4993,65535,-1,0 final=255\n"),
              std::string::npos)
        << line;
    Call back;
    // The parser takes a data area for any call, though an init line has no bytes to put into it.
    std::uint8_t data[MESSAGE_DATA_SIZE];
    const char* why = nullptr;
    ASSERT_TRUE(trace_format::parse_call(without_end(line), &back, data, &why)) << why;
    EXPECT_EQ(std::memcmp(back.address, address, 4), 0);
    EXPECT_EQ(std::memcmp(back.ports, ports, sizeof ports), 0);
    EXPECT_EQ(back.final_byte, 255);
}

// An odd call must still leave a line. An ID without a known name is logged with a stock name, and
// a null pointer is logged as the word null, which differs from the empty text that an area of
// zeros gives.
TEST(Trace_Format, UnknownIdsAndNullPointersAreLogged) {
    Call call = record_call(Function::etc_Write, 4242);
    // The first byte is 1 and the language sets the rest to 0, so the 7052 bytes of the area
    // shrink to the two digits "01".
    std::uint8_t data[MESSAGE_DATA_SIZE] = {1};
    EXPECT_NE(written(call, data).find(" id=4242 name=\"unknown message\" len=7052 data=01\n"),
              std::string::npos);
    call.message_id_given = false;
    // The data pointer passed below is still a real one; the flag alone decides that the line says
    // null.
    call.data_given = false;
    EXPECT_NE(written(call, data).find(" id=null len=7052 data=null\n"), std::string::npos);
}

// The expected texts have six digits of fraction throughout, so a single microsecond shows as
// .000001. The row of -1 needs division that rounds down: it is second -1 with 999999
// microseconds, the last instant of 1969, where rounding toward zero would give second 0 with a
// fraction of -1.
TEST(Trace_Format, UtcTextOfKnownInstants) {
    struct Row {
        std::int64_t microseconds;
        const char* text;
    };
    const Row rows[] = {
        {0, "1970-01-01T00:00:00.000000Z"},
        {951782400000001, "2000-02-29T00:00:00.000001Z"},   // a leap day of a century year
        {1797910794579123, "2026-12-22T03:39:54.579123Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
    };
    for (const Row& row : rows) {
        char text[trace_format::UTC_TEXT_SIZE];
        trace_format::format_utc(row.microseconds, text);
        EXPECT_STREQ(text, row.text) << row.microseconds;
    }
}

TEST(Trace_Format, TheHeaderNamesVersionIdentityAndRealLibrary) {
    char line[256];
    // The identity text starts with a blank of its own because it goes into the line as it is,
    // between the start time and the real library.
    const std::size_t n = trace_format::write_header(line, sizeof line, 4711,
                                                     "2026-12-22T09:45:51.123456Z",
                                                     " real_size=5 os=\"Linux 6.1.0 x86_64\"",
                                                     "/opt/a b/x.so");
    EXPECT_EQ(std::string(line, n),
              "# wuketc_trace version=1 pid=4711 start=2026-12-22T09:45:51.123456Z "
              "real_size=5 os=\"Linux 6.1.0 x86_64\" real=\"/opt/a b/x.so\"\n");
    unsigned long pid = 0;
    const char* why = nullptr;
    // The writer's length counts the line end, while the parser takes a line without it, hence n -
    // 1.
    EXPECT_TRUE(trace_format::parse_header(std::string_view(line, n - 1), &pid, &why)) << why;
    EXPECT_EQ(pid, 4711u);
}

// Every text of the header is quoted by one rule and read back as it was,
// whatever it holds: each value stays on its line, and a key inside a
// value is no key.
TEST(Trace_Format, HeaderValuesAreQuotedByOneRuleAndReadBackWhole) {
    // Each text would break a plainer rule of quoting. The one with " real=" inside would mislead
    // a search for the key, and the one that ends with a backslash would seem to escape its
    // closing quote.
    const char* const texts[] = {
        "/opt/wuk/wuk",
        "/opt/a\nb/wuk",                 // a line break
        "/opt/x real=/evil.so/wuk",      // a key inside
        "/opt/say \"hi\"/wuk",           // quotes
        "C:\\wuk\\wuk.exe",              // backslashes
        "ends with a backslash\\",
        "\x01\x1f\x7f\t\r",
        "",
    };
    for (const char* text : texts) {
        char identity[512];
        Line quoted(identity, sizeof identity);
        quoted.text(" program=");
        trace_format::append_quoted(quoted, text);
        // A text cut off by a full buffer would make the later comparison fail for the wrong
        // reason, so the room is checked first.
        ASSERT_FALSE(quoted.overflow()) << text;
        char line[1024];
        const std::size_t n = trace_format::write_header(line, sizeof line, 17, "2026-12-22T09:45:51.000000Z",
                                                         identity, text);
        ASSERT_GT(n, 0u) << text;
        // The search leaves out the writer's own line end, so a break found here comes from a
        // value that was not escaped.
        EXPECT_EQ(std::string(line, n - 1).find_first_of("\n\r"), std::string::npos) << text;
        // The terminator replaces the line end, so the buffer can be handed on below as a plain C
        // string holding just the header.
        line[n - 1] = '\0';
        unsigned long pid = 0;
        const char* why = nullptr;
        EXPECT_TRUE(trace_format::parse_header(line, &pid, &why)) << text << ": " << why;
        char value[256];
        // The same text is both program and real, and program stands first. With " real=" inside
        // the program's value, a reader that looked into quoted values would find that key before
        // the true one.
        ASSERT_TRUE(trace_format::header_value(line, "program", value, sizeof value, &why))
            << line << ": " << why;
        EXPECT_STREQ(value, text) << line;
        ASSERT_TRUE(trace_format::header_value(line, "real", value, sizeof value, &why)) << line;
        EXPECT_STREQ(value, text) << line;
    }
}

// Each header is a valid one with one thing broken. A value is read whole
// or refused, never read short: a number that the writer would not write
// (a leading zero, a sign, past its largest) is the key's bad value.
TEST(Trace_Format, HeadersNotOfTheFormatAreRefusedWithAReason) {
    namespace why = trace_format::header_refusal;
    // A valid beginning to which most rows add their broken part. It has no real library yet, so a
    // row can put its fault before, inside or after that key.
    const std::string start = "# wuketc_trace version=1 pid=17";
    const std::string real = " real=\"/x.so\"";
    struct Row {
        const char* name;
        std::string line;
        const char* reason;
    };
    // Where a row could be refused for more than one fault, the expected reason fixes which one is
    // reported. The pid 4294967296 is one more than the largest that the format takes; a longer
    // pid with leading zeros is refused though its number would fit.
    const Row rows[] = {
        {"not a header", "# a note", why::NOT_A_HEADER},
        {"no version", "# wuketc_trace pid=1" + real, why::NO_VERSION},
        {"another version", "# wuketc_trace version=2 pid=1" + real, why::OTHER_VERSION},
        {"no pid", "# wuketc_trace version=1" + real, why::NO_PID},
        {"pid with leading zeros", "# wuketc_trace version=1 pid=000000000000028765" + real, why::BAD_PID},
        {"pid past 32 bits", "# wuketc_trace version=1 pid=4294967296" + real, why::BAD_PID},
        {"version with a leading zero", "# wuketc_trace version=01 pid=17" + real, why::BAD_VERSION},
        {"version too long", "# wuketc_trace version=100000000000000000000000001 pid=17" + real, why::BAD_VERSION},
        {"version quoted", "# wuketc_trace version=\"1\" pid=17" + real, why::BAD_VERSION},
        {"real unquoted", start + " real=/opt/wuk/real.so", why::UNQUOTED_REAL},
        {"a key twice", start + " pid=18" + real, why::KEY_TWICE},
        {"no closing quote", start + " program=\"/opt/a real=/x.so", why::UNCLOSED_QUOTE},
        {"no closing quote last", start + " real=\"/opt/a b/x.so", why::UNCLOSED_QUOTE},
        {"a bad escape", start + " real=\"/opt/a\\q.so\"", why::BAD_ESCAPE},
        {"a bad hex escape", start + " real=\"/opt/a\\xG0.so\"", why::BAD_ESCAPE},
        {"a word after the last", start + real + " b", why::NOT_KEY_VALUE},
        {"a value glued to a quote", start + " program=\"a\"b" + real, why::NOT_ONE_BLANK},
        {"a trailing blank", start + real + " ", why::NOT_ONE_BLANK},
    };
    for (const Row& row : rows) {
        unsigned long pid = 0;
        // Inside the loop this pointer hides the namespace alias of the same name, so the reasons
        // are already looked up in the table above.
        const char* why = nullptr;
        EXPECT_FALSE(trace_format::parse_header(row.line, &pid, &why)) << row.name;
        EXPECT_STREQ(why, row.reason) << row.name;
    }
    // A value longer than its reader's room is refused, not cut.
    const char* reason = nullptr;
    // The first value has 16 characters and cannot fit. The second is six characters once its
    // doubled backslash is read as one, which leaves room for the terminator.
    char value[8];
    EXPECT_FALSE(trace_format::header_value(start + " real=\"/opt/wuk/real.so\"", "real", value, sizeof value,
                                            &reason));
    EXPECT_STREQ(reason, why::TOO_LONG_VALUE);
    EXPECT_TRUE(trace_format::header_value(start + " real=\"/x.so\\\\\"", "real", value, sizeof value, &reason));
    EXPECT_STREQ(value, "/x.so\\");
}

// Each line is a valid one with one thing broken.
TEST(Trace_Format, LinesNotOfTheFormatAreRefusedWithAReason) {
    // The valid front part of a read's line, up to the name. Rows add len and data to it, whole or
    // damaged, so that the fault lies only in what they add.
    const std::string fields = "seq=3 pid=1 fn=etc_Read result=0 dur=0.000010 id=2772 name=\"version\"";
    struct Row {
        const char* name;
        std::string line;
        const char* reason;
    };
    // Numbers are tried just past their limits, such as result 256, id 65536 and an address byte
    // of 256. The short row takes the first 32 characters of `fields`, which end right after
    // "result=0", so that it can put in a duration of its own. The row of too much hex has two
    // digits, one byte, more than the area holds.
    const Row rows[] = {
        {"no fn", "seq=3 pid=1 result=0 dur=0.1 id=1 len=7052 data=", "lacks seq, pid, fn, result or dur"},
        {"no pid", "seq=3 fn=etc_Read result=0 dur=0.1 id=1 len=7052 data=", "lacks seq, pid, fn, result or dur"},
        {"unknown fn", "seq=3 pid=1 fn=etc_Close result=0 dur=0.1", "bad fn"},
        {"result over a byte", "seq=3 pid=1 fn=etc_Init result=256 dur=0.1 address=1.2.3.4 ports=1,2,3,4 final=0",
         "bad result"},
        {"negative result", "seq=3 pid=1 fn=etc_Read result=-1 dur=0.1 id=1 len=7052 data=", "bad result"},
        {"seq zero", "seq=0 pid=1 fn=etc_Read result=0 dur=0.1 id=1 len=7052 data=", "bad seq"},
        {"duration without point", fields.substr(0, 32) + " dur=10 id=1 len=7052 data=", "bad dur"},
        {"id over 16 bits", "seq=3 pid=1 fn=etc_Read result=0 dur=0.1 id=65536 len=7052 data=", "bad id"},
        {"other data area", fields + " len=7051 data=00", "len is not this record's data area"},
        {"odd hex", fields + " len=7052 data=abc", "not whole bytes"},
        {"upper-case hex", fields + " len=7052 data=AB", "not lowercase hex"},
        {"hex past the area", fields + " len=7052 data=" + std::string(2 * MESSAGE_DATA_SIZE + 2, '1'),
         "not whole bytes"},
        {"no data", fields + " len=7052", "lacks id, len or data"},
        {"three ports", "seq=1 pid=1 fn=etc_Init result=0 dur=0.1 address=1.2.3.4 ports=1,2,3 final=0",
         "bad ports"},
        {"five ports", "seq=1 pid=1 fn=etc_Init result=0 dur=0.1 address=1.2.3.4 ports=1,2,3,4,5 final=0",
         "bad ports"},
        {"address byte over 255", "seq=1 pid=1 fn=etc_Init result=0 dur=0.1 address=1.2.3.256 ports=1,2,3,4 final=0",
         "bad address"},
        {"no final", "seq=1 pid=1 fn=etc_Init result=0 dur=0.1 address=1.2.3.4 ports=1,2,3,4",
         "lacks address, ports or final"},
        {"open quote", "seq=3 pid=1 fn=etc_Read result=0 dur=0.1 id=1 name=\"version len=7052 data=",
         "closing quote"},
        {"blank inside a key", "seq=3 p id=1 fn=etc_Read result=0 dur=0.1 id=1 len=7052 data=",
         "not key=value"},
        {"two blanks", "seq=3 pid=1  fn=etc_Read result=0 dur=0.1 id=1 len=7052 data=", "not key=value"},
        {"trailing blank", fields + " len=7052 data= ", "not separated by one blank"},
        {"a word", "hello", "not key=value"},
        {"empty key", "=3", "not key=value"},
        // A value is read whole or refused, never read short.
        {"seq with a leading zero", "seq=03 pid=1 fn=etc_Read result=0 dur=0.1 id=1 len=7052 data=", "bad seq"},
        {"pid too long", "seq=3 pid=000000000000028765 fn=etc_Read result=0 dur=0.1 id=1 len=7052 data=",
         "bad pid"},
        {"id too long", "seq=3 pid=1 fn=etc_Read result=0 dur=0.1 id=00000000000000000000002772 len=7052 data=",
         "bad id"},
        {"dur with leading zeros", "seq=3 pid=1 fn=etc_Read result=0 dur=00.1 id=1 len=7052 data=", "bad dur"},
        {"minus zero", "seq=1 pid=1 fn=etc_Init result=0 dur=0.1 address=1.2.3.4 ports=1,2,3,4 final=-0",
         "bad final"},
        {"address byte with a leading zero",
         "seq=1 pid=1 fn=etc_Init result=0 dur=0.1 address=1.2.3.04 ports=1,2,3,4 final=0", "bad address"},
        {"a key twice", fields + " len=7052 data=00 data=01", "a key given twice"},
        {"a quoted number", "seq=\"3\" pid=1 fn=etc_Read result=0 dur=0.1 id=1 len=7052 data=", "bad seq"},
        {"quoted data", fields + " len=7052 data=\"00\"", "not lowercase hex"},
        {"a # line that is no note", "#seq=3 " + fields.substr(6) + " len=7052 data=", "# but not \"# \""},
    };
    for (const Row& row : rows) {
        Call call;
        std::vector<std::uint8_t> data(MESSAGE_DATA_SIZE);
        const char* why = nullptr;
        EXPECT_FALSE(trace_format::parse_call(row.line, &call, data.data(), &why))
            << row.name;
        // Stops the test when no reason was set, because building a string from a null pointer in
        // the next check is undefined.
        ASSERT_NE(why, nullptr) << row.name;
        // The table holds only a telling part of each reason, so it is searched for rather than
        // compared whole.
        EXPECT_NE(std::string(why).find(row.reason), std::string::npos) << row.name << ": " << why;
    }
}

// A log from a later writer must stay readable, so an unknown key is passed over wherever it
// stands. Here one comes in the middle with a quoted blank in its value, which must not split it,
// and one comes after the data.
TEST(Trace_Format, KeysOfLaterVersionsAreSkipped) {
    const std::string line =
        "time=2026-12-22T09:45:51.123456Z seq=1 pid=1 fn=etc_Write future=\"x y\" result=0 dur=0.000001 id=17 "
        "len=7052 data=01 more=1";
    Call call;
    std::vector<std::uint8_t> data(MESSAGE_DATA_SIZE);
    const char* why = nullptr;
    ASSERT_TRUE(trace_format::parse_call(line, &call, data.data(), &why)) << why;
    EXPECT_EQ(call.message_id, 17);
    EXPECT_EQ(data[0], 1);
}

// The keys are read in any order, and only whole: a key that begins like
// one of the format's, or that one of them begins like, is another's.
TEST(Trace_Format, KeysAreFoundInAnyOrderAndOnlyWhole) {
    // The data is two bytes long, so the same line also shows that the rest of the area is filled
    // with zeros.
    const std::string in_order =
        "time=2026-12-22T09:45:51.123456Z t=1.5 seq=9 pid=12 fn=etc_Read result=3 dur=0.25 id=2772 "
        "name=\"version\" len=7052 data=abcd";
    const std::string reversed =
        "data=abcd len=7052 name=\"version\" id=2772 dur=0.25 result=3 fn=etc_Read pid=12 seq=9 t=1.5 "
        "time=2026-12-22T09:45:51.123456Z";
    // The added keys are shorter or longer than the format's own, and each has the value x. If
    // "ids" were taken for id, or "du" for dur, the line would be refused for a bad value or for a
    // key given twice.
    const std::string near_keys = "tim=x times=x d=x du=x durs=x fns=x f=x i=x ids=x " + in_order +
                                  " lens=x dat=x datas=x re=x resultx=x";
    for (const std::string& line : {in_order, reversed, near_keys}) {
        Call call;
        // The filler is nonzero, so the 0 expected at data[2] below can only have been written by
        // the parser.
        std::vector<std::uint8_t> data(MESSAGE_DATA_SIZE, 0xee);
        const char* why = nullptr;
        ASSERT_TRUE(trace_format::parse_call(line, &call, data.data(), &why))
            << line << ": " << why;
        EXPECT_EQ(call.sequence, 9u) << line;
        EXPECT_EQ(call.pid, 12u) << line;
        EXPECT_EQ(call.function, Function::etc_Read) << line;
        EXPECT_EQ(call.result, 3) << line;
        // 0.25 is exact in binary, so this duration can be compared without the tolerance that
        // 0.000123 needs.
        EXPECT_DOUBLE_EQ(call.duration, 0.25) << line;
        EXPECT_EQ(call.message_id, 2772) << line;
        EXPECT_EQ(data[0], 0xab) << line;
        EXPECT_EQ(data[1], 0xcd) << line;
        EXPECT_EQ(data[2], 0) << line;
    }
}

}  // namespace

namespace {

// A note is written and told apart only through the format: never a run's
// header, never a call.
TEST(Trace_Format, ANoteIsNeitherAHeaderNorACall) {
    char note[256];
    const std::size_t n = trace_format::write_refusal_note(note, sizeof note, "/opt/wuk/real.so", "lacks etc_Read");
    ASSERT_GT(n, 0u);
    // The whole text is compared as a C string, so the writer must end the note with a line end
    // and a terminator.
    EXPECT_STREQ(note, "# refused real=\"/opt/wuk/real.so\": lacks etc_Read\n");
    // With too little room the writer gives 0 and does not report a shortened note as written.
    EXPECT_EQ(trace_format::write_refusal_note(note, 20, "/opt/wuk/real.so", "lacks etc_Read"), 0u);
    struct Row {
        const char* line;
        bool note;
        bool header;
    };
    // The blank after the # matters: "#refused" is neither a note nor a header. A header also
    // begins with "# ", yet it must not count as a note, or a reader that skips notes would miss
    // the start of a run.
    const Row rows[] = {
        {"# refused real=\"/opt/wuk/real.so\": lacks etc_Read", true, false},
        {"# wuketc_trace version=1 pid=17 start=2026-12-22T09:45:51.000000Z real=\"/x.so\"", false, true},
        {"#refused", false, false},
        {"time=2026-12-22T09:45:51.000000Z t=0.000000 seq=1 fn=etc_Init", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(trace_format::is_note(row.line), row.note) << row.line;
        EXPECT_EQ(trace_format::is_header(row.line), row.header) << row.line;
    }
}

}  // namespace

// Every byte value in a line: a control character is found, and nothing
// else is taken for one.
TEST(Trace_Format, AControlCharacterIsFoundAndNothingElse) {
    // Byte 0 is tested as well, since a std::string keeps it inside the line. Bytes from 0x80 up
    // must not count as control characters, though they are negative where char is signed and
    // would then pass a plain test for less than 0x20.
    for (int c = 0; c < 256; ++c) {
        const std::string line = std::string("seq=") + static_cast<char>(c) + "1";
        EXPECT_EQ(trace_format::has_control(line), c < 0x20 || c == 0x7f) << "byte " << c;
    }
    EXPECT_FALSE(trace_format::has_control(""));
}

// A digit that is no lowercase hex digit refuses the line wherever it
// stands in the data.
TEST(Trace_Format, ABadDigitAnywhereInTheDataIsRefused) {
    std::vector<std::uint8_t> data(MESSAGE_DATA_SIZE, 0);
    // The 37 bytes run through 0x11, 0x22 and so on to 0xff and start over, so none is 0 and
    // trimming keeps them all. The digits cover 1 to f.
    for (std::size_t i = 0; i < 37; ++i) data[i] = static_cast<std::uint8_t>(0x11 * (i % 15 + 1));
    const std::string line = written(record_call(Function::etc_Read, 2457), data.data());
    const std::size_t digits = line.find(" data=") + 6;
    // 37 bytes make 74 digits, which is no multiple of 8 or 16, so a reader that took them in
    // blocks would also have to handle a remainder.
    ASSERT_EQ(line.size() - 1 - digits, 74u);
    std::vector<std::uint8_t> read(MESSAGE_DATA_SIZE);
    Call call;
    const char* why = nullptr;
    // The undamaged line has to parse first; otherwise the refusals below could come from some
    // other fault in it.
    ASSERT_TRUE(trace_format::parse_call(without_end(line), &call, read.data(), &why)) << why;
    EXPECT_EQ(read, data);
    // Goes over each digit but not the line end. The characters tried lie close to the valid ones:
    // '/' comes just before '0', ':' just after '9' and 'g' just after 'f', while 'A' is a digit
    // in upper case only and 0x80 has the high bit set.
    for (std::size_t at = digits; at + 1 < line.size(); ++at)
        for (const char bad : {'G', 'A', 'g', '/', ':', '\x80'}) {
            std::string damaged = line;
            damaged[at] = bad;
            // Reset for each try, so that the reason checked below was set by this line and not by
            // the one before.
            why = nullptr;
            EXPECT_FALSE(trace_format::parse_call(without_end(damaged), &call, read.data(), &why))
                << "digit " << at - digits << " as " << bad;
            EXPECT_STREQ(why, trace_format::call_refusal::NOT_LOWERCASE_HEX) << "digit " << at - digits;
        }
}
