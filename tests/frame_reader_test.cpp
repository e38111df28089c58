// The frame reader on streams laid out byte by byte, and the frame encoder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controller_link.h"
#include "frame.h"
#include "frame_reader.h"
#include "results.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Hands out the chunks one receive at a time, then ends with `end`.
struct Chunked_Stream {
    // Where the chunks are split decides how the bytes arrive, so a case can make a header or its
    // data come in pieces.
    std::vector<Bytes> chunks;
    io::Status end;
    // The position, chunk and offset within it, outlasts a call to read_frame, so successive reads
    // on one stream take successive frames.
    std::size_t next = 0;
    std::size_t offset = 0;

    static io::Status receive(void* context, std::uint8_t* bytes, std::size_t size,
                              std::size_t* received) {
        auto* s = static_cast<Chunked_Stream*>(context);
        // Once the chunks are used up, every further receive gives `end` again and leaves
        // *received untouched.
        if (s->next == s->chunks.size()) return s->end;
        const Bytes& chunk = s->chunks[s->next];
        // A receive never reaches into the next chunk, so a caller that wants more gets a short
        // count and has to ask again.
        const std::size_t n = std::min(size, chunk.size() - s->offset);
        std::memcpy(bytes, chunk.data() + s->offset, n);
        s->offset += n;
        // Moving on as soon as a chunk is used up lets the next receive see at once whether the
        // stream has ended.
        if (s->offset == chunk.size()) {
            ++s->next;
            s->offset = 0;
        }
        *received = n;
        return io::Status::ok;
    }
};

// Both numbers go low byte first: ID 2772 is 0x0AD4 and becomes d4 0a. The length is written as
// given and not tied to any data, so a case can announce more bytes than it sends.
Bytes header(std::uint16_t id, std::uint16_t length) {
    return {0x57, 0x4B,                                   // sync
            std::uint8_t(id & 0xFF), std::uint8_t(id >> 8),  // message ID
            std::uint8_t(length & 0xFF), std::uint8_t(length >> 8)};
}

Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A data area with guard bytes on either side, to catch any write past it.
struct Guarded_Area {
    static constexpr std::size_t GUARD = 64;
    std::uint8_t bytes[GUARD + MESSAGE_DATA_SIZE + GUARD];
    // The area between the guards is filled with 0xAA too, so a zero found there after a read was
    // written by the reader.
    Guarded_Area() { std::memset(bytes, 0xAA, sizeof bytes); }
    std::uint8_t* data() { return bytes + GUARD; }
    // Notices writes up to GUARD bytes before or after the area; one further off goes unseen, as
    // does a stray write of 0xAA itself.
    bool guards_intact() const {
        for (std::size_t i = 0; i < GUARD; ++i)
            if (bytes[i] != 0xAA || bytes[GUARD + MESSAGE_DATA_SIZE + i] != 0xAA) return false;
        return true;
    }
};

struct Frame_Case {
    const char* name;
    std::vector<Bytes> chunks;
    io::Status end;
    std::uint8_t result;
};

const Bytes VERSION_DATA = {'W', 'K', '0', '4', '2', '1', '1', '7', '0', '1', '0', '7'};

// Before the first byte of a frame, a timeout gives TIMEOUT and an ended or failed stream
// CONNECTION_LOST. After it, a timeout and an end alike give FRAME_CUT_SHORT. A length of 7053 is
// one more than the area's 7052 bytes, but with only 100 of them sent the stream ends during the
// skip, so that too is FRAME_CUT_SHORT and not FRAME_TOO_LONG.
const Frame_Case CASES[] = {
    {"nothing_arrives", {}, io::Status::timeout, result::TIMEOUT},
    {"stream_ends_between_frames", {}, io::Status::closed, result::CONNECTION_LOST},
    {"stream_fails_between_frames", {}, io::Status::failed, result::CONNECTION_LOST},
    {"header_stalls", {{0x57, 0x4B, 0xd4}}, io::Status::timeout, result::FRAME_CUT_SHORT},
    {"header_ends", {{0x57, 0x4B, 0xd4, 0x0a, 0x0c}}, io::Status::closed, result::FRAME_CUT_SHORT},
    {"data_ends", {join(header(2772, 12), {'W', 'K'})}, io::Status::closed, result::FRAME_CUT_SHORT},
    {"data_stalls", {header(2772, 12), {'W'}}, io::Status::timeout, result::FRAME_CUT_SHORT},
    {"bad_sync", {{0x4B, 0x57, 0xd4, 0x0a, 0x00, 0x00}}, io::Status::timeout, result::BAD_FRAME},
    {"noise", {{0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03}}, io::Status::timeout, result::BAD_FRAME},
    {"too_long_and_ends", {header(2772, 7053), Bytes(100, 1)}, io::Status::closed,
     result::FRAME_CUT_SHORT},
    {"longest_length_field_ends", {header(2772, 0xFFFF)}, io::Status::closed,
     result::FRAME_CUT_SHORT},
};

