// The field table's readers: which field holds a byte, a field's value,
// and a message's one-line summary, on data areas written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller_link.h"
#include "fields.h"

namespace {

using fields::Direction;

// A data area that starts all zero, so a byte no case sets reads as 0.
struct Area {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(MESSAGE_DATA_SIZE, 0);
    // Returns the area itself so that calls chain. Nothing checks the range: offset plus the
    // number of values must stay within MESSAGE_DATA_SIZE.
    Area& at(std::size_t offset, std::vector<std::uint8_t> values) {
        for (std::size_t i = 0; i < values.size(); ++i) bytes[offset + i] = values[i];
        return *this;
    }
};

struct At_Case {
    const char* name;
    std::uint16_t id;
    Direction direction;
    std::size_t offset;
    const char* filter;  // null: no field holds the byte
};

// Offsets into entries follow from a 14-byte head and 132 bytes an entry: byte 2 of the first
// entry is 14 + 2 = 16, and of the second 14 + 132 + 2 = 148.
const At_Case AT_CASES[] = {
    {"beacon_id_first_byte", 2457, Direction::request, 8, "bst.beacon_id"},
    {"beacon_id_last_byte", 2457, Direction::request, 11, "bst.beacon_id"},
    {"byte_not_set", 2457, Direction::request, 6, nullptr},
    // The entry's byte 2 has a row of its own inside the entry's.
    {"entry_byte_2", 2457, Direction::request, 16, "bst.entry_byte2"},
    {"second_entry_byte_2", 2457, Direction::request, 148, "bst.entry_byte2"},
    {"inside_an_entry", 2457, Direction::request, 20, "bst.entry"},
    {"clock_milliseconds", 2459, Direction::request, 9, "time.ms"},
    {"request_of_a_response_layout", 2460, Direction::request, 4, nullptr},
    {"time_answer", 2460, Direction::response, 4, "time.seconds"},
    {"trx_answer_first_byte", 1406, Direction::response, 0, nullptr},
    {"trx_answer_result", 1406, Direction::response, 1, "unit_result"},
    {"unknown_message", 4242, Direction::request, 0, nullptr},
};

TEST(Field_Table, TheNarrowestFieldHoldsAByte) {
    for (const At_Case& c : AT_CASES) {
        const fields::Field* f = fields::at(c.id, c.direction, c.offset);
        if (c.filter == nullptr) {
            // The streamed text is evaluated only when the expectation fails, and f is then not
            // null, so reading its filter here is sound.
            EXPECT_EQ(f, nullptr) << c.name << ": " << f->filter;
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences f. A failure here also
            // ends the loop, leaving later cases unchecked.
            ASSERT_NE(f, nullptr) << c.name;
            EXPECT_STREQ(f->filter, c.filter) << c.name;
        }
    }
}

TEST(Field_Table, ValuesAreLittleEndianAndTheClockSigned) {
    // The bytes f0 f1 ff ff make 0xfffff1f0, which is 2^32 - 3600 and so -3600 as a signed number;
    // e7 03 makes 0x03e7, or 999.
    const Area area = Area()
                          .at(4, {0xf0, 0xf1, 0xff, 0xff})  // D4 -3600
                          .at(8, {0xe7, 0x03});              // D8 999
    const fields::Field* seconds = fields::at(2460, Direction::response, 4);
    const fields::Field* ms = fields::at(2460, Direction::response, 8);
    ASSERT_NE(seconds, nullptr);
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(fields::value(*seconds, area.bytes.data()), -3600);
    EXPECT_EQ(fields::value(*ms, area.bytes.data()), 999);
    // The top bit is set here as it is in the clock's seconds above, but this field is unsigned:
    // the value is 2147483889, not a negative number.
    const Area beacon = Area().at(8, {0xf1, 0x00, 0x00, 0x80});  // D8 0x800000f1
    EXPECT_EQ(fields::value(*fields::at(2457, Direction::request, 8), beacon.bytes.data()),
              0x800000f1);
}

struct Summary_Case {
    const char* name;
    std::uint16_t id;
    Direction direction;
    Area area;
    // How many bytes of the area count as the message, which may be fewer than the area holds.
    std::size_t extent;
    const char* summary;
};

// The value 2 of the power mode has a name and 7 has none, so 7 appears as a number. With extent 8
// only D0 to D7 count, which leaves out the BeaconId at D8. A zero byte within characters shows as
// a dot, as in WK04.117.
const Summary_Case SUMMARY_CASES[] = {
    {"beacon_id", 2457, Direction::request, Area().at(4, {3, 0}).at(8, {18, 0, 0, 0}).at(13, {1}), 146,
     "BeaconId 18"},
    {"named_value", 1405, Direction::request, Area().at(0, {1, 2}), 2, "power mode on"},
    {"unnamed_value", 1405, Direction::request, Area().at(0, {1, 7}), 2, "power mode 7"},
    {"unit_result", 2455, Direction::response, Area().at(0, {7}), 1, "unit result 7"},
    {"success", 2455, Direction::response, Area(), 1, "unit result success"},
    // A byte past the extent is no field.
    {"beyond_the_extent", 2457, Direction::request, Area().at(8, {18}), 8, ""},
    {"clock_as_seconds", 2460, Direction::response, Area().at(4, {0xf0, 0xf1, 0xff, 0xff}), 10,
     "unit result success, seconds -3600"},
    {"characters", 2772, Direction::response,
     Area().at(0, {'W', 'K', '0', '4', 0, '1', '1', '7'}).at(8, {'0', '1', '0', '7'}), 12,
     "serial number WK04.117, software version 0107"},
    {"no_brief_field", 2752, Direction::request, Area(), 0, ""},
};

TEST(Field_Table, ASummaryNamesTheBriefFieldsWithinTheExtent) {
    for (const Summary_Case& c : SUMMARY_CASES) {
        char out[256];
        const std::size_t n = fields::summary(c.id, c.direction, c.area.bytes.data(), c.extent, out,
                                              sizeof out);
        EXPECT_STREQ(out, c.summary) << c.name;
        // The returned length leaves out the terminating zero.
        EXPECT_EQ(n, std::string(c.summary).size()) << c.name;
    }
}

TEST(Field_Table, ASummaryStopsWhereItsBufferEnds) {
    const Area area = Area().at(0, {'W', 'K', '0', '4', '2', '1', '1', '7'}).at(8, {'0', '1', '0', '7'});
    // Room for 11 characters and the terminating zero. The summary is cut in the middle of a word,
    // and the result counts what was written, not what the full text would need.
    char out[12];
    const std::size_t n = fields::summary(2772, Direction::response, area.bytes.data(), 12, out, sizeof out);
    EXPECT_STREQ(out, "serial numb");
    EXPECT_EQ(n, 11u);
}

}  // namespace
