/*
 * Turns one request into the bytes and the close decision the server acts on. respond() counts and
 * logs the request, lets the unit act on it, then hands the answer to deliver(), which holds it
 * back, frames it or spoils it as the options say. What must last from one request to the next for
 * a client, its request count and whether it has stalled, lives in the caller's Client_Tally.
 * Nothing is sent here: output gathers in the Reply, and the log lines are written as the
 * decisions fall.
 */
#include "responder.h"

#include "catalogue.h"
#include "controller_link.h"
#include "frame.h"
#include "log.h"
#include "record_frame.h"
#include "unit_clock.h"
#include "unsolicited.h"

namespace {

// Matches the %u in the log formats: a 16-bit value passed through "..." would otherwise be
// promoted to int.
unsigned as_unsigned(std::uint16_t id) { return static_cast<unsigned>(id); }

void append(std::vector<std::uint8_t>* out, const std::vector<std::uint8_t>& bytes) {
    out->insert(out->end(), bytes.begin(), bytes.end());
}

}  // namespace

// Keeps a reference, so the Options must outlive the Responder. The noise generator is seeded once
// here, not once per client.
Responder::Responder(const Options& options) : options_(options), noise_(options.seed) {}

Reply Responder::respond(const Request& request, Client_Tally* tally) {
    Reply reply;
    ++tally->requests;
    log_frame(sim::LOG_RX, request.id, request.data.data(), request.length);
    check_length(request);

    if (Unit::answers(request.id)) {
        const std::uint8_t result = injected_result(request.id);
        if (result != 0)
            log_line("%sresult %u for %u %s", sim::LOG_INJECT, static_cast<unsigned>(result),
                     as_unsigned(request.id), catalogue::name(request.id));
        // The unit acts on every request it knows; the faults below only
        // change what reaches the client.
        const std::vector<std::uint8_t> answer =
            unit_.answer(request.id, request.data.data(), result, host_utc_ms());
        deliver(request.id, answer, tally, &reply);
    } else {
        // An unknown ID gets neither an answer nor unsolicited records, but it has been counted
        // and can still set off the drop below.
        log_line("no answer %u %s: not a request the unit answers", as_unsigned(request.id),
                 catalogue::name(request.id));
    }

    // The request that reaches the count is handled first: with --drop-after 3 the third answer is
    // in the reply when the close reason is set. This reason replaces one left by a short frame.
    if (options_.drop_after != 0 && tally->requests == options_.drop_after) {
        log_line("%sdrop after %lu requests", sim::LOG_INJECT,
                 static_cast<unsigned long>(tally->requests));
        reply.close_reason = "dropped by --drop-after";
    }
    return reply;
}

// Only logs. A request of the wrong length is still answered, from the same data area. A negative
// extent stands for an entry count that cannot fit, so it is tested before the cast to an unsigned
// size.
void Responder::check_length(const Request& request) const {
    const catalogue::Message_Info* info = catalogue::find(request.id);
    if (!info || info->request_extent == catalogue::NOT_A_REQUEST) return;
    const int expected = catalogue::request_extent(request.id, request.data.data());
    if (expected < 0)
        log_line("bad length %u %s: %lu data bytes, and the entry count does not fit the data area",
                 as_unsigned(request.id), info->name, static_cast<unsigned long>(request.length));
    else if (request.length != static_cast<std::size_t>(expected))
        log_line("bad length %u %s: %lu data bytes, expected %d", as_unsigned(request.id),
                 info->name, static_cast<unsigned long>(request.length), expected);
}

// Zero means nothing to inject, which is why the results map holds nonzero values only.
std::uint8_t Responder::injected_result(std::uint16_t id) const {
    const auto found = options_.results.find(id);
    return found == options_.results.end() ? 0 : found->second;
}

// An entry for the ID itself wins over the one for all IDs; null means a well-formed frame. The
// pointer leads into the options, not to a copy.
const Bad_Kind* Responder::bad_kind(std::uint16_t id) const {
    const auto found = options_.bad_frames.find(id);
    if (found != options_.bad_frames.end()) return &found->second;
    return options_.bad_frame_for_all ? &options_.bad_frame_all_kind : nullptr;
}

// The faults are tried in a fixed order: stall, silent, bad frame. An ID that is both silent and
// set for a bad frame therefore sends nothing, and neither a stalled nor a silent answer is
// followed by unsolicited records.
void Responder::deliver(std::uint16_t id, const std::vector<std::uint8_t>& answer,
                        Client_Tally* tally, Reply* reply) {
    const char* name = catalogue::name(id);
    if (tally->stalled) {
        log_line("%sstall holds back the answer to %u %s", sim::LOG_INJECT, as_unsigned(id), name);
        return;
    }
    if (options_.silent.count(id) != 0) {
        log_line("%ssilent, no answer to %u %s", sim::LOG_INJECT, as_unsigned(id), name);
        return;
    }
    const Bad_Kind* kind = bad_kind(id);
    if (!kind) {
        log_frame(sim::LOG_TX, id, answer.data(), answer.size());
        append(&reply->bytes, record_frame(id, answer));
        send_unsolicited(*tally, reply);
        return;
    }

    const std::vector<std::uint8_t> bytes = bad_frame(*kind, id, answer, noise_);
    append(&reply->bytes, bytes);
    // Tells the data from the header in front of it; the noise case logs the whole size instead.
    const unsigned long data_sent = static_cast<unsigned long>(bytes.size() - frame::HEADER_SIZE);
    const unsigned long extent = static_cast<unsigned long>(answer.size());
    switch (*kind) {
        case Bad_Kind::long_frame:
            log_line("%sbad frame long for %u %s: length field %lu, %lu data bytes",
                     sim::LOG_INJECT, as_unsigned(id), name, data_sent, data_sent);
            // The frame is well delimited, so the stream stays in step.
            send_unsolicited(*tally, reply);
            break;
        case Bad_Kind::short_frame:
            log_line("%sbad frame short for %u %s: %lu of %lu data bytes, then close",
                     sim::LOG_INJECT, as_unsigned(id), name, data_sent, extent);
            // The server closes only once the queued bytes are out, so the client gets the cut
            // frame before the end of the connection.
            reply->close_reason = "closed after a short frame";
            break;
        case Bad_Kind::stall:
            log_line("%sbad frame stall for %u %s: %lu of %lu data bytes, then nothing more",
                     sim::LOG_INJECT, as_unsigned(id), name, data_sent, extent);
            // From now on deliver() returns at its first test. The client's later requests are
            // still counted and acted on by the unit.
            tally->stalled = true;
            break;
        case Bad_Kind::noise:
            log_line("%sbad frame noise for %u %s: %lu noise bytes", sim::LOG_INJECT,
                     as_unsigned(id), name, static_cast<unsigned long>(bytes.size()));
            // The connection stays open and later answers still go out, but no unsolicited records
            // follow the noise.
            break;
    }
}

// Runs after each well-formed or long answer. An ID listed twice is sent twice, and the silent and
// bad-frame options do not touch these records.
void Responder::send_unsolicited(const Client_Tally& tally, Reply* reply) const {
    for (const std::uint16_t id : options_.unsolicited) {
        const std::vector<std::uint8_t> data = unsolicited_record(id, tally.requests);
        log_line("%sunsolicited %u %s", sim::LOG_INJECT, as_unsigned(id), catalogue::name(id));
        log_frame(sim::LOG_TX, id, data.data(), data.size());
        append(&reply->bytes, record_frame(id, data));
    }
}
