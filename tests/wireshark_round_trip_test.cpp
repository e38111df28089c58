// The Wireshark plugin on what a real run leaves: the log of the tracing
// library (the stand-in as the real library, wuk-sim with faults on the
// unit's ports) as tshark reads it against what the project's own reader
// reads from the same file and what the program printed and sent; the
// failed steps that the verdict line names and the plugin's expert
// warnings, step by step; and a capture of the same traffic on loopback,
// whose frames are the log's writes byte for byte. Each test runs in a
// network of its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Control.h"
#include "catalogue.h"
#include "child_process.h"
#include "hex_text.h"
#include "start_up.h"
#include "trace_format.h"
#include "trace_run.h"
#include "tshark.h"

namespace {

constexpr char BST_PROGRESS[] = "SET BST Configuration - 2457 with BeaconId ";

// A call as the project's own reader reads it from the log.
struct Logged_Call {
    int run;
    trace_format::Call call;
    std::vector<std::uint8_t> data;
};

std::vector<Logged_Call> read_log(const std::string& text) {
    std::vector<Logged_Call> calls;
    int run = 0;
    for (const std::string& line : lines_of(text)) {
        if (trace_format::is_header(line.c_str())) ++run;
        if (line.empty() || line[0] == '#') continue;
        Logged_Call c{run, {}, std::vector<std::uint8_t>(MESSAGE_DATA_SIZE)};
        const char* why = "";
        EXPECT_TRUE(trace_format::parse_call(line, &c.call, c.data.data(), &why))
            << why;
        calls.push_back(c);
    }
    return calls;
}

// The logged data as the log writes it: trailing zero bytes left out.
std::string trimmed_hex(const std::vector<std::uint8_t>& data) {
    std::size_t used = data.size();
    while (used > 0 && data[used - 1] == 0) --used;
    return hex_of(data.data(), used);
}

// The data bytes of wuk-sim's log lines "rx ID NAME: xx xx ...", in order.
std::vector<std::vector<std::uint8_t>> received(const std::string& sim_log, int id) {
    std::vector<std::vector<std::uint8_t>> frames;
    const std::regex rx("rx " + std::to_string(id) + " [^:]*: ([0-9a-f ]+)");
    for (const std::string& line : lines_of(sim_log)) {
        std::smatch m;
        if (!std::regex_match(line, m, rx)) continue;
        frames.push_back(bytes_of_hex(m[1], 3));
    }
    return frames;
}

std::int32_t le_i32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::string printed_after(const std::string& output, const std::string& prefix) {
    for (const std::string& line : lines_of(output)) {
        const std::size_t at = line.find(prefix);
        if (at != std::string::npos) return line.substr(at + prefix.size());
    }
    return "";
}

struct Traced {
    std::vector<std::string> options;  // wuk-sim's faults
    Program_Run program;
    std::string sim_log;
};

TEST(Wireshark_Round_Trip, TsharkReadsWhatTheProjectsReaderReadsAndTheProgramPrintedAndSent) {
    Temp_Dir dir;
    const std::string log = dir.file("wuketc_trace.log");
    std::vector<Traced> runs = {{{"--result", "2455=5", "--bad-frame", "1406:trickle"}, {}, ""},
                                {{"--silent", "2460", "--unsolicited", "1408"}, {}, ""}};
    for (Traced& run : runs) {
        Sim_Process sim(with_unit_ports(run.options));
        run.program = traced_run(dir, log, paths::stand_in_library());
        ASSERT_EQ(run.program.exit_status, 0) << run.program.output << run.program.errors;
        sim.stop();
        run.sim_log = sim.log();
    }

    const std::vector<Logged_Call> logged = read_log(slurp(log));
    const Tshark_Fields seen = tshark_fields(
        dir, log,
        {"wuketc.run", "wuketc.seq", "wuketc.fn", "wuketc.result", "wuketc.id", "wuketc.data",
         "wuketc.bst.beacon_id", "wuketc.trx.frequency", "wuketc.time.seconds", "wuketc.time.ms"});
    expect_clean(seen);
    std::vector<std::vector<std::string>> calls;  // the header lines left out
    for (const auto& row : seen.rows)
        if (!row[1].empty()) calls.push_back(row);
    ASSERT_EQ(calls.size(), logged.size());
    ASSERT_EQ(logged.size(), 2u * 19);

    std::map<int, std::map<std::string, std::string>> by_run;  // field of interest -> value
    for (std::size_t i = 0; i < logged.size(); ++i) {
        const Logged_Call& c = logged[i];
        const std::vector<std::string>& row = calls[i];
        SCOPED_TRACE("call " + std::to_string(i + 1));
        EXPECT_EQ(row[0], std::to_string(c.run));
        EXPECT_EQ(row[1], std::to_string(c.call.sequence));
        EXPECT_EQ(row[2], std::to_string(static_cast<int>(c.call.function) + 1));
        EXPECT_EQ(row[3], std::to_string(c.call.result));
        if (c.call.function == trace_format::Function::etc_Init) continue;
        EXPECT_EQ(row[4], std::to_string(c.call.message_id));
        EXPECT_EQ(row[5], trimmed_hex(c.data));
        const bool write = c.call.function == trace_format::Function::etc_Write;
        std::map<std::string, std::string>& values = by_run[c.run];
        if (write && c.call.message_id == 2457) values["beacon_id"] = row[6];
        if (write && c.call.message_id == 1406) values["frequency"] = row[7];
        if (write && c.call.message_id == 2459) values["set_seconds"] = row[8];
        if (!write && c.call.message_id == 2460 && c.call.result < 2) {
            values["get_seconds"] = row[8];
            values["get_ms"] = row[9];
        }
    }

    for (std::size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r + 1));
        const Traced& run = runs[r];
        std::map<std::string, std::string>& values = by_run[static_cast<int>(r + 1)];
        EXPECT_EQ(values["beacon_id"], printed_after(run.program.output, BST_PROGRESS));
        // wuk-sim's log names the same field by the same table.
        EXPECT_NE(run.sim_log.find("rx 2457 BST configuration (BeaconId " + values["beacon_id"] + "): "),
                  std::string::npos)
            << run.sim_log;
        const auto frequency = received(run.sim_log, 1406);
        const auto set_time = received(run.sim_log, 2459);
        ASSERT_EQ(frequency.size(), 1u);
        ASSERT_EQ(set_time.size(), 1u);
        EXPECT_EQ(values["frequency"], std::to_string(frequency[0].at(3)));
        EXPECT_EQ(values["set_seconds"], std::to_string(le_i32(set_time[0], 4)));
    }
    // The first run's unit answered GET time, and the program printed it.
    EXPECT_EQ(by_run[1]["get_seconds"], printed_after(runs[0].program.output, "Unix time: "));
    EXPECT_EQ(by_run[1]["get_ms"], printed_after(runs[0].program.output, "ms: "));
    EXPECT_FALSE(by_run[1]["get_seconds"].empty());
    // The second's did not: nothing to decode.
    EXPECT_EQ(by_run[2].count("get_seconds"), 0u);
}

