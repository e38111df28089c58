// The stand-in library against the simulator on loopback: every request of
// the catalogue out and its record back, and every failure result, each
// with the simulator fault that shows it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "controller_link.h"
#include "frame.h"
#include "hex_text.h"
#include "messages.h"
#include "link_waits.h"
#include "child_process.h"
#include "results.h"
#include "sim_constants.h"
#include "test_paths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const std::uint8_t LOOPBACK[4] = {127, 0, 0, 1};

// As the simulator logs a frame's data.
std::string hex(const Bytes& bytes) {
    return bytes.empty() ? "(no data)" : hex_of(bytes.data(), bytes.size(), " ");
}

std::uint8_t connect(const Sim_Process& sim) {
    const auto& p = sim.ports();
    return etc_Init(LOOPBACK, p[0], p[1], p[2], p[3], 0);
}

std::uint8_t write(std::uint16_t id, const Bytes& data) {
    Message_Record record{};
    record.message_id = id;
    std::copy(data.begin(), data.end(), record.data);
    return etc_Write(&record.message_id, record.data);
}

struct Response {
    std::uint8_t result;
    std::uint16_t id;
    Bytes data;  // the whole data area
};

Response read() {
    Message_Record record;
    std::memset(&record, 0xEE, sizeof record);
    Response r;
    r.result = etc_Read(&record.message_id, record.data);
    r.id = record.message_id;
    r.data.assign(record.data, record.data + MESSAGE_DATA_SIZE);
    return r;
}

Bytes prefix(const Bytes& data, std::size_t n) { return Bytes(data.begin(), data.begin() + n); }

int open_descriptors() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
    closedir(dir);
    return n;
}

Bytes bst_request(std::uint8_t entries) {
    Bytes d(14 + 132 * entries, 0);
    d[4] = 3;        // D4 3
    d[8] = 18;       // D8 BeaconId 18
    d[13] = entries; // D13 entry count
    for (std::uint8_t i = 0; i < entries; ++i) d[14 + 132 * i + 2] = entries == 1 ? 1 : i;
    return d;
}

struct Exchange {
    const char* name;
    std::uint16_t id;
    Bytes request;   // exactly the bytes of the message's extent
    Bytes response;  // D0 onwards of the answer; the rest of the area is 0
};

Bytes version_answer() {
    const std::string text = std::string(sim::SERIAL_NUMBER) + sim::SOFTWARE_VERSION;
    return Bytes(text.begin(), text.end());
}

const Exchange EXCHANGES[] = {
    {"single_bst", 17, {}, {0}},
    {"power_mode", 1405, {1, 2}, {0, 0, 2}},
    {"carrier_frequency", 1406, {1, 0, 0, 9}, {0, 0, 9}},
    {"uplink_parameters", 1407, {1, 3}, {0, 0, 3}},
    {"link_mode", 2450, {0, 3}, {0}},
    {"dsrc_configuration", 2455,
     {0, 0, 0, 0, 20, 0, 0x82, 0, 0x82, 0, 0x82, 0, 0x82, 0, 5, 0, 0, 0, 0}, {0}},
    {"bst_configuration_one_entry", 2457, bst_request(1), {0}},
    {"bst_configuration_two_entries", 2457, bst_request(2), {0}},
    {"set_time", 2459, {0, 0, 0, 0, 0x00, 0xf1, 0x53, 0x65, 0x10, 0x00}, {0}},
    {"unit_status", 2752, {}, {0, sim::INITIAL_POWER_MODE, sim::INITIAL_LINK_MODE}},
    {"version", 2772, {}, version_answer()},
};

void PrintTo(const Exchange& e, std::ostream* os) { *os << e.name; }

class Link_Exchange : public ::testing::TestWithParam<Exchange> {};

