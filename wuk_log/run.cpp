/*
 * Turns the text of a trace log into Run objects. load picks one run by number and Log::next goes
 * through them in turn; both get their reader from open_reader and hand it to fill. fill copies
 * the header and the calls, then make_steps pairs writes with reads and judges each pair, and
 * read_unit takes the serial number, software and clock from the answers. That order is needed:
 * the steps point into the calls, and read_unit walks the steps.
 */
#include "run.h"

#include <memory>

#include "catalogue.h"
#include "controller_link.h"
#include "log_file.h"
#include "messages.h"
#include "results.h"
#include "run_reader.h"
#include "start_up.h"

namespace wuk_log {
namespace {

// The text has exactly `size` characters: a byte past the kept data reads as 0 and becomes '.'.
std::string characters(const Logged_Call& call, std::size_t at, std::size_t size) {
    std::string text;
    for (std::size_t i = at; i < at + size; ++i) {
        const std::uint8_t c = call.byte(i);
        text += c >= 32 && c < 127 ? static_cast<char>(c) : '.';
    }
    return text;
}

void read_header(std::string_view line, Run* run) {
    for (std::size_t i = 0; i < trace_format::HEADER_FIELD_COUNT; ++i) {
        // The buffer is static and so shared by all calls of this function; its text is copied
        // into the header before the next key is read. A key for which header_value gives false is
        // left out, and `why` is not used.
        static char value[8192];
        const char* why = nullptr;
        if (trace_format::header_value(line, trace_format::HEADER_FIELDS[i].key, value, sizeof value, &why))
            run->header.emplace_back(trace_format::HEADER_FIELDS[i].key, value);
    }
}

// Each write opens a step, the read after it closes it, as the program
// calls them.
void make_steps(Run* run) {
    static std::uint8_t area[MESSAGE_DATA_SIZE];
    for (const Logged_Call& c : run->calls) {
        if (c.call.function == trace_format::Function::etc_Init) {
            if (run->init == nullptr) run->init = &c;
            continue;
        }
        // A step is open while it has no read. A read with no open step gets one of its own with a
        // null write. Write, read, read, write thus gives three steps: a full pair, a lone read
        // and a lone write.
        const bool open = !run->steps.empty() && run->steps.back().read == nullptr;
        if (c.call.function == trace_format::Function::etc_Write || !open)
            run->steps.push_back({static_cast<int>(run->steps.size()) + 1, nullptr, nullptr, {}, {}});
        Step& step = run->steps.back();
        if (c.call.function == trace_format::Function::etc_Write)
            step.write = &c;
        else
            step.read = &c;
    }
    for (Step& step : run->steps) {
        step_rule::Step& s = step.judged;
        // These values stand for what a missing half would have told. A read that delivered no
        // answer replaces only the read status.
        s = {0, false, 0, result::CONNECTION_LOST, 0, catalogue::NO_RESULT};
        if (step.write != nullptr) {
            s.request_id = step.write->call.message_id;
            s.sent = true;
            s.send_status = step.write->call.result;
        }
        if (step.read != nullptr) {
            s.read_status = step.read->call.result;
            if (read_delivered(s.read_status)) {
                s.answer_id = step.read->call.message_id;
                // The area is static and the kept data lacks its trailing zeros, so without
                // clearing, bytes of the previous answer would remain behind this one.
                std::fill(area, area + MESSAGE_DATA_SIZE, 0);
                std::copy(step.read->data, step.read->data + step.read->size, area);
                s.unit_result = step_rule::unit_result(s.answer_id, area);
            }
        }
        // With no read the failure is read_failed whatever the write returned, and judge is not
        // asked; failure_text then reports that the run ends.
        step.failure = step.read == nullptr ? step_rule::Failure::read_failed : step_rule::judge(s);
    }
}

// The unit's serial number and software from its first version answer,
// its clock from its first time answer against the PC's at the request.
void read_unit(Run* run) {
    const Logged_Call* time_request = nullptr;
    for (const Step& step : run->steps) {
        if (step.write != nullptr && step.write->call.message_id == msg::GET_TIME && time_request == nullptr)
            time_request = step.write;
        const Logged_Call* read = step.read;
        if (read == nullptr || !read_delivered(read->call.result)) continue;
        if (read->call.message_id == msg::VERSION && !run->unit_named) {
            run->unit_named = true;
            run->serial = characters(*read, version_response::D_SERIAL, version_response::SERIAL_SIZE);
            const std::string v = characters(*read, version_response::D_VERSION, version_response::VERSION_SIZE);
            char shown[16];
            std::snprintf(shown, sizeof shown, version_response::SOFTWARE_VERSION_FORMAT, v[0], v[1], v[2], v[3]);
            run->software = shown;
        }
        if (read->call.message_id == msg::GET_TIME && time_request != nullptr && !run->clock_known) {
            auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(read->byte(i)); };
            // Low byte first: 0x10 0x27 0 0 is 0x2710, or 10000 seconds.
            const std::int32_t seconds = static_cast<std::int32_t>(
                u(time_data::D_SECONDS) | u(time_data::D_SECONDS + 1) << 8 |
                u(time_data::D_SECONDS + 2) << 16 | u(time_data::D_SECONDS + 3) << 24);
            const std::uint32_t ms = u(time_data::D_MILLISECONDS) | u(time_data::D_MILLISECONDS + 1) << 8;
            const double asked = static_cast<double>(time_request->call.wall_us) / 1e6;
            run->clock_known = true;
            // With the unit at 1000 s and 500 ms and the request at 1000.2 s, the offset is +0.3
            // s. If the read began at 1000.4 s and took 0.1 s, the window is 0.3 s.
            run->clock.seconds = seconds + ms / 1000.0 - asked;
            run->clock.window_seconds =
                static_cast<double>(read->call.wall_us) / 1e6 + read->call.duration - asked;
        }
    }
}

}  // namespace