// --- one voice: the verdict's failed steps are the plugin's warnings ------

// A step's name as the verdict line gives it: its progress line up to " - ".
std::string step_name(int code) {
    const std::string progress = command_info(code)->progress;
    return progress.substr(0, std::min(progress.find(" - "), progress.find('\n')));
}

// The steps that the verdict line ("wuk: N of 9 steps failed, unit ...:
// step 2: WHY; steps 3-5, 7: WHY") names as failed, by name, in the run's order.
std::vector<std::string> verdict_failures(const std::string& verdict) {
    std::vector<bool> failed(std::size(start_up::STEPS));
    const std::regex group("steps? ([0-9, -]+): ");
    const std::regex range("([0-9]+)(-([0-9]+))?");
    for (auto g = std::sregex_iterator(verdict.begin(), verdict.end(), group); g != std::sregex_iterator(); ++g) {
        const std::string numbers = (*g)[1];
        for (auto r = std::sregex_iterator(numbers.begin(), numbers.end(), range); r != std::sregex_iterator(); ++r) {
            const std::size_t first = std::stoul((*r)[1]);
            const std::size_t last = (*r)[3].matched ? std::stoul((*r)[3]) : first;
            for (std::size_t step = first; step <= last && step <= failed.size(); ++step) failed[step - 1] = true;
        }
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < failed.size(); ++i)
        if (failed[i]) names.push_back(step_name(start_up::STEPS[i].code));
    return names;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find(separator, at)) != std::string::npos; at = end + 1)
        parts.push_back(text.substr(at, end - at));
    parts.push_back(text.substr(at));
    return parts;
}

