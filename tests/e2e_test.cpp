// The built program against the simulator on the unit's own ports: the whole
// start-up run, then a table of units that misbehave. The program runs as
// built here, or under the command in WUK_COMMAND (for example
// "wine /path/to/wuk.exe"), the simulator likewise under WUK_SIM_COMMAND.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "link_waits.h"
#include "ports.h"
#include "sim_constants.h"
#include "test_paths.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 20000;  // a hang, not a slow run


Finished run_wuk() { return run_program(program_command("WUK_COMMAND"), RUN_TIMEOUT_MS); }

// Expected lines; one that starts with "~" is a regular expression (the
// clock and BeaconId values differ from run to run).
const std::vector<std::string> START_UP_LOG = {
    "Initate the WuK",
    "WuK initiated and connected to transceiver...",
    "GET Wuk version - 2772",
    std::string("Read command ID: 2772   Serial number: ") + sim::SERIAL_NUMBER,
    "   Software version: 01.0.7",
    "0",
    "GET Time - 2460",
    "~Read command ID: 2460   Local Time: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9]\\d "
    "\\d\\d:\\d\\d:\\d\\d 20\\d\\d",
    "~   Unix time: \\d+",
    "~   ms: \\d{1,3}",
    "0",
    "SET DSRC Configuration - 2455",
    "Read command ID: 24550",
    "~SET BST Configuration - 2457 with BeaconId ([1-9]|[1-9]\\d|1\\d\\d|2[0-4]\\d|25[01])",
    "Read command ID: 24570",
    "SET Time - 2459",
    "Read command ID: 24590",
    "SET_TRX_Carrier_Frequency - 1406",
    "Read command ID: 1406 Response for 1406 - Read returned 0x00 0x09",
    "0",
    "SET_TRX_Uplink_Parameters - 1407",
    "Read command ID: 1407 Response for 1407 - Read returned 0x00 0x02",
    "0",
    "SET MyPowerMode(ON) - 1405",
    "Read command ID: 1405 Response for 1405 - Read returned 0x00 0x02",
    "0",
    "SET DSRC Link Mode(Single) - 2450",
    "Read command ID: 24500",
};

// The verdict lines on standard error, as the engineer reads them: the
// simulator says it is one.
const std::string ALL_DONE = std::string("wuk: all 9 steps done, unit ") + sim::SERIAL_NUMBER +
                             " (software 01.0.7) reported success: this was wuk-sim, not a unit\n";
const std::string NO_CONNECTION =
    "wuk: could not connect (result 8: connection refused or unreachable): nothing was sent\n";

// The fault table's simulator answers as a unit would, with this serial
// number; every verdict of the table fits two lines of an 80-column window.
const std::vector<std::string> AS_A_UNIT = {"--serial", "WK042117"};
constexpr std::size_t MOST_VERDICT = 160;

std::string normalised(std::string text) {
    std::string out;
    for (const char c : text)
        if (c != '\r') out += c;
    return out;
}

void expect_lines(const std::string& output, const std::vector<std::string>& expected) {
    const std::vector<std::string> got = lines_of(output);
    ASSERT_EQ(got.size(), expected.size()) << output;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (expected[i][0] == '~')
            EXPECT_TRUE(std::regex_match(got[i], std::regex(expected[i].substr(1))))
                << "line " << i + 1 << ": " << got[i];
        else
            EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
    }
}

// The frames the unit took in are exactly the run's nine requests, in order:
// a byte of anything else on the request connection shows as a frame of its
// own (such as "rx bad sync").
void expect_only_the_nine_requests(const std::string& sim_log) {
    const std::vector<std::string> requests = {"2772", "2460", "2455", "2457", "2459",
                                               "1406", "1407", "1405", "2450"};
    const std::string rx = std::string(sim::LOG_RX) + " ";
    std::vector<std::string> received;
    for (const std::string& line : lines_of(sim_log))
        if (line.compare(0, rx.size(), rx) == 0) received.push_back(line);
    ASSERT_EQ(received.size(), requests.size()) << sim_log;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const std::string want = rx + requests[i] + " ";
        EXPECT_EQ(received[i].compare(0, want.size(), want), 0)
            << "request " << i + 1 << " in\n" << sim_log;
    }
}