TEST_P(Link_Exchange, FrameOutAndRecordBack) {
    const Exchange& e = GetParam();
    Sim_Process sim({});
    ASSERT_EQ(connect(sim), result::OK);
    Bytes area(MESSAGE_DATA_SIZE, 0xCD);  // bytes past the extent must not travel
    std::copy(e.request.begin(), e.request.end(), area.begin());
    ASSERT_EQ(write(e.id, area), result::OK);

    const Response r = read();
    ASSERT_EQ(r.result, result::OK) << result::text(r.result);
    EXPECT_EQ(r.id, e.id);
    Bytes expected = e.response;
    expected.resize(MESSAGE_DATA_SIZE, 0);
    EXPECT_EQ(r.data, expected);

    // The answer goes out before the simulator logs it; its line follows the request's.
    ASSERT_TRUE(sim.wait_for_log("tx " + std::to_string(e.id) + " ", 3000)) << sim.log();
    const std::string rx = "rx " + std::to_string(e.id) + " ";
    const std::string log = sim.log();
    const std::size_t at = log.find(rx);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line.substr(line.find(": ") + 2), hex(e.request)) << line;
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, Link_Exchange, ::testing::ValuesIn(EXCHANGES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Link, GetTimeFollowsTheUnitsClockThatSetTimeSets) {
    Sim_Process sim({});
    ASSERT_EQ(connect(sim), result::OK);
    ASSERT_EQ(write(2460, {}), result::OK);
    Response r = read();
    ASSERT_EQ(r.result, result::OK);
    EXPECT_EQ(r.id, 2460);
    EXPECT_EQ(r.data[0], 0);
    const long now = static_cast<long>(std::time(nullptr));
    const long unit = static_cast<long>(r.data[4] | r.data[5] << 8 | r.data[6] << 16 |
                                        static_cast<std::uint32_t>(r.data[7]) << 24);
    EXPECT_LE(std::labs(unit - now), 2) << "starts on the host's UTC clock";
    EXPECT_LT(r.data[8] | r.data[9] << 8, 1000);

    // 1000000000 seconds, 500 ms.
    ASSERT_EQ(write(2459, {0, 0, 0, 0, 0x00, 0xca, 0x9a, 0x3b, 0xf4, 0x01}), result::OK);
    ASSERT_EQ(read().result, result::OK);
    ASSERT_EQ(write(2460, {}), result::OK);
    r = read();
    const long set = static_cast<long>(r.data[4] | r.data[5] << 8 | r.data[6] << 16 |
                                       static_cast<std::uint32_t>(r.data[7]) << 24);
    EXPECT_GE(set, 1000000000L);
    EXPECT_LE(set, 1000000002L);
}

TEST(Link, UnitStatusReflectsPowerAndLinkMode) {
    Sim_Process sim({});
    ASSERT_EQ(connect(sim), result::OK);
    for (const auto& [id, data] : std::vector<std::pair<std::uint16_t, Bytes>>{
             {1405, {1, 2}}, {2450, {0, 3}}, {2752, {}}}) {
        ASSERT_EQ(write(id, data), result::OK);
    }
    read();
    read();
    const Response r = read();
    EXPECT_EQ(r.id, 2752);
    EXPECT_EQ(prefix(r.data, 3), (Bytes{0, 2, 3}));
}

TEST(Link, UnsolicitedRecordsComeBetweenResponses) {
    Sim_Process sim({"--unsolicited", "2483,1408,1423"});
    ASSERT_EQ(connect(sim), result::OK);
    ASSERT_EQ(write(2455, Bytes(19, 0)), result::OK);
    const std::uint16_t order[] = {2455, 2483, 1408, 1423};
    for (const std::uint16_t id : order) {
        const Response r = read();
        ASSERT_EQ(r.result, result::OK);
        EXPECT_EQ(r.id, id);
    }
    EXPECT_EQ(read().result, result::TIMEOUT);
    EXPECT_NE(sim.log().find(sim::LOG_INJECT), std::string::npos);
}

TEST(Link, ChosenResultComesBack) {
    Sim_Process sim({"--result", "2455=5", "--result", "1406=7"});
    ASSERT_EQ(connect(sim), result::OK);
    ASSERT_EQ(write(2455, Bytes(19, 0)), result::OK);
    EXPECT_EQ(prefix(read().data, 1), Bytes{5});
    ASSERT_EQ(write(1406, {1, 0, 0, 9}), result::OK);
    EXPECT_EQ(prefix(read().data, 3), (Bytes{0, 7, 9}));
}

// Failure results of the three functions.