constexpr unsigned long WARNING = 0x00600000;  // _ws.expert.severity of a warning, Wireshark's PI_WARN

// Whether a packet's _ws.expert.severity values hold a warning or worse.
bool warned(const std::string& severities) {
    for (const std::string& severity : split(severities, ','))
        if (!severity.empty() && std::stoul(severity) >= WARNING) return true;
    return false;
}

// The steps on whose calls (a write and the reads after it) the plugin
// raised an expert item at warning or above, by the name of the step of
// the write's message, in the log's order. `rows` are of wuketc.fn,
// wuketc.id and _ws.expert.severity. A step with two, or such an item
// outside a step, fails the test.
std::vector<std::string> plugin_failures(const std::vector<std::vector<std::string>>& rows) {
    std::map<std::string, std::string> step_of;  // message ID -> step name
    for (const start_up::Step& step : start_up::STEPS)
        step_of[std::to_string(command_info(step.code)->message_id)] = step_name(step.code);
    std::vector<std::string> failed;
    std::string step;  // "" outside a step
    int warnings = 0;
    const auto close = [&] {
        EXPECT_LE(warnings, 1) << step;
        if (warnings > 0) failed.push_back(step);
        warnings = 0;
    };
    for (const std::vector<std::string>& row : rows) {
        const bool write = row[0] == std::to_string(static_cast<int>(trace_format::Function::etc_Write) + 1);
        const bool read = row[0] == std::to_string(static_cast<int>(trace_format::Function::etc_Read) + 1);
        if (!read) {
            close();
            step = write ? step_of[row[1]] : "";
        }
        if (warned(row[2])) {
            EXPECT_FALSE(step.empty()) << "a warning outside a step";
            ++warnings;
        }
    }
    close();
    return failed;
}

struct Agreement_Row {
    const char* name;
    std::vector<std::string> faults;  // wuk-sim's
    std::size_t failed;               // steps: that the fault was injected at all
};

void PrintTo(const Agreement_Row& row, std::ostream* os) { *os << row.name; }

class Wireshark_Agreement : public ::testing::TestWithParam<Agreement_Row> {};

// The end-to-end fault table's runs, traced: the plugin raises exactly one
// warning for each step that the verdict names as failed, on the call that
// decided it, and none elsewhere. That call's Info column, and no other,
// says what failed, and the kit's coloring rule, imported, colours it and
// no other.
TEST_P(Wireshark_Agreement, ThePluginsWarningsAreTheVerdictsFailedSteps) {
    const Agreement_Row& row = GetParam();
    Temp_Dir dir;
    const std::string log = dir.file("wuketc_trace.log");
    Program_Run program;
    {
        Sim_Process sim(with_unit_ports(row.faults));
        program = traced_run(dir, log, paths::stand_in_library());
    }
    ASSERT_EQ(program.exit_status, 0) << program.output << program.errors;
    const std::vector<std::string> verdict = verdict_failures(program.verdict);
    EXPECT_EQ(verdict.size(), row.failed) << program.verdict;

    import_coloring_rules(dir);
    const Tshark_Fields seen =
        tshark_fields(dir, log,
                      {"wuketc.fn", "wuketc.id", "_ws.expert.severity", "wuketc.failed", "_ws.col.Info",
                       "frame.coloring_rule.name"},
                      {"--color"});
    expect_clean(seen);
    EXPECT_EQ(plugin_failures(seen.rows), verdict) << program.verdict;
    for (const std::vector<std::string>& row : seen.rows) {
        SCOPED_TRACE(row[4]);
        const bool failed = warned(row[2]);
        EXPECT_EQ(!row[3].empty(), failed);
        const std::size_t said = row[4].find(" FAILED: ");
        EXPECT_EQ(said != std::string::npos && row[4].substr(said + 9) == row[3], failed);
        EXPECT_EQ(!row[5].empty(), failed);  // the profile's one rule
    }
}

