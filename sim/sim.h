// What the parts of wuk-sim share: the log, the waits, the faults its
// options ask for, the unit behind them and the serving loop.
#ifndef WUK_SIM_H
#define WUK_SIM_H

#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "controller_link.h"
#include "fields.h"
#include "ports.h"
#include "sim_constants.h"
#include "socket_io.h"

// One line per event on stdout, buffered and written out before every
// wait, so that an answer goes out before the lines about it. The write
// out waits for the log's reader with the stop signals let in.
void flush_log();
// For the stop signal's handler: `line` (with its newline) after what has
// gone out, when that ends a line and standard output takes it at once;
// never waits.
void log_stop_line(const char* line);
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_inject(const char* format, ...) __attribute__((format(printf, 1, 2)));  // after LOG_INJECT
std::string hex_bytes(const std::uint8_t* data, std::size_t size);  // "xx xx", or "(no data)"
// A frame's line (its form in sim_constants.h): a request the unit took in,
// or a response it sent, with its brief fields from the field table.
void log_frame(fields::Direction as, std::uint16_t id, const std::uint8_t* data, std::size_t size);

// A stop signal (SIGINT, SIGTERM) ends the simulator only inside
// `stoppable`: a wait for a connection, a request or the log's reader, never
// a fault's pause. Every wait for a connection or a request runs inside
// `waiting`: the log goes out first.
void let_stops_in(bool in);
template <typename Wait>
auto stoppable(Wait wait) {
    let_stops_in(true);
    const auto result = wait();
    let_stops_in(false);
    return result;
}
template <typename Wait>
auto waiting(Wait wait) {
    flush_log();
    return stoppable(wait);
}

// The platform's pieces (platform_posix.cpp, platform_windows.cpp). A stop
// (SIGINT or SIGTERM; Ctrl+C or Ctrl+Break in a Windows console) writes its
// `stop:` line and ends the simulator with EXIT_OK, but only while let in:
// from hold_stops on, it waits until let_stops_in(true).
void hold_stops();
// The log's writes, in pieces of at most LOG_PIECE bytes, which a pipe
// takes whole once it has room (PIPE_BUF on POSIX): write_log writes one
// piece, or what the reader takes of it, and returns the bytes written, 0
// when nobody reads; a write that would wait for the reader lets a stop in
// meanwhile (POSIX). write_stop_line writes a stop's line only when the
// reader takes it at once; never waits.
constexpr std::size_t LOG_PIECE = 4096;
std::size_t write_log(const char* data, std::size_t size);
void write_stop_line(const char* line);
// True when descriptor `fd` of this process is open.
bool descriptor_is_open(int fd);
// Where an option applies: the bound ports go to a descriptor on POSIX, to
// a file on Windows.
enum class Where { everywhere, posix, windows };
extern const Where HERE;

// A malformed or badly timed answer (--bad-frame ID:KIND): a row of the
// table in faults.cpp; null for a name that is no kind.
struct Bad_Frame_Kind;
const Bad_Frame_Kind* find_bad_frame_kind(const std::string& name);
std::string bad_frame_kind_names();  // "long, short, ..."

struct Faults {
    std::map<std::uint16_t, std::uint8_t> results;  // --result: ID to nonzero result
    std::set<std::uint16_t> silent;
    std::vector<std::uint16_t> unsolicited;  // in the order given
    std::uint32_t drop_after = 0;            // 0: never
    std::map<std::uint16_t, const Bad_Frame_Kind*> bad_frames;
    const Bad_Frame_Kind* bad_frame_for_all = nullptr;  // --bad-frame *:KIND
};

struct Serve_Options {
    std::uint16_t ports[ports::COUNT] = {ports::UNIT_DEFAULTS[0], ports::UNIT_DEFAULTS[1],
                                         ports::UNIT_DEFAULTS[2], ports::UNIT_DEFAULTS[3]};
    int ports_fd = -1;       // where the bound ports go, or none
    std::string ports_file;  // or there (Windows), when not empty
    std::string pid_file;    // where the process id goes (Windows), when not empty
    std::string serial = sim::SERIAL_NUMBER;  // the version answer's, SERIAL_SIZE characters
    Faults faults;
};

// Tells the bound ports once all four listen, then serves client after
// client until a stop signal. sim::EXIT_ERROR, said on stderr, when a port
// cannot be bound or a wait fails.
int serve(const Serve_Options& options);

// The simulated unit. The answer's data, the response extent long, to a
// request of the catalogue (`request`: a whole data area, zero past what
// arrived); a nonzero `result` is reported in place of success and the
// request then changes nothing. Empty for an ID that is no request.
class Unit {
public:
    explicit Unit(const std::string& serial) : serial_(serial) {}
    std::vector<std::uint8_t> answer(std::uint16_t id, const std::uint8_t* request,
                                     std::uint8_t result);
    // An unasked record; its transaction status is `requests` truncated to a byte.
    static std::vector<std::uint8_t> unsolicited_record(std::uint16_t id, std::uint32_t requests);

private:
    std::string serial_;
    std::int64_t clock_offset_ms_ = 0;  // the unit's clock less the host's UTC
    std::uint8_t power_mode_ = sim::INITIAL_POWER_MODE;
    std::uint8_t link_mode_ = sim::INITIAL_LINK_MODE;
};

struct Request {
    std::uint16_t id = 0;
    std::size_t length = 0;                              // data bytes the frame carried
    std::array<std::uint8_t, MESSAGE_DATA_SIZE> data{};  // zero past `length`
};

// One client, for as long as its request connection lasts. A client that
// takes no record in RECORD_SEND_MS takes none.
constexpr int RECORD_SEND_MS = 1000;
struct Client {
    io::Socket record = io::NO_SOCKET;
    std::uint32_t requests = 0;  // complete request frames so far
    bool stalled = false;        // a stall frame went out; nothing more follows it
    bool lost = false;           // a record could not go out (in time)
};

// The unit behind its faults: logs the request, lets the unit act on it
// and sends what the faults let through; why the client is to go, or null.
class Faulty_Unit {
public:
    Faulty_Unit(const Faults& faults, const std::string& serial)
        : faults_(faults), unit_(serial), noise_(sim::NOISE_SEED) {}
    const char* respond(const Request& request, Client* client);

private:
    const Faults& faults_;
    Unit unit_;
    std::mt19937 noise_;
};

#endif
