#include "faults.h"

#include "catalogue.h"
#include "frame.h"
#include "link_waits.h"
#include "log.h"
#include "os_time.h"

namespace {

unsigned as_unsigned(std::uint16_t id) { return static_cast<unsigned>(id); }
unsigned long as_ulong(std::size_t n) { return static_cast<unsigned long>(n); }

std::vector<std::uint8_t> frame_of(std::uint16_t id, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes(frame::HEADER_SIZE + data.size());
    frame::encode(bytes.data(), id, data.data(), data.size());
    return bytes;
}

void send_frame(Record_Sink* sink, std::uint16_t id, const std::vector<std::uint8_t>& data) {
    const std::vector<std::uint8_t> bytes = frame_of(id, data);
    sink->send(bytes.data(), bytes.size());
}

// What the link is left with after a malformed or badly timed answer.
enum class After {
    in_step,       // the frame was well delimited: the unasked records follow as usual
    out_of_step,   // nothing follows; the client finds out by itself
    close_client,  // the simulator closes the client
    stall,         // nothing more goes out to this client
};

struct Bad_Answer {
    std::uint16_t id;
    const char* name;
    const std::vector<std::uint8_t>& answer;  // the proper answer's data
    Record_Sink* sink;
    std::mt19937& noise;
};

// The answer padded with zeros to a length the record cannot hold.
After send_long(const Bad_Answer& a) {
    constexpr std::size_t LONG_LENGTH = MESSAGE_DATA_SIZE + sim::LONG_FRAME_EXCESS;
    static_assert(LONG_LENGTH <= 0xFFFF, "the long frame's length must fit its field");
    std::vector<std::uint8_t> data(LONG_LENGTH, 0);
    std::copy(a.answer.begin(), a.answer.end(), data.begin());
    log_line("%sbad frame long for %u %s: length field %lu, %lu data bytes", sim::LOG_INJECT,
             as_unsigned(a.id), a.name, as_ulong(LONG_LENGTH), as_ulong(LONG_LENGTH));
    send_frame(a.sink, a.id, data);
    return After::in_step;
}

// The header promises the whole answer; half of its data follows, and then
// what `after` says.
After send_cut(const Bad_Answer& a, const char* kind, const char* then, After after) {
    const std::vector<std::uint8_t> bytes = frame_of(a.id, a.answer);
    const std::size_t data_sent = a.answer.size() / 2;
    log_line("%sbad frame %s for %u %s: %lu of %lu data bytes, then %s", sim::LOG_INJECT, kind,
             as_unsigned(a.id), a.name, as_ulong(data_sent), as_ulong(a.answer.size()), then);
    a.sink->send(bytes.data(), frame::HEADER_SIZE + data_sent);
    return after;
}

After send_short(const Bad_Answer& a) { return send_cut(a, "short", "close", After::close_client); }
After send_stall(const Bad_Answer& a) { return send_cut(a, "stall", "nothing more", After::stall); }

After send_noise(const Bad_Answer& a) {
    std::vector<std::uint8_t> bytes(sim::NOISE_SIZE);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(a.noise() & 0xFF);
    // Noise that began with the sync byte could pass for a frame's start.
    if (bytes[frame::SYNC_OFFSET] == frame::SYNC0)
        bytes[frame::SYNC_OFFSET] = static_cast<std::uint8_t>(~frame::SYNC0);
    log_line("%sbad frame noise for %u %s: %lu noise bytes", sim::LOG_INJECT, as_unsigned(a.id),
             a.name, as_ulong(bytes.size()));
    a.sink->send(bytes.data(), bytes.size());
    return After::out_of_step;
}

// A pause is a wait: what is logged goes out first.
void pause_ms(int ms) {
    flush_log();
    os_time::sleep_us(static_cast<std::int64_t>(ms) * 1000);
}

// A late answer begins within a read's wait for a frame, each piece in
// time, and ends past that wait: a read that takes it takes longer than
// READ_MS, yet delivers it. A trickled answer keeps each byte in time and
// takes the whole frame too long, even the shortest answer the tests
// trickle, the version's.
static_assert(sim::LATE_HEADER_MS < link_wait::READ_MS, "a late header comes within the read's wait");
static_assert(sim::LATE_DATA_MS < link_wait::BYTE_MS, "a late answer's data come in time");
static_assert(sim::LATE_HEADER_MS + sim::LATE_DATA_MS > link_wait::READ_MS,
              "a late answer ends past the read's wait for a frame");
static_assert(sim::TRICKLE_GAP_MS < link_wait::BYTE_MS, "each trickled byte comes in time");
static_assert(static_cast<std::int64_t>(frame::HEADER_SIZE + version_response::EXTENT - 1) *
                      sim::TRICKLE_GAP_MS >
                  link_wait::FRAME_MS,
              "a trickled frame takes longer than a frame may");

// The whole answer, in two pieces: the header late, the data later still.
After send_late(const Bad_Answer& a) {
    log_line("%sbad frame late for %u %s: header after %d ms, data %d ms later", sim::LOG_INJECT,
             as_unsigned(a.id), a.name, sim::LATE_HEADER_MS, sim::LATE_DATA_MS);
    const std::vector<std::uint8_t> bytes = frame_of(a.id, a.answer);
    pause_ms(sim::LATE_HEADER_MS);
    if (!a.sink->send(bytes.data(), frame::HEADER_SIZE)) return After::out_of_step;
    pause_ms(sim::LATE_DATA_MS);
    a.sink->send(bytes.data() + frame::HEADER_SIZE, bytes.size() - frame::HEADER_SIZE);
    return After::in_step;
}

// The whole answer, one byte at a time.
After send_trickle(const Bad_Answer& a) {
    const std::vector<std::uint8_t> bytes = frame_of(a.id, a.answer);
    log_line("%sbad frame trickle for %u %s: %lu bytes, one each %d ms", sim::LOG_INJECT,
             as_unsigned(a.id), a.name, as_ulong(bytes.size()), sim::TRICKLE_GAP_MS);
    for (const std::uint8_t& byte : bytes) {
        if (&byte != &bytes.front()) pause_ms(sim::TRICKLE_GAP_MS);
        if (!a.sink->send(&byte, 1)) return After::out_of_step;
    }
    return After::in_step;
}

}  // namespace