TEST(Link_Failure, BadArguments) {
    std::uint16_t id = 2772;
    std::uint8_t data[MESSAGE_DATA_SIZE] = {};
    EXPECT_EQ(etc_Init(nullptr, 4993, 4994, 4997, 4998, 0), result::BAD_ARGUMENT);
    for (const int bad : {0, -1, 65536}) {
        EXPECT_EQ(etc_Init(LOOPBACK, bad, 4994, 4997, 4998, 0), result::BAD_ARGUMENT) << bad;
        EXPECT_EQ(etc_Init(LOOPBACK, 4993, 4994, 4997, bad, 0), result::BAD_ARGUMENT) << bad;
    }
    EXPECT_EQ(etc_Write(nullptr, data), result::BAD_ARGUMENT);
    EXPECT_EQ(etc_Write(&id, nullptr), result::BAD_ARGUMENT);
    EXPECT_EQ(etc_Read(nullptr, data), result::BAD_ARGUMENT);
    EXPECT_EQ(etc_Read(&id, nullptr), result::BAD_ARGUMENT);
}

// Binds `fd` to a free port of 127.0.0.1; that address.
sockaddr_in bind_loopback(int fd) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return a;
}

// A port that is bound but does not listen refuses connections.
struct Refusing_Port {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = ntohs(bind_loopback(fd).sin_port);
    ~Refusing_Port() { close(fd); }
};

// A port whose connects are never answered: it listens with room for one
// waiting connection, which a filler takes, so the kernel drops every
// further connect request unanswered.
struct Silent_Port {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int port = 0;
    Silent_Port() {
        const sockaddr_in a = bind_loopback(fd);
        listen(fd, 0);
        port = ntohs(a.sin_port);
        connect(filler, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        pollfd done{filler, POLLOUT, 0};
        poll(&done, 1, 3000);  // the filler's handshake, on loopback
    }
    ~Silent_Port() {
        close(filler);
        close(fd);
    }
};

// One etc_Init that cannot connect: a refused port fails at once, whichever
// of the four it is; unanswered connects share one wait, long enough for
// Windows, which reports a refused connect only after trying again for one
// to two seconds. Either way no socket is left and the link is not up.
TEST(Link_Failure, ConnectionThatFailsLeavesNoSocket) {
    using std::chrono::milliseconds;
    enum Port { SIM, REFUSING, SILENT };
    const struct {
        const char* name;
        Port ports[4];
        std::uint8_t result;
        milliseconds at_least;  // room for Windows' retries
        milliseconds at_most;   // no hang
    } cases[] = {
        {"request port refused", {REFUSING, SIM, SIM, SIM}, result::REFUSED, milliseconds(0),
         milliseconds(3000)},
        {"second port refused", {SIM, REFUSING, SIM, SIM}, result::REFUSED, milliseconds(0),
         milliseconds(3000)},
        {"third port refused", {SIM, SIM, REFUSING, SIM}, result::REFUSED, milliseconds(0),
         milliseconds(3000)},
        {"fourth port refused", {SIM, SIM, SIM, REFUSING}, result::REFUSED, milliseconds(0),
         milliseconds(3000)},
        {"no connect answered", {SILENT, SILENT, SILENT, SILENT}, result::TIMEOUT,
         milliseconds(link_wait::CONNECT_MS - 100), milliseconds(6000)},
    };
    Sim_Process sim({});
    const Refusing_Port refusing;
    const Silent_Port silent;
    // A link left up by an earlier test of this process is closed by the
    // first etc_Init, failed or not: counted without it.
    ASSERT_EQ(etc_Init(LOOPBACK, refusing.port, refusing.port, refusing.port, refusing.port, 0),
              result::REFUSED);
    const int before = open_descriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ports[4];
        for (int i = 0; i < 4; ++i) {
            const int own[] = {sim.ports()[i], refusing.port, silent.port};
            ports[i] = own[c.ports[i]];
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(etc_Init(LOOPBACK, ports[0], ports[1], ports[2], ports[3], 0), c.result);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, c.at_least);
        EXPECT_LT(waited, c.at_most);
        EXPECT_EQ(open_descriptors(), before);
        std::uint16_t id = 2772;
        std::uint8_t data[MESSAGE_DATA_SIZE] = {};
        EXPECT_EQ(etc_Write(&id, data), result::NOT_CONNECTED);
        EXPECT_EQ(etc_Read(&id, data), result::NOT_CONNECTED);
    }
}

