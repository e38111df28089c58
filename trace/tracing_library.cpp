// The tracing wuketc_gen: put in place of the controller library, it loads
// the real library at the first call, forwards every call to it unchanged,
// and logs each call as one line of the trace format (trace_format.h).
//
// Nothing happens at load time: the state below is zero-initialised data,
// and the real library is looked for, loaded and checked at the first call.
// Each call formats its line into one static buffer: no allocation per call.
//
// Only the program's calls are logged: those of the thread that made the
// first call (the program's etc_Init). A call from any other thread (a
// thread of the real library's own) goes straight to the real function,
// unlogged, and is counted in one note at the end of the run. A call that
// arrives on the program's thread while one of the program's is in
// progress is the real library's own too: on Linux its calls to its own
// exported functions bind to these, the first of the names the process
// loaded. The line buffer and the rest are the program's thread's alone;
// other threads read only the state, once the real library is loaded.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controller_link.h"
#include "identity.h"
#include "os_time.h"
#include "real_library.h"
#include "trace_format.h"
#include "trace_log.h"
#include "results.h"

namespace {

enum class State { not_started, forwarding, refused };

struct Tracer {
    // Set to forwarding only once `real` is whole.
    std::atomic<State> state;
    // Refused for the log: every call returns the log's refusal, else the
    // real library's (which a call from its start-up code gets too).
    std::atomic<bool> log_refused;
    std::atomic<unsigned long> program_thread;  // 0 until the first call
    std::atomic<unsigned long> other_calls;     // from other threads
    bool in_call;  // a program call is in progress
    real_library::Functions real;
    std::uint64_t calls;
    double first_call;  // monotonic seconds, when the run's first call started
    char real_path[real_library::PATH_SIZE];
    char reason[real_library::REASON_SIZE];
    char identity[identity::TEXT_SIZE];
    char line[trace_format::MAX_LINE + 1];
    // A write's data as the program passed it, taken before the real
    // library sees it: a vendor's library may write on it, const or not.
    std::uint8_t written[MESSAGE_DATA_SIZE];
};

Tracer tracer;

std::uint8_t refused() {
    return tracer.log_refused.load(std::memory_order_relaxed) ? trace_result::LOG_REFUSED
                                                              : trace_result::REAL_LIBRARY_REFUSED;
}

// When a call started, on both clocks.
struct Call_Start {
    std::int64_t wall_us;
    double monotonic;
};

// Seconds of the monotonic clock, as the log writes times and durations.
double monotonic_seconds() { return static_cast<double>(os_time::monotonic_us()) / 1e6; }

Call_Start now() { return {os_time::utc_us(), monotonic_seconds()}; }

// An address inside this library. Not one of its exported functions: another
// copy of the tracing library loaded as the real one would have its
// references to those bound to the first copy's, and take that copy for
// its own self.
const void* self() { return &tracer; }

// Marks a program call in progress for its whole length.
class Program_Call {
public:
    Program_Call() { tracer.in_call = true; }
    ~Program_Call() { tracer.in_call = false; }
    Program_Call(const Program_Call&) = delete;
    Program_Call& operator=(const Program_Call&) = delete;
};

// True on the program's thread: the one that made the first call.
bool program_thread() {
    const unsigned long self_thread = os_time::thread_id();
    unsigned long first = 0;
    return tracer.program_thread.compare_exchange_strong(first, self_thread) || first == self_thread;
}

// The real library's own call: its function, or before it is loaded (a
// call from its start-up code), the tracing library's refusal. The
// function is read only once the state says it is there.
template <typename Function, typename... Args>
std::uint8_t own_call(Function real_library::Functions::*function, Args... args) {
    return tracer.state.load(std::memory_order_acquire) == State::forwarding
               ? (tracer.real.*function)(args...)
               : refused();
}

template <typename Function, typename... Args>
std::uint8_t other_thread_call(Function real_library::Functions::*function, Args... args) {
    tracer.other_calls.fetch_add(1, std::memory_order_relaxed);
    return own_call(function, args...);
}

// At the run's end: how many calls other threads made, when any did.
void note_other_threads() {
    const unsigned long calls = tracer.other_calls.load();
    if (calls == 0) return;
    static char note[256];
    const std::size_t n = trace_format::write_threads_note(note, sizeof note, os_time::process_id(), calls);
    if (n > 0) trace_log::write_line(note, n);
}

// The real library's path for the log and the messages: a line break in it
// would split the line that names it.
bool one_line(char* path) {
    bool clean = true;
    for (char* c = path; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) {
            *c = '?';
            clean = false;
        }
    return clean;
}

void refuse() {
    tracer.state.store(State::refused, std::memory_order_release);
    std::fprintf(stderr, "wuketc_gen trace: cannot use real library \"%s\": %s\n",
                 tracer.real_path, tracer.reason);
    const std::size_t n = trace_format::write_refusal_note(tracer.line, sizeof tracer.line,
                                                           tracer.real_path, tracer.reason);
    if (n > 0) trace_log::write_line(tracer.line, n);
}

// The run's start: the log, its header, the real library checked, hashed
// and loaded. Done before the first call's clock starts, so that its
// duration is the real library's alone.
void start() {
    bool chosen = real_library::choose_path(self(), tracer.real_path, sizeof tracer.real_path,
                                            tracer.reason, sizeof tracer.reason);
    if (!chosen) {
        tracer.real_path[0] = '\0';
    } else if (!one_line(tracer.real_path)) {
        std::snprintf(tracer.reason, sizeof tracer.reason, "a control character in the path");
        chosen = false;
    }

    char start_utc[trace_format::UTC_TEXT_SIZE];
    trace_format::format_utc(os_time::utc_us(), start_utc);
    const char* unusable = identity::describe(chosen ? tracer.real_path : "", tracer.identity,
                                              sizeof tracer.identity);
    if (unusable != nullptr) {
        std::snprintf(tracer.reason, sizeof tracer.reason, "%s", unusable);
        chosen = false;
    }
    const std::size_t n = trace_format::write_header(tracer.line, sizeof tracer.line,
                                                     os_time::process_id(), start_utc,
                                                     tracer.identity, tracer.real_path);
    // A run that cannot be traced is refused, with the log's own result, as
    // one whose real library cannot be used: nothing reaches the unit
    // untraced.
    char log_reason[real_library::REASON_SIZE];
    if (!trace_log::start(tracer.line, n, log_reason, sizeof log_reason)) {
        tracer.log_refused.store(true, std::memory_order_relaxed);
        tracer.state.store(State::refused, std::memory_order_release);
        std::fprintf(stderr, "wuketc_gen trace: cannot use log \"%s\": %s\n", trace_log::name(), log_reason);
        return;
    }
    std::atexit(note_other_threads);

    if (chosen && real_library::load(tracer.real_path, self(), &tracer.real, tracer.reason,
                                     sizeof tracer.reason))
        tracer.state.store(State::forwarding, std::memory_order_release);
    else
        refuse();
}

// True when the call may go to the real library.
bool forwarding() {
    if (tracer.state.load(std::memory_order_relaxed) == State::not_started) start();
    return tracer.state.load(std::memory_order_relaxed) == State::forwarding;
}

void log_call(trace_format::Call& call, const Call_Start& started, const std::uint8_t* data) {
    const double ended = monotonic_seconds();
    if (tracer.calls == 0) tracer.first_call = started.monotonic;
    call.sequence = ++tracer.calls;
    call.pid = os_time::process_id();
    call.duration = ended - started.monotonic;
    char wall[trace_format::UTC_TEXT_SIZE];
    trace_format::format_utc(started.wall_us, wall);
    const std::size_t n = trace_format::write_call(tracer.line, sizeof tracer.line, wall,
                                                   started.monotonic - tracer.first_call, call, data);
    trace_log::write_line(tracer.line, n);
}

trace_format::Call record_call(trace_format::Function function, const std::uint16_t* message_id,
                               const std::uint8_t* data, std::uint8_t result) {
    trace_format::Call call;
    call.function = function;
    call.result = result;
    call.message_id_given = message_id != nullptr;
    call.message_id = message_id != nullptr ? *message_id : 0;
    call.data_given = data != nullptr;
    return call;
}

}  // namespace

