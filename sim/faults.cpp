// The faults between the unit and its client: a chosen result, silence,
// malformed or badly timed answers, unasked records, a dropped client.
// Each logs an inject: line when it acts.
#include "catalogue.h"
#include "frame.h"
#include "os_time.h"
#include "sim.h"

namespace {

constexpr std::size_t LONG_LENGTH = MESSAGE_DATA_SIZE + sim::LONG_FRAME_EXCESS;
static_assert(LONG_LENGTH <= 0xFFFF, "the long frame's length must fit its field");

std::vector<std::uint8_t> frame_of(std::uint16_t id, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes(frame::HEADER_SIZE + data.size());
    frame::encode(bytes.data(), id, data.data(), data.size());
    return bytes;
}

// Sends on the client's record connection unless a record already could
// not go; false, and the client lost, when these cannot either.
bool send(Client* client, const std::uint8_t* bytes, std::size_t size) {
    client->lost = client->lost || io::send_all(client->record, bytes, size,
                                                io::now_ms() + RECORD_SEND_MS) != io::Status::ok;
    return !client->lost;
}

void send_frame(Client* client, std::uint16_t id, const std::vector<std::uint8_t>& data) {
    const std::vector<std::uint8_t> bytes = frame_of(id, data);
    send(client, bytes.data(), bytes.size());
}

// A pause writes the log out first; a stop waits until the answer is out,
// unless the log's reader has stalled and the write-out waits for it.
void pause_ms(int ms) {
    flush_log();
    os_time::sleep_us(static_cast<std::int64_t>(ms) * 1000);
}

// What the link is left with after a malformed or badly timed answer.
enum class After {
    in_step,      // the frame was well delimited: the unasked records follow as usual
    out_of_step,  // nothing follows; the client finds out by itself
    close,        // the simulator closes the client
    stall,        // nothing more goes out to this client
};

// The proper answer, its data and its whole frame, and where it was to go.
struct Bad_Answer {
    unsigned id;
    const char* name;
    const std::vector<std::uint8_t>& data;
    std::vector<std::uint8_t> frame;
    Client* client;
    std::mt19937& noise;
};

// The answer padded with zeros to a length the record cannot hold.
After send_long(const Bad_Answer& a) {
    // Sizes as unsigned: the Windows C runtime's printf has no %zu.
    log_inject("bad frame long for %u %s: length field %u, %u data bytes", a.id, a.name,
               static_cast<unsigned>(LONG_LENGTH), static_cast<unsigned>(LONG_LENGTH));
    std::vector<std::uint8_t> data = a.data;
    data.resize(LONG_LENGTH, 0);
    send_frame(a.client, static_cast<std::uint16_t>(a.id), data);
    return After::in_step;
}

// The header promises the whole answer; half of its data follows, then
// what `after` says.
After send_cut(const Bad_Answer& a, const char* kind, const char* then, After after) {
    const std::size_t half = a.data.size() / 2;
    log_inject("bad frame %s for %u %s: %u of %u data bytes, then %s", kind, a.id, a.name,
               static_cast<unsigned>(half), static_cast<unsigned>(a.data.size()), then);
    send(a.client, a.frame.data(), frame::HEADER_SIZE + half);
    return after;
}
After send_short(const Bad_Answer& a) { return send_cut(a, "short", "close", After::close); }
After send_stall(const Bad_Answer& a) { return send_cut(a, "stall", "nothing more", After::stall); }

After send_noise(const Bad_Answer& a) {
    std::uint8_t bytes[sim::NOISE_SIZE];
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(a.noise() & 0xFF);
    // Noise that began with the sync byte could pass for a frame's start.
    if (bytes[frame::SYNC_OFFSET] == frame::SYNC0)
        bytes[frame::SYNC_OFFSET] = static_cast<std::uint8_t>(~frame::SYNC0);
    log_inject("bad frame noise for %u %s: %u noise bytes", a.id, a.name,
               static_cast<unsigned>(sizeof bytes));
    send(a.client, bytes, sizeof bytes);
    return After::out_of_step;
}

// The whole answer in two pieces: the header late, the data later still.
After send_late(const Bad_Answer& a) {
    log_inject("bad frame late for %u %s: header after %d ms, data %d ms later", a.id, a.name,
               sim::LATE_HEADER_MS, sim::LATE_DATA_MS);
    pause_ms(sim::LATE_HEADER_MS);
    send(a.client, a.frame.data(), frame::HEADER_SIZE);
    pause_ms(sim::LATE_DATA_MS);
    send(a.client, a.frame.data() + frame::HEADER_SIZE, a.data.size());
    return After::in_step;
}

// The whole answer, one byte at a time.
After send_trickle(const Bad_Answer& a) {
    log_inject("bad frame trickle for %u %s: %u bytes, one each %d ms", a.id, a.name,
               static_cast<unsigned>(a.frame.size()), sim::TRICKLE_GAP_MS);
    for (std::size_t i = 0; i < a.frame.size() && send(a.client, &a.frame[i], 1); ++i)
        if (i + 1 < a.frame.size()) pause_ms(sim::TRICKLE_GAP_MS);
    return After::in_step;
}

// The answer's data as a record that no message of the catalogue is.
After send_unknown(const Bad_Answer& a) {
    log_inject("bad frame unknown for %u %s: sent as ID %u", a.id, a.name,
               static_cast<unsigned>(sim::UNKNOWN_ID));
    send_frame(a.client, sim::UNKNOWN_ID, a.data);
    return After::in_step;
}

// Well delimited, but carrying only the first `count` bytes of the answer.
After send_cropped(const Bad_Answer& a, const char* kind, std::size_t count) {
    log_inject("bad frame %s for %u %s: %u of %u data bytes, well delimited", kind, a.id, a.name,
               static_cast<unsigned>(count), static_cast<unsigned>(a.data.size()));
    send_frame(a.client, static_cast<std::uint16_t>(a.id),
               std::vector<std::uint8_t>(a.data.begin(), a.data.begin() + count));
    return After::in_step;
}
After send_empty(const Bad_Answer& a) { return send_cropped(a, "empty", 0); }
After send_one_byte(const Bad_Answer& a) {
    return send_cropped(a, "one-byte", a.data.empty() ? 0 : 1);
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
    {"long", send_long},        // well delimited, but longer than the record's data area
    {"short", send_short},      // cut part-way; the simulator then closes the client
    {"stall", send_stall},      // cut part-way; the simulator then sends nothing more
    {"noise", send_noise},      // generated bytes that do not start a frame
    {"late", send_late},        // whole, in two pieces: the header late, the data later
    {"trickle", send_trickle},  // whole, one byte at a time
    {"unknown", send_unknown},  // whole, under an ID of no message
    {"empty", send_empty},        // well delimited, with no data
    {"one-byte", send_one_byte},  // well delimited, with the answer's first byte only
};

void send_unsolicited(const std::vector<std::uint16_t>& ids, Client* client) {
    for (const std::uint16_t id : ids) {
        const std::vector<std::uint8_t> data = Unit::unsolicited_record(id, client->requests);
        send_frame(client, id, data);
        log_inject("unsolicited %u %s", static_cast<unsigned>(id), catalogue::name(id));
        log_frame(fields::Direction::response, id, data.data(), data.size());
    }
}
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

const char* Faulty_Unit::respond(const Request& request, Client* client) {
    const unsigned id = request.id;
    const char* name = catalogue::name(request.id);
    ++client->requests;
    log_frame(fields::Direction::request, request.id, request.data.data(), request.length);
    const auto chosen = faults_.results.find(request.id);
    const std::uint8_t result = chosen == faults_.results.end() ? 0 : chosen->second;
    const auto bad = faults_.bad_frames.find(request.id);
    const Bad_Frame_Kind* kind =
        bad != faults_.bad_frames.end() ? bad->second : faults_.bad_frame_for_all;
    After after = After::out_of_step;

    if (!catalogue::is_request(request.id)) {
        log_line("no answer %u %s: not a request the unit answers", id, name);
    } else {
        if (result != 0) log_inject("result %u for %u %s", static_cast<unsigned>(result), id, name);
        // The unit acts on every request it knows; the faults below only
        // change what reaches the client.
        const std::vector<std::uint8_t> answer =
            unit_.answer(request.id, request.data.data(), result);
        if (client->stalled) {
            log_inject("stall holds back the answer to %u %s", id, name);
        } else if (faults_.silent.count(request.id) != 0) {
            log_inject("silent, no answer to %u %s", id, name);
        } else if (kind) {
            after = kind->send(
                Bad_Answer{id, name, answer, frame_of(request.id, answer), client, noise_});
        } else {
            send_frame(client, request.id, answer);
            log_frame(fields::Direction::response, request.id, answer.data(), answer.size());
            after = After::in_step;
        }
    }
    if (after == After::in_step) send_unsolicited(faults_.unsolicited, client);
    if (after == After::stall) client->stalled = true;
    if (faults_.drop_after != 0 && client->requests == faults_.drop_after) {
        log_inject("drop after %lu requests", static_cast<unsigned long>(client->requests));
        return "dropped by --drop-after";
    }
    if (after == After::close) return "closed after a short frame";
    return client->lost ? "a record could not go out" : nullptr;
}