const std::vector<std::string> SILENT_FOR_EVERY_STEP = {
    "--silent", "2772", "--silent", "2460", "--silent", "2455", "--silent", "2457", "--silent",
    "2459", "--silent", "1406", "--silent", "1407", "--silent", "1405", "--silent", "2450"};

INSTANTIATE_TEST_SUITE_P(
    Faults, Wireshark_Agreement,
    ::testing::Values(Agreement_Row{"good_run", {}, 0}, Agreement_Row{"silent_for_get_time", {"--silent", "2460"}, 1},
                      Agreement_Row{"silent_for_every_step", SILENT_FOR_EVERY_STEP, 9},
                      Agreement_Row{"unit_refuses_its_dsrc_configuration", {"--result", "2455=7"}, 1},
                      Agreement_Row{"dropped_after_three_requests", {"--drop-after", "3"}, 6},
                      Agreement_Row{"one_unsolicited_record", {"--unsolicited", "1408"}, 8},
                      Agreement_Row{"time_answered_under_no_message", {"--bad-frame", "2460:unknown"}, 1},
                      // answers too short for their result byte: never a success
                      Agreement_Row{"empty_answers", {"--bad-frame", "*:empty"}, 9},
                      Agreement_Row{"one_byte_answers", {"--bad-frame", "*:one-byte"}, 5}),
    [](const ::testing::TestParamInfo<Agreement_Row>& info) { return std::string(info.param.name); });

// --- a live capture -------------------------------------------------------

// dumpcap on loopback, writing `file`, stopped and awaited when it goes. It
// takes, beside the traffic, datagrams to loopback's discard port that the
// test sends to learn how far the capture has come.
class Capture {
public:
    Capture(const Temp_Dir& dir, const std::string& file)
        : file_(file),
          err_(dir.file("dumpcap.errors")),
          dumpcap_({paths::dumpcap(), "-i", "lo", "-f", "tcp or udp dst port 9", "-w", file}, err_) {}

    // Sends `marker` until the capture's file holds it: everything sent
    // before it is captured then. False when it does not come in time.
    bool holds(const std::string& marker) const {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in discard{};
        discard.sin_family = AF_INET;
        discard.sin_port = htons(9);
        discard.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool held = false;
        for (int i = 0; i < 400 && !held; ++i) {
            sendto(s, marker.data(), marker.size(), 0, reinterpret_cast<const sockaddr*>(&discard), sizeof discard);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            held = slurp(file_).find(marker) != std::string::npos;
        }
        close(s);
        return held;
    }
    // Its exit status.
    int stop() { return dumpcap_.stop(); }
    std::string errors() const { return slurp(err_); }

private:
    std::string file_;
    std::string err_;
    Background_Program dumpcap_;
};

// A traced run against wuk-sim with `faults`, captured on loopback into
// `capture_file`; the log goes to `log`.
void captured_run(const Temp_Dir& dir, const std::string& capture_file, const std::string& log,
                  const std::vector<std::string>& faults, const std::string& injected) {
    Capture capture(dir, capture_file);
    ASSERT_TRUE(capture.holds("wuk capture started")) << capture.errors();
    {
        Sim_Process sim(with_unit_ports(faults));
        const Program_Run program = traced_run(dir, log, paths::stand_in_library());
        ASSERT_EQ(program.exit_status, 0) << program.output << program.errors;
        ASSERT_TRUE(sim.wait_for_log(injected, 1000)) << sim.log();
    }
    ASSERT_TRUE(capture.holds("wuk capture complete")) << capture.errors();
    ASSERT_EQ(capture.stop(), 0) << capture.errors();
}