TEST(End_To_End, StartUpRunAgainstTheSimulator) {
    Sim_Process sim(with_unit_ports({}));
    const Finished run = run_wuk();
    EXPECT_EQ(run.exit_status, 0);
    expect_lines(run.output, START_UP_LOG);
    EXPECT_EQ(normalised(run.errors), ALL_DONE);
    expect_only_the_nine_requests(sim.log());
}

// An argument never starts a run: the help and the version answer on
// standard output, anything else is refused on standard error, and the
// unit sees no connection.
TEST(End_To_End, ArgumentsNeverStartARun) {
    const std::string version = std::string("wuk ") + WUK_VERSION + " \\((cdecl|stdcall)\\)";
    const struct {
        const char* argument;
        int exit_status;
        std::string first_line;  // a regular expression, of standard output or, for a refusal, error
    } cases[] = {
        {"/?", 0, version}, {"-?", 0, version}, {"-h", 0, version}, {"--help", 0, version},
        {"--version", 0, version}, {"-v", 0, version}, {"/v", 0, version},
        {"x", 2, "wuk: takes no arguments \\(wuk /\\? says what it does\\)"},
        {"run", 2, "wuk: takes no arguments \\(wuk /\\? says what it does\\)"},
        {"", 2, "wuk: takes no arguments \\(wuk /\\? says what it does\\)"},
    };
    Sim_Process sim(with_unit_ports({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("argument '") + c.argument + "'");
        std::vector<std::string> command = program_command("WUK_COMMAND");
        command.push_back(c.argument);
        const Finished run = run_program(command, RUN_TIMEOUT_MS);
        EXPECT_EQ(run.exit_status, c.exit_status);
        const std::vector<std::string> out = lines_of(c.exit_status == 0 ? run.output : run.errors);
        ASSERT_FALSE(out.empty()) << run.output << run.errors;
        EXPECT_TRUE(std::regex_match(out[0], std::regex(c.first_line))) << out[0];
        if (c.exit_status == 0) {
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_EQ(run.output, "");
            EXPECT_EQ(out.size(), 1u) << run.errors;
        }
    }
    // The help says what a run would do to the unit.
    std::vector<std::string> help = program_command("WUK_COMMAND");
    help.push_back("/?");
    const std::string text = run_program(help, RUN_TIMEOUT_MS).output;
    for (const char* says : {"SWITCHES THE TRANSMITTER ON", "127.0.0.1", "4993, 4994, 4997 and 4998",
                             "SITE.txt", "no arguments"})
        EXPECT_NE(text.find(says), std::string::npos) << says << " in\n" << text;
    EXPECT_FALSE(sim.wait_for_log("accept", 300)) << sim.log();
}

// Started without a console, the program's first sockets would take the
// free numbers: its text must never reach the unit.
TEST(End_To_End, RunWithoutAConsoleSendsTheUnitOnlyItsRequests) {
    const struct {
        const char* name;
        std::vector<int> closed;
    } cases[] = {
        {"standard output closed", {1}},
        {"standard output and error closed", {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim_Process sim(with_unit_ports({}));
        EXPECT_EQ(run_without(program_command("WUK_COMMAND"), c.closed, RUN_TIMEOUT_MS), 0);
        expect_only_the_nine_requests(sim.log());
    }
}

// A reader that leaves early (`wuk | head -2`) costs only the text: the run
// plays its whole list and ends as always.
TEST(End_To_End, ReaderThatLeavesEarlyStopsNoRequest) {
    Sim_Process sim(with_unit_ports({}));
    EXPECT_EQ(run_read_for_lines(program_command("WUK_COMMAND"), 2, RUN_TIMEOUT_MS), 0);
    expect_only_the_nine_requests(sim.log());
}

// Each step's lines go out together, before its pause: a handful of writes
// for the run, where an unbuffered console makes one or more per line. The
// text is the same.
TEST(End_To_End, RunWritesItsLogInFewWrites) {
    constexpr int MOST_WRITES = 12;
    Sim_Process sim(with_unit_ports({}));
    const Counted_Run run = run_counting_writes({paths::wuk()}, RUN_TIMEOUT_MS);
    EXPECT_EQ(run.exit_status, 0);
    expect_lines(run.output, START_UP_LOG);
    EXPECT_LE(run.writes, MOST_WRITES);
}

// Each text is in the pipe while the run still has the pauses after it
// ahead: the log is handed on before every wait, not kept until exit. Power
// ON's line comes before its own pause and the last step's; its answer,
// printed after that pause, before the last one.
TEST(End_To_End, LogReachesAPipeAsItHappens) {
    struct Arrival {
        const char* text;
        double pauses_after_s;  // the pauses still ahead of the text, at least
    };
    const Arrival arrivals[] = {
        {"Initate the WuK", 2.9},
        {"SET MyPowerMode(ON) - 1405", 2.0},
        {"Read command ID: 1405 Response for 1405", 1.0},
    };
    constexpr double SLACK_S = 0.2;
    std::vector<std::string> texts;
    for (const Arrival& a : arrivals) texts.push_back(a.text);
    Sim_Process sim(with_unit_ports({}));
    const std::vector<double> seconds =
        seconds_before_end(program_command("WUK_COMMAND"), texts, RUN_TIMEOUT_MS);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_GT(seconds[i], arrivals[i].pauses_after_s - SLACK_S) << arrivals[i].text;
}

// Connections made by hand to the unit's ports, each once its connect has
// completed, in the order given; all closed when it goes.
struct Hand_Made {
    std::vector<int> sockets;
    explicit Hand_Made(const std::vector<int>& roles) {
        for (const int role : roles) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(ports::UNIT_DEFAULTS[role]);
            EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << role;
            sockets.push_back(s);
        }
    }
    ~Hand_Made() {
        for (const int s : sockets) close(s);
    }
    // Sends `bytes` on the first connection, `gap_ms` apart, until one
    // cannot go.
    void send_bytes(const std::vector<std::uint8_t>& bytes, int gap_ms) const {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) poll(nullptr, 0, gap_ms);
            if (send(sockets[0], &bytes[i], 1, MSG_NOSIGNAL) != 1) return;
        }
    }
};