extern "C" {

WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t* address, int port1, int port2,
                                             int port3, int port4, int final_byte) {
    if (!program_thread())
        return other_thread_call(&real_library::Functions::init, address, port1, port2, port3, port4,
                                 final_byte);
    if (tracer.in_call)
        return own_call(&real_library::Functions::init, address, port1, port2, port3, port4, final_byte);
    const Program_Call in_progress;
    const bool go = forwarding();
    const Call_Start started = now();
    // The arguments as the program passed them.
    trace_format::Call call;
    call.function = trace_format::Function::etc_Init;
    call.address_given = address != nullptr;
    if (address != nullptr) std::memcpy(call.address, address, sizeof call.address);
    const int ports[4] = {port1, port2, port3, port4};
    std::memcpy(call.ports, ports, sizeof call.ports);
    call.final_byte = final_byte;
    call.result = go ? tracer.real.init(address, port1, port2, port3, port4, final_byte) : refused();
    log_call(call, started, nullptr);
    return call.result;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t* message_id,
                                              const std::uint8_t* data) {
    if (!program_thread()) return other_thread_call(&real_library::Functions::write, message_id, data);
    if (tracer.in_call) return own_call(&real_library::Functions::write, message_id, data);
    const Program_Call in_progress;
    const bool go = forwarding();
    const Call_Start started = now();
    // The request as the program passed it, taken before the real library
    // sees it.
    trace_format::Call call = record_call(trace_format::Function::etc_Write, message_id, data, 0);
    if (data != nullptr) std::memcpy(tracer.written, data, sizeof tracer.written);
    call.result = go ? tracer.real.write(message_id, data) : refused();
    log_call(call, started, tracer.written);
    return call.result;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t* message_id, std::uint8_t* data) {
    if (!program_thread()) return other_thread_call(&real_library::Functions::read, message_id, data);
    if (tracer.in_call) return own_call(&real_library::Functions::read, message_id, data);
    const Program_Call in_progress;
    const bool go = forwarding();
    const Call_Start started = now();
    const std::uint8_t result =
        go ? tracer.real.read(message_id, data) : refused();
    // As the real library left the record, whatever the result.
    trace_format::Call call = record_call(trace_format::Function::etc_Read, message_id, data, result);
    log_call(call, started, data);
    return result;
}

}  // extern "C"