// GoogleTest finds this overload by its name and prints the case's name with a failure instead of
// the raw bytes of the struct.
void PrintTo(const Frame_Case& c, std::ostream* os) { *os << c.name; }

class Frame_Failure : public ::testing::TestWithParam<Frame_Case> {};

TEST_P(Frame_Failure, GivesItsResultAndLeavesTheIdAlone) {
    const Frame_Case& c = GetParam();
    Chunked_Stream stream{c.chunks, c.end};
    Guarded_Area area;
    // A value that none of the streams carries as an ID, so a change made on a failed read shows.
    std::uint16_t id = 1;
    std::size_t length = 99;
    EXPECT_EQ(read_frame(Byte_Source{Chunked_Stream::receive, &stream}, &id, area.data(), &length),
              c.result)
        << result::text(c.result);
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(area.guards_intact());
}

// GoogleTest accepts only letters, digits and underscores in these names, and no name twice, which
// binds the names in CASES.
INSTANTIATE_TEST_SUITE_P(Streams, Frame_Failure, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

std::uint8_t read(Chunked_Stream& stream, Guarded_Area& area, std::uint16_t* id,
                  std::size_t* length) {
    return read_frame(Byte_Source{Chunked_Stream::receive, &stream}, id, area.data(), length);
}

TEST(Frame_Reader, DeliversAFrameAndClearsTheRestOfTheArea) {
    // The same 18 bytes come first in one chunk, then in 18 chunks of one byte, so the reader has
    // to gather both header and data across receives.
    for (const bool byte_by_byte : {false, true}) {
        const Bytes whole = join(header(2772, 12), VERSION_DATA);
        Chunked_Stream stream{{whole}, io::Status::timeout};
        if (byte_by_byte) {
            stream.chunks.clear();
            for (const std::uint8_t b : whole) stream.chunks.push_back({b});
        }
        Guarded_Area area;
        std::uint16_t id = 0;
        std::size_t length = 0;
        ASSERT_EQ(read(stream, area, &id, &length), result::OK);
        EXPECT_EQ(id, 2772);
        EXPECT_EQ(length, 12u);
        EXPECT_EQ(Bytes(area.data(), area.data() + 12), VERSION_DATA);
        // The area held 0xAA before the read, so zeros from D12 on show that the reader cleared
        // what the frame did not fill.
        for (std::size_t i = 12; i < MESSAGE_DATA_SIZE; ++i) ASSERT_EQ(area.data()[i], 0) << "D" << i;
        EXPECT_TRUE(area.guards_intact());
        // TIMEOUT rather than FRAME_CUT_SHORT shows that the first read took the frame to its last
        // byte and left nothing behind.
        EXPECT_EQ(read(stream, area, &id, &length), result::TIMEOUT) << "nothing more";
    }
}

TEST(Frame_Reader, FillsTheWholeAreaAtMostAndStaysInStepPastALongerFrame) {
    Bytes full(MESSAGE_DATA_SIZE, 0x5A);
    Bytes too_long(MESSAGE_DATA_SIZE + 1, 0x33);
    // All three frames lie in one chunk, so a reader that took a byte too many or too few would
    // find the next header out of place.
    Chunked_Stream stream{{join(header(2483, MESSAGE_DATA_SIZE), full),
                           join(header(2483, MESSAGE_DATA_SIZE + 1), too_long),
                           join(header(2455, 1), {4})},
                          io::Status::timeout};
    Guarded_Area area;
    std::uint16_t id = 0;
    std::size_t length = 0;
    ASSERT_EQ(read(stream, area, &id, &length), result::OK);
    EXPECT_EQ(length, MESSAGE_DATA_SIZE);
    EXPECT_EQ(area.data()[MESSAGE_DATA_SIZE - 1], 0x5A);

    // The frame to be skipped has the same ID as the one just read, so without this reset a
    // wrongly stored ID would go unnoticed.
    id = 0;
    EXPECT_EQ(read(stream, area, &id, &length), result::FRAME_TOO_LONG);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(area.guards_intact());

    ASSERT_EQ(read(stream, area, &id, &length), result::OK) << "the next frame reads whole";
    EXPECT_EQ(id, 2455);
    EXPECT_EQ(area.data()[0], 4);
    // D1 lies past the one data byte of this frame; a zero shows that nothing of the earlier,
    // longer frames remains.
    EXPECT_EQ(area.data()[1], 0);
}

TEST(Frame_Reader, EmptyFrameCarriesOnlyItsId) {
    Chunked_Stream stream{{header(1423, 0)}, io::Status::timeout};
    Guarded_Area area;
    std::uint16_t id = 0;
    // Starts away from 0, so the check below proves that the reader stores the length even when
    // there are no data.
    std::size_t length = 5;
    ASSERT_EQ(read(stream, area, &id, &length), result::OK);
    EXPECT_EQ(id, 1423);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(area.data()[0], 0);
}

// A reader that names what it skipped or rejected (the simulator's log)
// gets the header as it came, and only a whole one.
TEST(Frame_Reader, HandsOverTheHeaderOfAFrameItSkipsOrRejects) {
    const struct {
        const char* name;
        Bytes stream;
        std::uint8_t result;
        Bytes header;  // empty: left as it was
    } cases[] = {
        {"too_long", join(header(2772, 7053), Bytes(7053, 0)), result::FRAME_TOO_LONG,
         header(2772, 7053)},
        {"bad_sync", {0x4B, 0x57, 0x01, 0x02, 0x03, 0x04}, result::BAD_FRAME,
         {0x4B, 0x57, 0x01, 0x02, 0x03, 0x04}},
        {"delivered", join(header(2455, 1), {0}), result::OK, header(2455, 1)},
        {"header_cut_short", {0x57, 0x4B, 0x01}, result::FRAME_CUT_SHORT, {}},
    };
    for (const auto& c : cases) {
        // The stream ends as closed, so the three-byte header gives FRAME_CUT_SHORT, while the
        // other cases hold all the bytes their frames need.
        Chunked_Stream stream{{c.stream}, io::Status::closed};
        Guarded_Area area;
        std::uint16_t id = 0;
        std::size_t length = 0;
        // The filler stands for "not written": after a header cut short all of it must still be
        // there, not just the bytes that never came.
        Bytes seen(frame::HEADER_SIZE, 0xEE);
        EXPECT_EQ(read_frame(Byte_Source{Chunked_Stream::receive, &stream}, &id, area.data(), &length,
                             seen.data()),
                  c.result)
            << c.name;
        EXPECT_EQ(seen, c.header.empty() ? Bytes(frame::HEADER_SIZE, 0xEE) : c.header) << c.name;
    }
}

TEST(Frame_Encoder, WritesSyncIdLengthThenTheData) {
    const struct {
        const char* name;
        std::uint16_t id;
        Bytes data;
        Bytes frame;
    } cases[] = {
        {"get_time_request", 2460, {},
         {0x57, 0x4B,     // sync "WK"
          0x9C, 0x09,     // ID 2460
          0x00, 0x00}},   // no data
        {"link_mode_request", 2450, {0, 3},
         {0x57, 0x4B,     // sync
          0x92, 0x09,     // ID 2450
          0x02, 0x00,     // two data bytes
          0x00, 0x03}},   // D0 0, D1 3
        {"whole_data_area", 2483, Bytes(MESSAGE_DATA_SIZE, 0x11),
         join({0x57, 0x4B, 0xB3, 0x09, 0x8C, 0x1B},  // ID 2483, length 7052
              Bytes(MESSAGE_DATA_SIZE, 0x11))},
    };
    for (const auto& c : cases) {
        // The byte beyond MAX_FRAME leaves room to look just past the end of a frame that carries
        // the whole data area.
        Bytes out(frame::MAX_FRAME + 1, 0xEE);
        // With no data the vector's pointer may be null, so encode must not read from it when the
        // size is 0.
        EXPECT_EQ(frame::encode(out.data(), c.id, c.data.data(), c.data.size()), c.frame.size())
            << c.name;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.frame.size()), c.frame) << c.name;
        EXPECT_EQ(out[c.frame.size()], 0xEE) << c.name << ": nothing past the frame";
    }
}

}  // namespace