// What does not make a whole client, or a client that holds its request
// frame: the simulator drops it with a line that says why, and the run that
// follows has its nine answers.
TEST(End_To_End, RunIsServedPastWhatIsNoWholeClient) {
    const std::vector<int> whole = {ports::REQUEST, ports::RECORD, ports::THIRD, ports::FOURTH};
    // 2455 DSRC configuration: sync "WK", ID 0x0997, length 19, then 19
    // data bytes of zeros.
    constexpr std::uint8_t DSRC_DATA = 19;
    constexpr std::size_t DSRC_FRAME = 6 + DSRC_DATA;
    std::vector<std::uint8_t> dsrc_frame = {0x57, 0x4B, 0x97, 0x09, DSRC_DATA, 0x00};
    dsrc_frame.resize(DSRC_FRAME, 0);
    const std::vector<std::uint8_t> header_part = {0x57, 0x4B, 0xD4};  // 2772's, cut in its ID
    constexpr int TRICKLE_GAP_MS = 100;
    static_assert(TRICKLE_GAP_MS < link_wait::BYTE_MS, "each trickled byte comes in time");
    static_assert((DSRC_FRAME - 1) * TRICKLE_GAP_MS > link_wait::FRAME_MS,
                  "the trickled frame takes longer than a frame may");
    const struct {
        const char* name;
        std::vector<int> roles;            // the connections made by hand, in this order
        std::vector<std::uint8_t> bytes;   // then sent on the first of them
        int gap_ms;                        // between those bytes
        const char* logged;                // before the run, unless it comes with the run
        bool run_ends_it;
    } cases[] = {
        {"a stray held open on the record port", {ports::RECORD}, {}, 0,
         "drop record connection: it came out of the library's order", false},
        {"a stray on the fourth port after a request connection",
         {ports::REQUEST, ports::FOURTH}, {}, 0,
         "drop fourth connection: it came out of the library's order", false},
        {"three bytes of a header, then nothing", whole, header_part, 0,
         "close client: a request frame stalled: no byte for 200 ms", false},
        {"a frame trickled a byte each 100 ms", whole, dsrc_frame, TRICKLE_GAP_MS,
         "close client: a request frame took longer than 2000 ms", false},
        // as a program stopped with Ctrl-Z between its requests
        {"a whole client that sends nothing", whole, {}, 0, "close client: a new client arrived",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim_Process sim(with_unit_ports({}));
        const Hand_Made made(c.roles);
        std::thread sender([&] { made.send_bytes(c.bytes, c.gap_ms); });
        if (c.run_ends_it) {
            ASSERT_TRUE(sim.wait_for_log("accept fourth connection", 3000)) << sim.log();
        } else {
            EXPECT_TRUE(sim.wait_for_log(c.logged, 5000)) << sim.log();
        }
        sender.join();
        const Finished run = run_wuk();
        EXPECT_EQ(run.exit_status, 0);
        expect_lines(run.output, START_UP_LOG);
        expect_only_the_nine_requests(sim.log());
        EXPECT_NE(sim.log().find(c.logged), std::string::npos) << sim.log();
    }
}

// A unit that misbehaves: the run still completes with the right lines and
// exit status, in bounded time.
struct Fault_Scenario {
    const char* name;
    bool simulator;                    // false: nothing listens at all
    std::vector<std::string> options;  // wuk-sim's, on the unit's ports unless --ports is given
    int exit_status;
    // Texts that appear in this order in the log; for a run that ends at
    // connecting (exit status 1), all of the log.
    std::vector<std::string> in_order;
    int failed_steps;                   // steps whose read result is 1
    std::string verdict;                // the one line on standard error
};

const Fault_Scenario FAULTS[] = {
    {"no_simulator", false, {}, 1, {"Initate the WuK\n Error!! 8 in etc_Init()\n"}, 0,
     NO_CONNECTION},
    {"fourth_port_missing", true, {"--ports", "4993,4994,4997,0"}, 1,
     {"Initate the WuK\n Error!! 8 in etc_Init()\n"}, 0,
     NO_CONNECTION},
    {"dropped_after_three_requests", true, {"--drop-after", "3"}, 0,
     {"Read command ID: 24550\n",
      "SET BST Configuration - 2457 with BeaconId", "Error in SET BST Configuration 4\n"
      "Error at read!! 0x04 Handle it!!\n1\n",
      "Error in SET DSRC Link Mode(Single) 4\nError at read!! 0x04 Handle it!!\n1\n"},
     6,
     "wuk: 6 of 9 steps failed, unit WK042117 (software 01.0.7): steps 4-9: not sent (result 4, "
     "connection lost)\n"},
    {"stops_mid_frame", true, {"--bad-frame", "2460:stall"}, 0,
     {"GET Time - 2460\nError at read!! 0x06 Handle it!!\n1\n",
      "Error in SET DSRC Configuration 4\nError at read!! 0x04 Handle it!!\n1\n"},
     8,
     "wuk: 8 of 9 steps failed, unit WK042117 (software 01.0.7): step 2: no answer (read result 6, "
     "frame cut short); steps 3-9: not sent (result 4, connection lost)\n"},
    {"answer_starts_late", true, {"--bad-frame", "2455:late"}, 0,
     {"SET DSRC Configuration - 2455\nRead command ID: 24550\n",
      "SET BST Configuration - 2457 with BeaconId", "Read command ID: 24500\n"},
     0,
     "wuk: all 9 steps done, unit WK042117 (software 01.0.7) reported success\n"},
    {"silent_for_get_time", true, {"--silent", "2460"}, 0,
     {"GET Time - 2460\nError at read!! 0x03 Handle it!!\n1\n",
      "SET DSRC Configuration - 2455\nRead command ID: 24550\n",
      "Read command ID: 24500\n"},
     1,
     "wuk: 1 of 9 steps failed, unit WK042117 (software 01.0.7): step 2: no answer (read result 3, "
     "nothing arrived in time)\n"},
    // Three records after each answer: steps 2-4 read them in place of
    // 2460's, 2455's and 2457's answers, step 5 reads 2460's, and so on.
    {"unsolicited_records", true, {"--unsolicited", "2483,1408,1423"}, 0,
     {"Read command ID: 2772", "GET Time - 2460\nRead command ID: 2483Transaction Status: ",
      "Read command ID: 1408 Response for 1408 - Read returned 0x00 0x01\n0\n",
      "Read command ID: 14230\n"},
     0,
     "wuk: 8 of 9 steps failed, unit WK042117 (software 01.0.7): unasked records 2483 x2, 1408 x2, "
     "1423 x2 pushed 2 answers late; steps 2-9: answered out of turn\n"},
    {"frame_longer_than_the_data_area", true, {"--bad-frame", "2772:long"}, 0,
     {"GET Wuk version - 2772\nError at read!! 0x05 Handle it!!\n1\n",
      "GET Time - 2460\nRead command ID: 2460   Local Time: ",
      "Read command ID: 24500\n"},
     1,
     "wuk: 1 of 9 steps failed: step 1: no answer (read result 5, frame longer than the data area)\n"},
    {"frame_cut_short", true, {"--bad-frame", "2772:short"}, 0,
     {"GET Wuk version - 2772\nError at read!! 0x06 Handle it!!\n1\n",
      "GET Time - 2460\nError in GET Time 4\nError at read!! 0x04 Handle it!!\n1\n"},
     9,
     "wuk: 9 of 9 steps failed: step 1: no answer (read result 6, frame cut short); steps 2-9: not "
     "sent (result 4, connection lost)\n"},
    {"random_bytes", true, {"--bad-frame", "*:noise"}, 0,
     {"GET Wuk version - 2772\nError at read!! 0x07 Handle it!!\n1\n",
      "SET MyPowerMode(ON) - 1405\nError in SET MyPowerMode(ON) 4\n"},
     9,
     "wuk: 9 of 9 steps failed: step 1: no answer (read result 7, not a frame); steps 2-9: not sent "
     "(result 4, connection lost)\n"},
    {"record_of_no_message", true, {"--bad-frame", "2772:unknown"}, 0,
     {"GET Wuk version - 2772\nRead command ID: 1Unhandled Control Message 1\n0\n",
      "GET Time - 2460\nRead command ID: 2460"},
     0,
     "wuk: 1 of 9 steps failed: step 1: answered out of turn by 1 unknown message\n"},
    {"nonzero_results", true,
     {"--result", "2455=5", "--result", "2457=6", "--result", "2459=7", "--result", "1406=8",
      "--result", "1407=9", "--result", "1405=10", "--result", "2450=11"},
     0,
     {"Read command ID: 2455 Response for 2455 - Read returned 5\n0\n",
      "Read command ID: 2457 Response for 2457 - Read returned 6\n0\n",
      "Read command ID: 2459 Response for 2459 - Read returned 7\n0\n",
      "Read command ID: 1406 Response for 1406 - Read returned 0x08 0x09\n0\n",
      "Read command ID: 1407 Response for 1407 - Read returned 0x09 0x02\n0\n",
      "Read command ID: 1405 Response for 1405 - Read returned 0x0a 0x02\n0\n",
      "Read command ID: 2450 Response for 2450 - Read returned 11\n0\n"},
     0,
     "wuk: 7 of 9 steps failed, unit WK042117 (software 01.0.7): steps 3-9: the unit answered with "
     "results 5, 6, 7, 8, 9, 10, 11\n"},
    {"silent_for_every_step", true,
     {"--silent", "2772", "--silent", "2460", "--silent", "2455", "--silent", "2457", "--silent",
      "2459", "--silent", "1406", "--silent", "1407", "--silent", "1405", "--silent", "2450"},
     0,
     {"GET Wuk version - 2772\nError at read!! 0x03 Handle it!!\n1\n",
      "SET DSRC Link Mode(Single) - 2450\nError at read!! 0x03 Handle it!!\n1\n"},
     9,
     "wuk: 9 of 9 steps failed: steps 1-9: no answer (read result 3, nothing arrived in time)\n"},
    {"unit_refuses_its_dsrc_configuration", true, {"--result", "2455=7"}, 0,
     {"Read command ID: 2455 Response for 2455 - Read returned 7\n0\n"}, 0,
     "wuk: 1 of 9 steps failed, unit WK042117 (software 01.0.7): step 3: the unit answered with "
     "result 7\n"},
    // Steps 2, 4, 6 and 8 read the unasked record, steps 3, 5, 7 and 9 the
    // answer of the step before.
    {"one_unsolicited_record", true, {"--unsolicited", "1408"}, 0,
     {"GET Time - 2460\nRead command ID: 1408 Response for 1408 - Read returned 0x00 0x01\n0\n"},
     0,
     "wuk: 8 of 9 steps failed, unit WK042117 (software 01.0.7): unasked records 1408 x4 pushed 4 "
     "answers late; steps 2-9: answered out of turn\n"},
    // Frames of the answer's ID too short for its result byte: never a success.
    {"empty_answers", true, {"--bad-frame", "*:empty"}, 0,
     {"GET Wuk version - 2772\nError at read!! 0x0c Handle it!!\n1\n",
      "SET DSRC Link Mode(Single) - 2450\nError at read!! 0x0c Handle it!!\n1\n"},
     9,
     "wuk: 9 of 9 steps failed: steps 1-9: no answer (read result 12, answer shorter than its "
     "message)\n"},
    {"one_byte_answers", true, {"--bad-frame", "*:one-byte"}, 0,
     {"GET Wuk version - 2772\nError at read!! 0x0c Handle it!!\n1\n",
      "SET DSRC Configuration - 2455\nRead command ID: 24550\n",
      "SET_TRX_Carrier_Frequency - 1406\nError at read!! 0x0c Handle it!!\n1\n",
      "SET DSRC Link Mode(Single) - 2450\nRead command ID: 24500\n"},
     5,
     "wuk: 5 of 9 steps failed: steps 1-2, 6-8: no answer (read result 12, answer shorter than its "
     "message)\n"},
    {"time_answered_under_no_message", true, {"--bad-frame", "2460:unknown"}, 0,
     {"GET Time - 2460\nRead command ID: 1Unhandled Control Message 1\n0\n"}, 0,
     "wuk: 1 of 9 steps failed, unit WK042117 (software 01.0.7): step 2: answered out of turn by 1 "
     "unknown message\n"},
};

void PrintTo(const Fault_Scenario& s, std::ostream* os) { *os << s.name; }

class Faulty_Unit : public ::testing::TestWithParam<Fault_Scenario> {};

TEST_P(Faulty_Unit, RunCompletesWithItsLines) {
    const Fault_Scenario& s = GetParam();
    std::unique_ptr<Sim_Process> sim;
    if (s.simulator) {
        bool ports = false;
        for (const std::string& o : s.options) ports = ports || o == "--ports";
        std::vector<std::string> options = ports ? s.options : with_unit_ports(s.options);
        options.insert(options.end(), AS_A_UNIT.begin(), AS_A_UNIT.end());
        sim = std::make_unique<Sim_Process>(options);
    }
    const Finished run = run_wuk();
    const std::string out = normalised(run.output);
    EXPECT_EQ(run.exit_status, s.exit_status) << out;
    // The verdict alone, on standard error; nothing of it in the log.
    const std::string verdict = normalised(run.errors);
    EXPECT_EQ(verdict, s.verdict);
    EXPECT_LE(verdict.size(), MOST_VERDICT + 1) << verdict;  // and its newline
    EXPECT_EQ(out.find("wuk: "), std::string::npos) << out;
    std::size_t at = 0;
    for (const std::string& text : s.in_order) {
        const std::size_t found = out.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << text << "\nin:\n" << out;
        at = found + text.size();
    }
    if (s.exit_status == 1) {
        std::string whole;
        for (const std::string& text : s.in_order) whole += text;
        EXPECT_EQ(out, whole);
    }
    if (s.exit_status == 0) {
        // Each step ends in its read result, alone on its line or straight
        // after a record's ID that printed nothing more.
        int results = 0, failures = 0;
        const std::regex result_line("(Read command ID: \\d+)?[01]");
        for (const std::string& line : lines_of(out)) {
            results += std::regex_match(line, result_line);
            failures += line == "1";
        }
        EXPECT_EQ(results, 9) << out;
        EXPECT_EQ(failures, s.failed_steps) << out;
        if (sim) {
            EXPECT_NE(sim->log().find(sim::LOG_INJECT), std::string::npos) << sim->log();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Faulty_Unit, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(End_To_End, SimulatorRestartedBetweenTwoRuns) {
    for (int run = 0; run < 2; ++run) {
        Sim_Process sim(with_unit_ports({}));
        const Finished finished = run_wuk();
        EXPECT_EQ(finished.exit_status, 0) << "run " << run + 1;
        expect_lines(finished.output, START_UP_LOG);
    }
}

// The stand-in library's frame dump: off unless WUKETC_DEBUG asks for it,
// and then on standard error only, a line per frame with its message's
// name, bounded to the message's extent; the log does not move.
TEST(End_To_End, StandInDumpsItsFramesOnlyWhenAsked) {
    // Each frame's header: sync 57 4b, the ID, the data's length (little-endian).
    const std::string version_sent = "wuketc_gen tx 2772 version: [57] [4b] [d4] [0a] [00] [00]\n";
    const std::string version_received = "wuketc_gen rx 2772 version: <57> <4b> <d4> <0a> <0c> <00>"
                                         " <53> <49> <4d> <30> <30> <30> <30> <31>"  // SIM00001
                                         " <30> <31> <30> <37>\n";                  // 0107
    // GET Time's request carries no data.
    const std::string time_sent = "wuketc_gen tx 2460 GET time: [57] [4b] [9c] [09] [00] [00]\n";
    const struct {
        const char* name;
        std::vector<std::string> environment;
        bool dumped;
    } cases[] = {
        {"unset", {}, false},
        {"0", {"WUKETC_DEBUG=0"}, false},
        {"1", {"WUKETC_DEBUG=1"}, true},
    };
    for (const auto& c : cases) {
        Sim_Process sim(with_unit_ports({}));
        const Finished run =
            run_program(program_command("WUK_COMMAND"), RUN_TIMEOUT_MS, c.environment);
        EXPECT_EQ(run.exit_status, 0) << c.name;
        expect_lines(run.output, START_UP_LOG);
        const std::string errors = normalised(run.errors);
        if (!c.dumped) {
            EXPECT_EQ(errors, ALL_DONE) << c.name;
            continue;
        }
        EXPECT_EQ(errors.rfind(version_sent + version_received + time_sent, 0), 0u) << errors;
        int sent = 0, received = 0;
        for (const std::string& line : lines_of(errors)) {
            sent += line.rfind("wuketc_gen tx ", 0) == 0;
            received += line.rfind("wuketc_gen rx ", 0) == 0;
        }
        EXPECT_EQ(sent, 9) << errors;
        EXPECT_EQ(received, 9) << errors;
        ASSERT_GE(errors.size(), ALL_DONE.size());
        EXPECT_EQ(errors.substr(errors.size() - ALL_DONE.size()), ALL_DONE) << errors;
    }
}

// Asked by WUK_EXIT_BY_OUTCOME=1, the exit status tells how the list went,
// by the rule the verdict tells: 0 all done, 3 steps failed, 1 no
// connection. Unasked, a played list exits 0 whatever the unit answered.
TEST(End_To_End, ExitStatusByOutcomeOnlyWhenAsked) {
    const struct {
        const char* name;
        bool simulator;
        std::vector<std::string> options;
        std::vector<std::string> environment;
        int exit_status;
    } cases[] = {
        {"asked, all done", true, {}, {"WUK_EXIT_BY_OUTCOME=1"}, 0},
        {"asked, an answer that starts late, all done", true, {"--bad-frame", "2455:late"},
         {"WUK_EXIT_BY_OUTCOME=1"}, 0},
        {"asked, the unit refuses a step", true, {"--result", "2455=7"}, {"WUK_EXIT_BY_OUTCOME=1"}, 3},
        {"asked, no unit", false, {}, {"WUK_EXIT_BY_OUTCOME=1"}, 1},
        {"unasked, the unit refuses a step", true, {"--result", "2455=7"}, {}, 0},
        {"asked otherwise, the unit refuses a step", true, {"--result", "2455=7"},
         {"WUK_EXIT_BY_OUTCOME=yes"}, 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Sim_Process> sim;
        if (c.simulator) sim = std::make_unique<Sim_Process>(with_unit_ports(c.options));
        const Finished run = run_program(program_command("WUK_COMMAND"), RUN_TIMEOUT_MS, c.environment);
        EXPECT_EQ(run.exit_status, c.exit_status) << c.name << ": " << run.errors;
    }
}

// A connection to the unit's `port` on loopback, as a client of its own.
int connect_to_unit(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in unit{};
    unit.sin_family = AF_INET;
    unit.sin_port = htons(static_cast<std::uint16_t>(port));
    unit.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&unit), sizeof unit) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

// What arrives on `s` until it ends or nothing comes for `quiet_ms`.
std::vector<std::uint8_t> received_until_end(int s, int quiet_ms) {
    std::vector<std::uint8_t> bytes;
    for (;;) {
        pollfd waiting{s, POLLIN, 0};
        std::uint8_t piece[256];
        if (poll(&waiting, 1, quiet_ms) <= 0) return bytes;
        const ssize_t n = recv(s, piece, sizeof piece, 0);
        if (n <= 0) return bytes;
        bytes.insert(bytes.end(), piece, piece + n);
    }
}

// Ctrl+C ends the simulator with status 0 and its stop line last; one that
// comes while an answer is on its way lets the whole answer out first. It
// is sent as SIGINT, which Wine hands to a Windows build as the console's
// Ctrl+C event.
TEST(End_To_End, SimulatorStopsOnCtrlCWithItsAnswersOut) {
    const std::vector<std::uint8_t> version_request = {0x57, 0x4b,   // sync
                                                       0xd4, 0x0a,   // ID 2772
                                                       0x00, 0x00};  // no data
    const std::vector<std::uint8_t> version_answer = {
        0x57, 0x4b, 0xd4, 0x0a, 0x0c, 0x00,              // sync, ID 2772, 12 data bytes
        0x53, 0x49, 0x4d, 0x30, 0x30, 0x30, 0x30, 0x31,  // serial number SIM00001
        0x30, 0x31, 0x30, 0x37};                         // software version 0107
    for (const bool client : {false, true}) {
        Sim_Process sim(with_unit_ports({"--bad-frame", "2772:late"}));
        std::vector<int> made;
        if (client) {
            for (const int port : sim.ports()) made.push_back(connect_to_unit(port));
            ASSERT_EQ(std::count(made.begin(), made.end(), -1), 0);
            ASSERT_EQ(send(made[0], version_request.data(), version_request.size(), 0), 6);
            ASSERT_TRUE(sim.wait_for_log(std::string(sim::LOG_INJECT) + "bad frame late", 5000))
                << sim.log();
        }
        EXPECT_EQ(sim.stop(SIGINT), sim::EXIT_OK) << "client: " << client;
        const std::vector<std::string> lines = lines_of(sim.log());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "stop: SIGINT") << sim.log();
        if (client) {
            EXPECT_EQ(received_until_end(made[1], 1000), version_answer) << sim.log();
        }
        for (const int s : made) close(s);
    }
}

// The program takes the controller library it finds at run time: another
// build preloaded in place of the stand-in answers instead, no rebuild.
TEST(End_To_End, AnotherLibraryTakesTheStandInsPlace) {
    const Finished run =
        run_program({paths::wuk()}, RUN_TIMEOUT_MS, {"LD_PRELOAD=" + paths::refusing_library()});
    EXPECT_EQ(run.exit_status, 1);
    expect_lines(run.output, {"Initate the WuK", " Error!! 42 in etc_Init()"});
}

}  // namespace