TEST(Link_Failure, UnknownOrOversizedRequest) {
    Sim_Process sim({});
    ASSERT_EQ(connect(sim), result::OK);
    EXPECT_EQ(write(9999, {}), result::UNKNOWN_MESSAGE);
    EXPECT_EQ(write(2483, {}), result::UNKNOWN_MESSAGE) << "sent by the unit, never requested";
    Bytes too_many(MESSAGE_DATA_SIZE, 0);
    too_many[13] = 54;  // 14 + 132 x 54 bytes exceed the data area
    EXPECT_EQ(write(2457, too_many), result::UNKNOWN_MESSAGE);
    EXPECT_EQ(write(2772, {}), result::OK) << "the link is still up";
}

TEST(Link_Failure, SilentUnitTimesOutAndTheLinkGoesOn) {
    Sim_Process sim({"--silent", "2460"});
    ASSERT_EQ(connect(sim), result::OK);
    ASSERT_EQ(write(2460, {}), result::OK);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read().result, result::TIMEOUT);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(link_wait::READ_MS - 50));
    EXPECT_LT(waited, std::chrono::seconds(3)) << "no hang";
    ASSERT_EQ(write(2772, {}), result::OK);
    EXPECT_EQ(read().id, 2772);
}

// The unit closes after one answer: the answer still comes, then every
// later read and write is lost, the first write even when the close came
// before it with no read between.
TEST(Link_Failure, DroppedConnectionIsLost) {
    enum Step { READ, WRITE, WAIT_FOR_CLOSE };
    const struct {
        const char* name;
        std::uint16_t answered;   // the one request answered before the drop
        std::vector<Step> after;  // each READ or WRITE gives CONNECTION_LOST
    } cases[] = {
        {"for writes and reads", 2772, {READ, WRITE, READ}},
        // The simulator logs the close once its connections are closed.
        {"by the next write", 2752, {WAIT_FOR_CLOSE, WRITE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim_Process sim({"--drop-after", "1"});
        ASSERT_EQ(connect(sim), result::OK);
        ASSERT_EQ(write(c.answered, {}), result::OK);
        EXPECT_EQ(read().result, result::OK);
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            switch (c.after[i]) {
            case READ: EXPECT_EQ(read().result, result::CONNECTION_LOST) << "step " << i + 1; break;
            case WRITE: EXPECT_EQ(write(2772, {}), result::CONNECTION_LOST) << "step " << i + 1; break;
            case WAIT_FOR_CLOSE: ASSERT_TRUE(sim.wait_for_log("close client", 3000)) << sim.log(); break;
            }
        }
    }
}

// The simulator's timings that the table below relies on. A late answer
// begins within a read's wait for a frame, each piece in time, and ends
// past that wait: a read that takes it takes longer than READ_MS, yet
// delivers it. A trickled answer keeps each byte in time and takes the
// whole frame too long, even the shortest answer trickled here, the
// version's.
static_assert(sim::LATE_HEADER_MS < link_wait::READ_MS,
              "a late header comes within the read's wait");
static_assert(sim::LATE_DATA_MS < link_wait::BYTE_MS, "a late answer's data come in time");
static_assert(sim::LATE_HEADER_MS + sim::LATE_DATA_MS > link_wait::READ_MS,
              "a late answer ends past the read's wait for a frame");
static_assert(sim::TRICKLE_GAP_MS < link_wait::BYTE_MS, "each trickled byte comes in time");
static_assert(static_cast<std::int64_t>(frame::HEADER_SIZE + version_response::EXTENT - 1) *
                      sim::TRICKLE_GAP_MS >
                  link_wait::FRAME_MS,
              "a trickled frame takes longer than a frame may");

// An answer that is malformed, or that starts late: the result of the read,
// how long it took, and whether the link stays in step for the next answer.
TEST(Link, MalformedOrLateAnswers) {
    using std::chrono::milliseconds;
    const struct {
        const char* kind;
        std::uint8_t result;
        std::uint8_t next_read;  // what the read after it gives
        milliseconds at_least;   // before the read returns
    } cases[] = {
        // skipped whole: the stream stays in step
        {"long", result::FRAME_TOO_LONG, result::OK, milliseconds(0)},
        {"short", result::FRAME_CUT_SHORT, result::CONNECTION_LOST, milliseconds(0)},
        // a byte wait without a further byte
        {"stall", result::FRAME_CUT_SHORT, result::CONNECTION_LOST,
         milliseconds(link_wait::BYTE_MS - 10)},
        {"noise", result::BAD_FRAME, result::CONNECTION_LOST, milliseconds(0)},
        // Each byte in time, but the frame takes longer than a frame may.
        {"trickle", result::FRAME_CUT_SHORT, result::CONNECTION_LOST,
         milliseconds(link_wait::FRAME_MS - 100)},
        // The header near the end of the read's wait for a frame, the data
        // after that wait: delivered whole.
        {"late", result::OK, result::OK, milliseconds(link_wait::READ_MS)},
        // Well delimited but short of the version's 12 bytes: refused, in step.
        {"empty", result::ANSWER_TOO_SHORT, result::OK, milliseconds(0)},
        {"one-byte", result::ANSWER_TOO_SHORT, result::OK, milliseconds(0)},
    };
    for (const auto& c : cases) {
        Sim_Process sim({"--bad-frame", std::string("2772:") + c.kind});
        ASSERT_EQ(connect(sim), result::OK);
        ASSERT_EQ(write(2772, {}), result::OK);
        // Only a link that stays in step is given a second request. After a
        // frame that ends the connection the unit may have closed already,
        // and a write that finds it gone loses the link before the read.
        if (c.next_read == result::OK) {
            ASSERT_EQ(write(2752, {}), result::OK) << c.kind;
        }
        const auto start = std::chrono::steady_clock::now();
        const Response first = read();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(first.result, c.result) << c.kind << "\n" << sim.log();
        if (c.result == result::OK) {
            EXPECT_EQ(first.id, 2772) << c.kind;
            EXPECT_EQ(prefix(first.data, version_answer().size()), version_answer()) << c.kind;
        }
        EXPECT_GE(waited, c.at_least) << c.kind;
        EXPECT_LT(waited, std::chrono::seconds(3)) << c.kind;
        const Response next = read();
        EXPECT_EQ(next.result, c.next_read) << c.kind;
        if (c.next_read == result::OK) {
            EXPECT_EQ(next.id, 2752) << c.kind << "\n" << sim.log();
        }
        EXPECT_TRUE(sim.wait_for_log(sim::LOG_INJECT, 3000)) << c.kind;
    }
}

TEST(Link, NewClientReplacesTheOld) {
    Sim_Process sim({});
    ASSERT_EQ(connect(sim), result::OK);
    ASSERT_EQ(connect(sim), result::OK);
    ASSERT_EQ(write(2772, {}), result::OK);
    EXPECT_EQ(read().id, 2772) << sim.log();
}

// A connection to the simulator's port `port`, made by hand.
int connect_by_hand(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << port;
    return s;
}

// Until a client is whole, what a port probe or a client that gave up
// left behind gives way to the next client, which is then served in full.
TEST(Link, LeftoversOfAnUnfinishedClientGiveWayToTheNext) {
    const struct {
        const char* what;
        int made;           // connections made by hand, in the library's order
        bool closed;        // and closed again before the next client comes
        bool while_served;  // made while another client is served, which they end
        const char* logged;
    } cases[] = {
        {"a request connection held open", 1, false, false, "close client: a new client arrived"},
        {"a port probe", 1, true, false, "close client: request connection ended"},
        {"a whole client gone before it was served", 4, true, true,
         "close client: a new client arrived"},
    };
    for (const auto& c : cases) {
        Sim_Process sim({});
        if (c.while_served) {
            ASSERT_EQ(connect(sim), result::OK) << c.what;
            // etc_Init is done once the system has the four connections; the
            // client is served once the simulator has accepted them all.
            ASSERT_TRUE(sim.wait_for_log("accept fourth connection", 3000)) << c.what << "\n"
                                                                           << sim.log();
        }
        std::vector<int> made;
        for (int role = 0; role < c.made; ++role) made.push_back(connect_by_hand(sim.ports()[role]));
        if (!c.while_served) {
            ASSERT_TRUE(sim.wait_for_log("accept request connection", 3000)) << c.what;
        }
        if (c.closed)
            for (const int s : made) close(s);
        // A new etc_Init first closes the connections of the one before.
        ASSERT_EQ(connect(sim), result::OK) << c.what;
        ASSERT_EQ(write(2772, {}), result::OK) << c.what;
        EXPECT_EQ(read().id, 2772) << c.what << "\n" << sim.log();
        EXPECT_TRUE(sim.wait_for_log(c.logged, 3000)) << c.what << "\n" << sim.log();
        if (!c.closed)
            for (const int s : made) close(s);
    }
}

// A connection on a record port while a client is served is none of its
// own: dropped at once, and the client is served on.
TEST(Link, StrayWhileAClientIsServedIsDropped) {
    Sim_Process sim({});
    ASSERT_EQ(connect(sim), result::OK);
    ASSERT_EQ(write(2772, {}), result::OK);
    ASSERT_EQ(read().id, 2772);
    const int stray = connect_by_hand(sim.ports()[1]);
    EXPECT_TRUE(sim.wait_for_log("drop record connection: it came out of the library's order", 3000))
        << sim.log();
    ASSERT_EQ(write(2752, {}), result::OK);
    EXPECT_EQ(read().id, 2752) << sim.log();
    close(stray);
}

// A stop signal ends the simulator with status 0 and its stop line last,
// whenever it comes; one during a late answer lets the answer out first.
TEST(Link, SimulatorStopsOnASignalWithItsAnswersOut) {
    const struct {
        int signal;
        const char* line;
        bool client;  // a client connected and its request sent
    } cases[] = {
        {SIGINT, "stop: SIGINT", false},
        {SIGTERM, "stop: SIGTERM", false},
        {SIGTERM, "stop: SIGTERM", true},
    };
    for (const auto& c : cases) {
        Sim_Process sim({"--bad-frame", "2772:late"});
        if (c.client) {
            ASSERT_EQ(connect(sim), result::OK);
            ASSERT_EQ(write(2772, {}), result::OK);
            ASSERT_TRUE(sim.wait_for_log(std::string(sim::LOG_INJECT) + "bad frame late", 3000)) << sim.log();
        }
        EXPECT_EQ(sim.stop(c.signal), sim::EXIT_OK) << c.line;
        const std::vector<std::string> lines = lines_of(sim.log());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.line) << sim.log();
        if (c.client) {
            const Response answer = read();
            EXPECT_EQ(answer.result, result::OK) << sim.log();
            EXPECT_EQ(answer.id, 2772);
        }
    }
}

