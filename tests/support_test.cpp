// The shared services: the decimal reader, the hex writer, the monotonic
// clock and the sleep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "decimal.h"
#include "hex.h"
#include "os_time.h"

namespace {

// Each case passes the range from text to text + end, so the reader may have to stop before the
// string's own zero: "123" with end 2 must give 12.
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
        {"123", 2, 99, 2, 12},                        // stops at the end given
        {"007", 3, 9, 3, 7},                          // leading zeros count for nothing
        {"", 0, 9, -1, 0},
        {"-1", 2, 9, -1, 0},                          // no sign
        {" 1", 2, 9, -1, 0},                          // no blank
        {"+1", 2, 9, -1, 0},
        {"x1", 2, 9, -1, 0},
    };
    for (const auto& c : cases) {
        // No case expects 424242, so a failed read that stored something would show.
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

// With a maximum of 65535, "99999" fails for its size, while "2772 " and "27x2" fail for a
// character that is no digit.
TEST(Decimal, ReadAllTakesOnlyAWholeNumber) {
    const struct {
        const char* text;
        bool whole;
    } cases[] = {{"2772", true}, {"2772 ", false}, {"27x2", false}, {"", false}, {"99999", false}};
    for (const auto& c : cases) {
        // The 7 must survive each refused text; the one accepted text gives 2772.
        std::uint64_t value = 7;
        EXPECT_EQ(decimal::read_all(c.text, c.text + std::strlen(c.text), 65535, &value), c.whole)
            << c.text;
        EXPECT_EQ(value, c.whole ? 2772u : 7u) << c.text;
    }
}

TEST(Hex, WritesLowercasePairsWithOrWithoutASeparator) {
    // 0x00 and 0x0B need a leading zero to make two characters, and 0xFF and 0xA0 show the case of
    // the letters.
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
        // The longest text, six bytes with separators, takes 6 * 2 + 5 = 17 characters, so out[n]
        // lies inside the buffer. It still holds '#' only if the writer added nothing after the
        // text, not even a closing zero.
        char out[32];
        std::memset(out, '#', sizeof out);
        const std::size_t n = hex::write(bytes, c.size, c.separator, out);
        EXPECT_EQ(std::string(out, n), c.text) << c.text;
        EXPECT_EQ(n, hex::size_of(c.size, c.separator != '\0')) << c.text;
        EXPECT_EQ(out[n], '#') << c.text << ": nothing written past it";
    }
}

TEST(Os_Time, SleepLastsAtLeastItsTimeOnTheMonotonicClock) {
    // Only a lower bound is checked, since a busy system may wake the thread much later.
    for (const std::int64_t us : {0, 1000, 30000}) {
        const std::int64_t start = os_time::monotonic_us();
        os_time::sleep_us(us);
        const std::int64_t slept = os_time::monotonic_us() - start;
        EXPECT_GE(slept, us) << us;
    }
    const std::int64_t start = os_time::monotonic_us();
    // A sleep that dropped the minus sign would last 5000 us and miss the bound below.
    os_time::sleep_us(-5000);  // a time already past costs nothing
    EXPECT_LT(os_time::monotonic_us() - start, 5000);
}

}  // namespace