const std::string* Run::value(const char* key) const {
    for (const auto& field : header)
        if (field.first == key) return &field.second;
    return nullptr;
}

std::size_t listed_steps() { return sizeof start_up::STEPS / sizeof start_up::STEPS[0]; }

namespace {

std::unique_ptr<run_reader::Reader> open_reader(const std::string& path) {
    auto reader = std::make_unique<run_reader::Reader>();
    reader->prefix = PREFIX;
    reader->path = path;
    std::string reason;
    reader->file = log_file::open(log_file::path_of(path), &reason);
    if (reader->file == nullptr) {
        std::fprintf(stderr, "%s: %s: cannot open: %s\n", PREFIX, path.c_str(), reason.c_str());
        return nullptr;
    }
    return reader;
}

// The run the reader has read, its calls handed out into `run`.
bool fill(run_reader::Reader& reader, unsigned long number, Run* run) {
    // `run` must be new, since header, calls and bytes are appended to. When the result is false
    // it may be left partly filled.
    run->file = reader.path;
    run->number = number;
    run->header_line = reader.run_lines[0].number;
    read_header(run_reader::header(reader), run);
    static std::uint8_t area[MESSAGE_DATA_SIZE];
    run->calls.reserve(reader.run_lines.size());
    for (;;) {
        trace_format::Call call;
        const std::uint8_t next = run_reader::next(reader, &call, area);
        if (next == replay_result::BEYOND_THE_END) break;
        if (next != replay_result::OK) return false;
        // Trailing zeros are dropped, as Logged_Call::byte gives 0 past the end: data 5, 0, 7 and
        // then only zeros keeps 3 bytes. An etc_Init call keeps none.
        std::size_t kept = call.function == trace_format::Function::etc_Init ? 0 : MESSAGE_DATA_SIZE;
        while (kept > 0 && area[kept - 1] == 0) --kept;
        // The data pointer stays null here, because `bytes` may move as it grows; `at` holds the
        // offset until all calls are in.
        run->calls.push_back({{call.wall_us, call.since_first, call.duration, call.function, call.message_id,
                               call.result},
                              nullptr,
                              static_cast<std::uint32_t>(run->bytes.size()),
                              static_cast<std::uint16_t>(kept)});
        run->bytes.insert(run->bytes.end(), area, area + kept);
    }
    // The run's lines are read: only its calls are kept.
    std::string().swap(reader.run_text);
    // Swapping with an empty vector gives the memory back, which clear() need not do. The header
    // and the calls must have been read by then.
    std::vector<run_reader::Kept_Line>().swap(reader.run_lines);
    run->bytes.shrink_to_fit();
    // Set only after shrink_to_fit, which may move the bytes once more.
    for (Logged_Call& c : run->calls) c.data = run->bytes.data() + c.at;
    if (!run->calls.empty()) {
        const Call_Facts& last = run->calls.back().call;
        run->run_time_s = last.since_first + last.duration - run->calls.front().call.since_first;
    }
    make_steps(run);
    read_unit(run);
    return true;
}

}  // namespace

bool load(const std::string& path, unsigned long wanted, Run* run, unsigned long* runs) {
    *runs = 0;
    const std::unique_ptr<run_reader::Reader> reader = open_reader(path);
    if (reader == nullptr) return false;
    const std::uint8_t status = run_reader::read_run(*reader, wanted);
    *runs = reader->runs;
    // A wanted number of 0 asks for the last run, whose number is the count of runs seen.
    return status == replay_result::OK && fill(*reader, wanted != 0 ? wanted : reader->runs, run);
}

Log::Log(const std::string& path) : reader_(open_reader(path)) {}
// Defined here, where run_reader::Reader is a complete type; the header only declares it, and
// unique_ptr needs the whole type to delete it.
Log::~Log() = default;

bool Log::opened() const { return reader_ != nullptr; }

Log::Next Log::next(Run* run) {
    // A log that could not be opened ends at once, so a caller must ask opened() to tell that from
    // a log read to its end.
    if (reader_ == nullptr) return Next::end;
    const std::uint8_t status = run_reader::read_next_run(*reader_);
    if (status == replay_result::BEYOND_THE_END) return Next::end;
    if (status != replay_result::OK) return Next::bad_run;
    return fill(*reader_, reader_->runs, run) ? Next::run : Next::bad_run;
}

std::string failure_text(const Step& step) {
    const step_rule::Step& s = step.judged;
    char text[160];
    switch (step.failure) {
    case step_rule::Failure::none: return "";
    case step_rule::Failure::not_sent: return "nothing was sent";
    case step_rule::Failure::send_failed:
        std::snprintf(text, sizeof text, "write %d %s", s.send_status, result::text(s.send_status));
        return text;
    case step_rule::Failure::read_failed:
        if (step.read == nullptr) return "no read: the run ends";
        std::snprintf(text, sizeof text, "read %d %s", s.read_status, result::text(s.read_status));
        return text;
    case step_rule::Failure::out_of_turn:
        std::snprintf(text, sizeof text, "answered by %d %s", s.answer_id, catalogue::name(s.answer_id));
        return text;
    case step_rule::Failure::unit_result:
        std::snprintf(text, sizeof text, "unit result %d", s.unit_result);
        return text;
    }
    return "";
}

}  // namespace wuk_log