// A stop signal ends the simulator at once even while its log waits for a
// reader that has stalled: the stop line may be lost with the pipe, the
// exit status is 0.
TEST(Link, SimulatorStopsWhileItsLogWaitsForAStalledReader) {
    constexpr int MOST_REQUESTS = 50;  // a page of log is a few requests' lines
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        Sim_Process sim({}, Log_Reader::stalled);
        ASSERT_EQ(connect(sim), result::OK);
        // Each answer goes out before its lines; once the pipe is full the
        // simulator waits for it and answers no more.
        bool log_full = false;
        for (int i = 0; i < MOST_REQUESTS && !log_full; ++i) {
            ASSERT_EQ(write(2772, {}), result::OK);
            log_full = read().result == result::TIMEOUT;
        }
        ASSERT_TRUE(log_full) << "the simulator kept answering";
        EXPECT_EQ(sim.stop(signal), sim::EXIT_OK);
    }
}

// The simulator's options take their value as the next word or after "=".
TEST(Simulator_Options, ValueAsTheNextWordOrAfterAnEqualsSign) {
    Sim_Process sim({"--silent=2460", "--result", "2455=5", "--bad-frame=2772:long"});
    ASSERT_EQ(connect(sim), result::OK);
    ASSERT_EQ(write(2460, {}), result::OK);
    EXPECT_EQ(read().result, result::TIMEOUT);
    ASSERT_EQ(write(2455, Bytes(19, 0)), result::OK);
    EXPECT_EQ(prefix(read().data, 1), Bytes{5});
    ASSERT_EQ(write(2772, {}), result::OK);
    EXPECT_EQ(read().result, result::FRAME_TOO_LONG);
}

