// One run of a trace log, as wuk-log compares and tabulates it: read by the
// format's one strict reader (run_reader.h), its calls kept, its writes and
// reads paired into steps judged by the one rule for a failed step
// (step_rule.h), and what the unit told of itself.
#ifndef WUK_LOG_RUN_H
#define WUK_LOG_RUN_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "step_rule.h"
#include "trace_format.h"

namespace run_reader {
struct Reader;
}

namespace wuk_log {

// The prefix of every line wuk-log writes on standard error.
constexpr char PREFIX[] = "wuk-log";

// What is compared and tabulated of a call, no more: a long run holds
// many.
struct Call_Facts {
    std::int64_t wall_us;  // its start, microseconds since 1970-01-01 00:00 UTC
    double since_first;    // seconds since the run's first call
    double duration;       // seconds
    trace_format::Function function;
    std::uint16_t message_id;
    std::uint8_t result;
};

struct Logged_Call {
    Call_Facts call;
    const std::uint8_t* data;  // the data area up to its last byte not 0, in the run's `bytes`
    std::uint32_t at;          // where in `bytes`
    std::uint16_t size;

    // Data byte `offset`, 0 past the bytes kept.
    std::uint8_t byte(std::size_t offset) const { return offset < size ? data[offset] : 0; }
};

// A write and the read after it, as the program makes each step.
struct Step {
    int number;                       // from 1, in the run's order
    const Logged_Call* write;         // null: none before this read
    const Logged_Call* read;          // null: the run ended first
    step_rule::Step judged;
    step_rule::Failure failure;
};

struct Clock_Offset {
    double seconds;         // the unit's clock minus the PC's at the request
    double window_seconds;  // from the request to the end of the read that brought the answer
};

// Its steps point into its calls: a run is not copied.
struct Run {
    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    std::string file;           // as named
    unsigned long number = 0;   // from 1
    unsigned long header_line = 0;
    std::vector<std::pair<std::string, std::string>> header;  // every known key given, unquoted
    std::vector<Logged_Call> calls;
    std::vector<std::uint8_t> bytes;  // every call's data, one after another
    const Logged_Call* init = nullptr;
    std::vector<Step> steps;
    bool unit_named = false;  // a version answer was read
    std::string serial, software;
    bool clock_known = false;
    Clock_Offset clock{};
    double run_time_s = 0;    // from the first call's start to the last one's end

    // The header's value of `key`, or null.
    const std::string* value(const char* key) const;
};

// The steps of the program's start-up list: what steps_ok counts against.
std::size_t listed_steps();

// Opens `path` and reads its run `wanted` (1 for the first, 0 for the
// last) into `run`; a log or run that cannot be read is told on standard
// error ("wuk-log: FILE:LINE: REASON") and gives false. `runs` is then the
// log's runs seen, all of them when the run asked for is past the last.
bool load(const std::string& path, unsigned long wanted, Run* run, unsigned long* runs);

// A log's runs in turn, in one pass over it, one run held at a time.
class Log {
public:
    explicit Log(const std::string& path);  // a log that cannot be opened is told
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    bool opened() const;
    // The next run into `run` (a new one), a run that cannot be read (told,
    // and the pass goes on where it can), or the end.
    enum class Next { run, bad_run, end };
    Next next(Run* run);

private:
    std::unique_ptr<run_reader::Reader> reader_;
};

// A step's failure in words: "write 4 connection lost", "unit result 7".
std::string failure_text(const Step& step);

}  // namespace wuk_log

#endif
