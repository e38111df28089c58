/*
 * Builds the bytes of a deliberately faulty frame from a good answer, or from random numbers alone
 * for noise. bad_frame() picks the builder by kind; the long and the cut frame both go through
 * record_frame(), which takes the declared length apart from the bytes that follow. The two name
 * functions share one table, so a kind's name reads back as the same kind.
 */
#include "bad_frame.h"

#include <algorithm>

#include "controller_link.h"
#include "frame.h"
#include "record_frame.h"
#include "sim_constants.h"

namespace {

struct Kind_Name {
    Bad_Kind kind;
    const char* name;
};

const Kind_Name kind_names[] = {
    {Bad_Kind::long_frame, "long"},
    {Bad_Kind::short_frame, "short"},
    {Bad_Kind::stall, "stall"},
    {Bad_Kind::noise, "noise"},
};

constexpr std::size_t LONG_LENGTH = MESSAGE_DATA_SIZE + sim::LONG_FRAME_EXCESS;
// Guards the cast to 16 bits in long_frame().
static_assert(LONG_LENGTH <= 0xFFFF, "the long frame's length must fit its field");

// The answer padded with zeros to a length the record cannot hold.
std::vector<std::uint8_t> long_frame(std::uint16_t id, const std::vector<std::uint8_t>& answer) {
    // The copy below has no bound of its own, so the answer may hold at most LONG_LENGTH bytes.
    std::vector<std::uint8_t> data(LONG_LENGTH, 0);
    std::copy(answer.begin(), answer.end(), data.begin());
    return record_frame(id, static_cast<std::uint16_t>(LONG_LENGTH), data.data(), data.size());
}

// The header promises the whole answer; half of it follows.
std::vector<std::uint8_t> cut_frame(std::uint16_t id, const std::vector<std::uint8_t>& answer) {
    // The division rounds down: an answer of 7 bytes is declared as 7 and carries 3.
    return record_frame(id, static_cast<std::uint16_t>(answer.size()), answer.data(),
                        answer.size() / 2);
}

// Draws one number per byte from the caller's generator and advances it, so an equal seed and
// order of calls give equal noise.
std::vector<std::uint8_t> noise_bytes(std::mt19937& noise) {
    std::vector<std::uint8_t> bytes(sim::NOISE_SIZE);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(noise() & 0xFF);
    // Noise that began with the sync byte could pass for a frame's start.
    if (bytes[frame::SYNC_OFFSET] == frame::SYNC0) bytes[frame::SYNC_OFFSET] = static_cast<std::uint8_t>(~frame::SYNC0);
    return bytes;
}

}  // namespace

const char* bad_kind_name(Bad_Kind kind) {
    for (const Kind_Name& k : kind_names)
        if (k.kind == kind) return k.name;
    return "unknown";
}

// Matches the whole name, case included; `*kind` is left untouched when false is returned.
bool parse_bad_kind(const std::string& name, Bad_Kind* kind) {
    for (const Kind_Name& k : kind_names) {
        if (name == k.name) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> bad_frame(Bad_Kind kind, std::uint16_t id,
                                    const std::vector<std::uint8_t>& answer, std::mt19937& noise) {
    switch (kind) {
        case Bad_Kind::long_frame:
            return long_frame(id, answer);
        case Bad_Kind::short_frame:
        case Bad_Kind::stall:
            // Both kinds give identical bytes, so the bytes alone do not tell a short frame from a
            // stall.
            return cut_frame(id, answer);
        case Bad_Kind::noise:
            return noise_bytes(noise);
    }
    // Reached only by a value outside the four kinds; the result is then empty.
    return {};
}
