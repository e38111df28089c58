// The shared services: the decimal reader, the hex writer and reader, the
// clocks, the sleep and the thread's id, the FILETIME epoch, and on Windows
// an environment entry read as a wide path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "decimal.h"
#include "filetime.h"
#include "hex.h"
#include "os_time.h"
#if defined(_WIN32)
#include <windows.h>

#include "env_path.h"
#endif

namespace {

// Each row gives the reader a text, an end and a maximum, and expects either the place where it
// stopped or a null pointer. The end counts, not the text's terminator: "123" with end 2 reads as
// 12 and stops before the 3.
TEST(Decimal, ReadsDigitsUpToTheFirstOtherCharacterOrTheEnd) {
    const struct {
        const char* text;
        std::size_t end;  // characters of `text` the reader may see
        std::uint64_t max;
        long stop;  // characters read, or -1 for none (no number)
        std::uint64_t value;
    } cases[] = {
        {"0", 1, 9, 1, 0},
        {"4993", 4, 65535, 4, 4993},
        {"65535", 5, 65535, 5, 65535},
        {"65536", 5, 65535, -1, 0},                   // past max
        {"18446744073709551615", 20, UINT64_MAX, 20, UINT64_MAX},
        {"18446744073709551616", 20, UINT64_MAX, -1, 0},  // past what 64 bits hold
        {"12:30", 5, 99, 2, 12},                      // stops at the colon
        {"7/", 2, 99, 1, 7},                          // and at the character before '0'
        {"123", 2, 99, 2, 12},                        // stops at the end given
        {"007", 3, 9, 3, 7},                          // leading zeros count for nothing
        {"", 0, 9, -1, 0},
        {"-1", 2, 9, -1, 0},                          // no sign
        {" 1", 2, 9, -1, 0},                          // no blank
        {"+1", 2, 9, -1, 0},
        {"x1", 2, 9, -1, 0},
    };
    for (const auto& c : cases) {
        // A value that no row expects, so that a refused read which still stored something would
        // show.
        std::uint64_t value = 424242;
        const char* stop = decimal::read(c.text, c.text + c.end, c.max, &value);
        if (c.stop < 0) {
            EXPECT_EQ(stop, nullptr) << c.text;
            EXPECT_EQ(value, 424242u) << c.text << ": untouched";
        } else {
            EXPECT_EQ(stop, c.text + c.stop) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Unlike read, read_all must reach the end: "2772 " fails for its trailing blank, and "99999"
// fails because it is past the maximum of 65535. A refusal leaves the 7 in place.
TEST(Decimal, ReadAllTakesOnlyAWholeNumber) {
    const struct {
        const char* text;
        bool whole;
    } cases[] = {{"2772", true}, {"2772 ", false}, {"27x2", false}, {"", false}, {"99999", false}};
    for (const auto& c : cases) {
        std::uint64_t value = 7;
        EXPECT_EQ(decimal::read_all(c.text, c.text + std::strlen(c.text), 65535, &value), c.whole)
            << c.text;
        EXPECT_EQ(value, c.whole ? 2772u : 7u) << c.text;
    }
}

// With a separator, n bytes take 3n - 1 characters, without one 2n: six bytes give 17 or 12, and
// no bytes give none in either form.
TEST(Hex, WritesLowercasePairsWithOrWithoutASeparator) {
    const std::uint8_t bytes[] = {0x57, 0x4B, 0x00, 0xFF, 0xA0, 0x0B};
    const struct {
        std::size_t size;
        char separator;
        const char* text;
    } cases[] = {
        {0, ' ', ""},
        {1, ' ', "57"},
        {6, ' ', "57 4b 00 ff a0 0b"},
        {6, '\0', "574b00ffa00b"},
        {3, ':', "57:4b:00"},
    };
    for (const auto& c : cases) {
        char out[32];
        // The filler makes the character after the text checkable: write adds no terminator, so
        // out[n] must still be '#', and the text is taken by its length n.
        std::memset(out, '#', sizeof out);
        const std::size_t n = hex::write(bytes, c.size, c.separator, out);
        EXPECT_EQ(std::string(out, n), c.text) << c.text;
        EXPECT_EQ(n, hex::size_of(c.size, c.separator != '\0')) << c.text;
        EXPECT_EQ(out[n], '#') << c.text << ": nothing written past it";
    }
}

TEST(Hex, ReadsBackEveryByteValue) {
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    std::string text(2 * bytes.size(), ' ');
    hex::write(bytes.data(), bytes.size(), '\0', &text[0]);
    // One byte more than the 256 that the 512 digits stand for; it keeps its 0xEE unless the
    // reader runs past the end.
    std::vector<std::uint8_t> read(bytes.size() + 1, 0xEE);
    ASSERT_TRUE(hex::read(text, read.data()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin()));
    EXPECT_EQ(read.back(), 0xEE) << "nothing written past it";
    EXPECT_TRUE(hex::read("", read.data()));
    EXPECT_FALSE(hex::read("4b0", read.data())) << "an odd count of digits";
}

TEST(Hex, RefusesAnyCharacterThatIsNoLowercaseDigit) {
    // Each of the 256 character values, as a byte's first digit and its
    // second, against the plain rule.
    for (std::size_t at = 0; at < 2; ++at)
        for (int c = 0; c < 256; ++c) {
            // The other digit stays '0', so the byte read holds the tested digit alone: 'b' in
            // first place gives 0xb0, in second place 0x0b.
            std::string text = "00";
            text[at] = static_cast<char>(c);
            const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            std::uint8_t byte = 0;
            ASSERT_EQ(hex::read(text, &byte), digit) << "character " << c << " at " << at;
            if (!digit) continue;
            const int value = c <= '9' ? c - '0' : c - 'a' + 10;
            // The first digit is the high half of the byte and the second the low half, so each
            // place is compared with its own four bits.
            EXPECT_EQ(at == 0 ? byte >> 4 : byte & 0x0F, value) << "character " << c << " at " << at;
        }
}

// Only a lower bound is checked for these sleeps, because the system may wake a thread later than
// asked, but never may the sleep end early.
TEST(Os_Time, SleepLastsAtLeastItsTimeOnTheMonotonicClock) {
    for (const std::int64_t us : {0, 1000, 30000}) {
        const std::int64_t start = os_time::monotonic_us();
        os_time::sleep_us(us);
        const std::int64_t slept = os_time::monotonic_us() - start;
        EXPECT_GE(slept, us) << us;
    }
    const std::int64_t start = os_time::monotonic_us();
    // The bound equals the size of the negative time, so a sleep that dropped the sign and waited
    // 5000 microseconds would fail.
    os_time::sleep_us(-5000);  // a time already past costs nothing
    EXPECT_LT(os_time::monotonic_us() - start, 5000);
}

// time() gives whole seconds, so the clock is held between the second read before and the end of
// the second read after. If both reads give 100, anything from 100000000 up to but not including
// 101000000 passes.
TEST(Os_Time, TheWallClockCountsMicrosecondsSince1970Utc) {
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t us = os_time::utc_us();
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(us, before * 1000000);
    EXPECT_LT(us, (after + 1) * 1000000);
}

TEST(Os_Time, EachThreadHasAnIdOfItsOwnAndNeverZero) {
    const unsigned long mine = os_time::thread_id();
    unsigned long other = 0;
    // The join comes before the comparison, so `other` is written by then. The calling thread
    // lives throughout, so the system cannot have given its id to the new thread.
    std::thread([&other] { other = os_time::thread_id(); }).join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

// The two halves form one 64-bit count of 100-nanosecond ticks, ten to a microsecond. The first
// row's halves make 116444736000000000 ticks, the span from 1601 to 1970, and so give 0; zero
// ticks give the same span as a negative time. In the last row the odd 0.8 microsecond is dropped,
// not rounded up.
TEST(Filetime, TicksSince1601AreMicrosecondsSince1970) {
    const struct {
        const char* name;
        std::uint32_t high, low;
        std::int64_t us;
    } cases[] = {
        {"1970-01-01", 27111902, 3577643008u, 0},
        {"1601-01-01", 0, 0, -11644473600LL * 1000000},
        {"2027-01-03 and 1234567.8 us", 31300373, 1624744270u, 1798934400LL * 1000000 + 1234567},
    };
    for (const auto& c : cases) EXPECT_EQ(filetime::utc_us(c.high, c.low), c.us) << c.name;
}

#if defined(_WIN32)
// Set outside the code page, unset or empty, as the tracing and replaying
// libraries find their paths.
TEST(Env_Path, AnEntryIsReadAsAWidePath) {
    static wchar_t path[env_path::WIDE_PATH_SIZE];
    // Accented Latin letters beside Japanese ones, which the usual code pages for a single
    // language do not hold together.
    const std::wstring outside = L"C:\\logs\\\u00e9t\u00e9 \u65e5\u672c.log";
    const struct {
        const char* name;
        const wchar_t* value;  // nullptr: unset
        env_path::Read read;
    } cases[] = {
        {"outside the code page", outside.c_str(), env_path::Read::named},
        {"unset", nullptr, env_path::Read::unnamed},
        {"empty", L"", env_path::Read::unnamed},
    };
    for (const auto& c : cases) {
        // A null value removes the entry, which is how the "unset" row differs from the "empty"
        // one; both must read as unnamed.
        ASSERT_TRUE(SetEnvironmentVariableW(L"WUK_TEST_PATH", c.value)) << c.name;
        // Cleared for each row, so that a path left by the row before cannot pass for this one's.
        path[0] = L'\0';
        EXPECT_EQ(env_path::read("WUK_TEST_PATH", path), c.read) << c.name;
        if (c.read == env_path::Read::named) {
            EXPECT_EQ(std::wstring(path), c.value) << c.name;
        }
    }
    SetEnvironmentVariableW(L"WUK_TEST_PATH", nullptr);
    // A name of 64 characters is refused as a bad name, which callers can tell from an entry that
    // is merely unset.
    const std::string long_name(64, 'N');
    EXPECT_EQ(env_path::read(long_name.c_str(), path), env_path::Read::bad_name);
}
#endif

}  // namespace