// A new kind is one row here and its action above: the action sends what
// goes out in place of the answer, logs its inject: line and says what the
// link is left with.
struct Bad_Frame_Kind {
    const char* name;
    After (*send)(const Bad_Answer& answer);
};

namespace {

const Bad_Frame_Kind bad_frame_kinds[] = {
    {"long", send_long},    // well delimited, but longer than the record's data area
    {"short", send_short},  // cut part-way; the simulator then closes the client
    {"stall", send_stall},  // cut part-way; the simulator then sends nothing more
    {"noise", send_noise},  // generated bytes that do not start a frame
    {"late", send_late},    // whole, in two pieces: the header late, the data later
    {"trickle", send_trickle},  // whole, one byte at a time
};

}  // namespace

const Bad_Frame_Kind* find_bad_frame_kind(const std::string& name) {
    for (const Bad_Frame_Kind& kind : bad_frame_kinds)
        if (name == kind.name) return &kind;
    return nullptr;
}

std::string bad_frame_kind_names() {
    std::string names;
    for (const Bad_Frame_Kind& kind : bad_frame_kinds)
        names += (names.empty() ? "" : ", ") + std::string(kind.name);
    return names;
}

Faulty_Unit::Faulty_Unit(const Faults& faults) : faults_(faults), noise_(faults.seed) {}

const char* Faulty_Unit::respond(const Request& request, Client_Tally* tally, Record_Sink* sink) {
    const char* close_reason = nullptr;
    const std::uint16_t id = request.id;
    const char* name = catalogue::name(id);
    ++tally->requests;
    log_frame(sim::LOG_RX, id, request.data.data(), request.length);

    if (catalogue::is_request(id)) {
        const int expected = catalogue::request_extent(id, request.data.data());
        if (expected < 0)
            log_line("bad length %u %s: %lu data bytes, and the entry count does not fit the data area",
                     as_unsigned(id), name, as_ulong(request.length));
        else if (request.length != static_cast<std::size_t>(expected))
            log_line("bad length %u %s: %lu data bytes, expected %d", as_unsigned(id), name,
                     as_ulong(request.length), expected);

        const auto chosen = faults_.results.find(id);
        const std::uint8_t result = chosen == faults_.results.end() ? 0 : chosen->second;
        if (result != 0)
            log_line("%sresult %u for %u %s", sim::LOG_INJECT, static_cast<unsigned>(result),
                     as_unsigned(id), name);
        // The unit acts on every request it knows; the faults below only
        // change what reaches the client.
        const std::vector<std::uint8_t> answer =
            unit_.answer(id, request.data.data(), result, host_utc_ms());
        deliver(id, answer, tally, sink, &close_reason);
    } else {
        log_line("no answer %u %s: not a request the unit answers", as_unsigned(id), name);
    }

    if (faults_.drop_after != 0 && tally->requests == faults_.drop_after) {
        log_line("%sdrop after %lu requests", sim::LOG_INJECT,
                 static_cast<unsigned long>(tally->requests));
        close_reason = "dropped by --drop-after";
    }
    return close_reason;
}

void Faulty_Unit::deliver(std::uint16_t id, const std::vector<std::uint8_t>& answer,
                          Client_Tally* tally, Record_Sink* sink, const char** close_reason) {
    const char* name = catalogue::name(id);
    if (tally->stalled) {
        log_line("%sstall holds back the answer to %u %s", sim::LOG_INJECT, as_unsigned(id), name);
        return;
    }
    if (faults_.silent.count(id) != 0) {
        log_line("%ssilent, no answer to %u %s", sim::LOG_INJECT, as_unsigned(id), name);
        return;
    }
    const auto chosen = faults_.bad_frames.find(id);
    const Bad_Frame_Kind* kind =
        chosen != faults_.bad_frames.end() ? chosen->second : faults_.bad_frame_for_all;
    if (!kind) {
        send_frame(sink, id, answer);
        log_frame(sim::LOG_TX, id, answer.data(), answer.size());
        send_unsolicited(*tally, sink);
        return;
    }
    switch (kind->send(Bad_Answer{id, name, answer, sink, noise_})) {
        case After::in_step:
            send_unsolicited(*tally, sink);
            break;
        case After::out_of_step:
            break;
        case After::close_client:
            *close_reason = "closed after a short frame";
            break;
        case After::stall:
            tally->stalled = true;
            break;
    }
}

void Faulty_Unit::send_unsolicited(const Client_Tally& tally, Record_Sink* sink) const {
    for (const std::uint16_t id : faults_.unsolicited) {
        const std::vector<std::uint8_t> data = Unit::unsolicited_record(id, tally.requests);
        send_frame(sink, id, data);
        log_line("%sunsolicited %u %s", sim::LOG_INJECT, as_unsigned(id), catalogue::name(id));
        log_frame(sim::LOG_TX, id, data.data(), data.size());
    }
}