TEST(Wireshark_Live_Capture, TheRequestsOnTheWireAreTheLogsWritesAndASplitFrameIsOneFrame) {
    Temp_Dir dir;
    const std::string log = dir.file("wuketc_trace.log");
    const std::string capture_file = dir.file("lo.pcapng");
    ASSERT_NO_FATAL_FAILURE(
        captured_run(dir, capture_file, log, {"--bad-frame", "1406:trickle"}, "bad frame trickle"));

    const Tshark_Fields frames =
        tshark_fields(dir, capture_file,
                      {"tcp.dstport", "wukframe.id", "wukframe.length", "wukframe.data",
                       "tcp.segment.count", "wuketc.trx.frequency", "wuketc.unit_result"},
                      {"-Y", "wukframe"});
    expect_clean(frames);
    std::vector<std::vector<std::string>> requests;
    std::vector<std::vector<std::string>> answers_1406;
    for (const auto& row : frames.rows) {
        if (row[0] == "4993") requests.push_back(row);
        if (row[0] != "4993" && row[1] == "1406") answers_1406.push_back(row);
    }

    // Every etc_Write that succeeded went out as one frame of its extent.
    std::vector<std::vector<std::string>> writes;
    for (const Logged_Call& c : read_log(slurp(log))) {
        if (c.call.function != trace_format::Function::etc_Write || c.call.result != 0) continue;
        const int extent = catalogue::request_extent(c.call.message_id, c.data.data());
        ASSERT_GE(extent, 0);
        writes.push_back({std::to_string(c.call.message_id), std::to_string(extent),
                          hex_of(c.data.data(), static_cast<std::size_t>(extent))});
    }
    ASSERT_EQ(writes.size(), 9u);
    ASSERT_EQ(requests.size(), writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE("write " + std::to_string(i + 1));
        EXPECT_EQ(requests[i][1], writes[i][0]);
        EXPECT_EQ(requests[i][2], writes[i][1]);
        EXPECT_EQ(requests[i][3], writes[i][2]);
    }
    EXPECT_EQ(requests[5][5], "9");  // the carrier frequency, decoded on the wire too

    // The trickled answer came a byte a segment, and is one frame.
    ASSERT_EQ(answers_1406.size(), 1u);
    EXPECT_EQ(answers_1406[0][2], "3");
    EXPECT_EQ(answers_1406[0][4], "9");  // its header and data, one byte each
    EXPECT_EQ(answers_1406[0][6], "0");
}

// A frame longer than the data area and bytes that start no frame are
// flagged, and the frames around them decoded.
TEST(Wireshark_Live_Capture, MalformedFramesAreFlagged) {
    Temp_Dir dir;
    const std::string log = dir.file("wuketc_trace.log");
    const std::string capture_file = dir.file("lo.pcapng");
    ASSERT_NO_FATAL_FAILURE(captured_run(dir, capture_file, log,
                                         {"--bad-frame", "2772:long", "--bad-frame", "2460:noise"},
                                         "bad frame noise"));
    const Tshark_Fields frames = tshark_fields(
        dir, capture_file, {"tcp.dstport", "wukframe.id", "wukframe.length", "_ws.expert.message"},
        {"-Y", "wukframe"});
    expect_clean(frames);
    std::vector<std::vector<std::string>> answers;
    for (const auto& row : frames.rows)
        if (row[0] != "4993") answers.push_back(row);
    ASSERT_GE(answers.size(), 2u);
    // The version answer with a length beyond the data area, then noise.
    EXPECT_EQ(answers[0][1], "2772");
    EXPECT_GT(std::stoul(answers[0][2]), MESSAGE_DATA_SIZE);
    EXPECT_EQ(answers[0][3], "Frame longer than the data area");
    EXPECT_EQ(answers[1][1], "");
    EXPECT_EQ(answers[1][3], "Not a frame: bad sync bytes");
    // The requests before, between and after are frames of their own.
    std::vector<std::string> requests;
    for (const auto& row : frames.rows)
        if (row[0] == "4993") requests.push_back(row[1]);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], "2772");
    EXPECT_EQ(requests[1], "2460");
}

}  // namespace