// An unknown option is named as given: a letter alone, even inside a word
// of several; a long option by its word.
TEST(Simulator_Options, UnknownOptionsAreNamedAsGiven) {
    const struct {
        const char* words;
        const char* named;
    } cases[] = {
        {"-xy", "-x"},
        {"--silent 2772 -xy", "-x"},
        {"--bogus=1", "--bogus=1"},
        {"--help=1", "--help=1"},
        {"-- --help", "--help"},  // after "--" no word is an option, and none is wanted
    };
    for (const auto& c : cases) {
        const Finished run = run_program(
            {"/bin/sh", "-c", paths::sim() + " " + c.words + " 2>&1"}, 3000);
        EXPECT_EQ(run.exit_status, sim::EXIT_ERROR) << c.words;
        EXPECT_EQ(run.output,
                  std::string("wuk-sim: unknown option '") + c.named + "' (see --help)\n")
            << c.words;
    }
}

TEST(Simulator_Options, HelpAndUsageErrors) {
    const struct {
        std::vector<std::string> options;
        int exit_status;
    } cases[] = {
        {{"-h"}, sim::EXIT_OK},
        {{"--help"}, sim::EXIT_OK},
        {{"-hx"}, sim::EXIT_OK},  // the letters of one word in turn, h first
        {{"--silent"}, sim::EXIT_ERROR},                  // no value
        {{"--silent=2483"}, sim::EXIT_ERROR},             // no request
        {{"--unsolicited", "2483,2455"}, sim::EXIT_ERROR}, // 2455 is asked for
        {{"--bad-frame", "2772:slow"}, sim::EXIT_ERROR},  // no such kind
        {{"--help=1"}, sim::EXIT_ERROR},                  // takes no value
        {{"--ports", "0,0,0,0", "stray"}, sim::EXIT_ERROR},
        {{"--ports-fd", "three"}, sim::EXIT_ERROR},
        {{"--ports", "0,0,0,0", "--ports-fd", "999"}, sim::EXIT_ERROR},  // not open
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {paths::sim()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const Finished run = run_program(argv, 3000);
        EXPECT_EQ(run.exit_status, c.exit_status) << c.options[0];
        if (c.exit_status == sim::EXIT_OK) {
            EXPECT_EQ(run.output.rfind("usage: wuk-sim", 0), 0u) << run.output;
            EXPECT_NE(run.output.find("--bad-frame ID:KIND"), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output, "") << "errors go to stderr, not into the log";
        }
    }
}

// Values that each option refuses by itself, not by what comes of them:
// each refusal its own line on stderr, status 1, nothing in the log. A
// descriptor that is not open would otherwise be taken by a listening port
// before the simulator writes to it.
TEST(Simulator_Options, RefusalsNameWhatIsWrong) {
    // The lowest descriptor this process has not open, so the simulator
    // neither: the one its first listening port would take.
    int unopened = 3;
    while (fcntl(unopened, F_GETFD) != -1) ++unopened;
    const std::string fd = std::to_string(unopened);
    const struct {
        std::vector<std::string> options;
        std::string line;
    } cases[] = {
        {{"--ports-fd", "0"}, "--ports-fd: 0 is standard input, no descriptor for the ports"},
        {{"--ports-fd", "1"}, "--ports-fd: 1 is standard output, no descriptor for the ports"},
        {{"--ports-fd", "2"}, "--ports-fd: 2 is standard error, no descriptor for the ports"},
        {{"--ports-fd", fd}, "--ports-fd: descriptor " + fd + " is not open"},
        {{"--result", "2455=1", "--result", "2455=2"},
         "--result: 2455 (DSRC configuration) has a result already"},
        {{"--bad-frame", "2460:short", "--bad-frame", "2460:late"},
         "--bad-frame: 2460 (GET time) has a kind already"},
        {{"--bad-frame", "*:noise", "--bad-frame", "*:noise"}, "--bad-frame: * has a kind already"},
        // The version answer's field holds eight characters, each shown.
        {{"--serial", "WK04211"}, "--serial: 'WK04211' is no serial number of 8 printable characters"},
        {{"--serial", "WK04 117"}, "--serial: 'WK04 117' is no serial number of 8 printable characters"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {paths::sim(), "--ports", "0,0,0,0"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const Finished run = run_program_in("/", argv, 3000);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run.exit_status, sim::EXIT_ERROR);
        EXPECT_EQ(run.errors, std::string("wuk-sim: ") + c.line + " (see --help)\n");
        EXPECT_EQ(run.output, "");
    }
}

}  // namespace
