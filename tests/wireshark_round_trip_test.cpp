// The Wireshark plugin on what a real run leaves: the log of the tracing
// library (the stand-in as the real library, wuk-sim with faults on the
// unit's ports) as tshark reads it against what the project's own reader
// reads from the same file and what the program printed and sent; and a
// capture of the same traffic on loopback, whose frames are the log's
// writes byte for byte. Each test runs in a network of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue.h"
#include "child_process.h"
#include "hex_text.h"
#include "test_paths.h"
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

// dumpcap on loopback, writing `file`, stopped and awaited when it goes.
class Capture {
public:
    Capture(const Temp_Dir& dir, const std::string& file)
        : err_(dir.file("dumpcap.errors")),
          dumpcap_({paths::dumpcap(), "-i", "lo", "-f", "tcp", "-w", file}, err_) {}

    // True once dumpcap says it captures.
    bool started() const {
        for (int i = 0; i < 100; ++i) {
            if (slurp(err_).find("Capturing on") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Its exit status.
    int stop() { return dumpcap_.stop(); }
    std::string errors() const { return slurp(err_); }

private:
    std::string err_;
    Background_Program dumpcap_;
};

// A traced run against wuk-sim with `faults`, captured on loopback into
// `capture_file`; the log goes to `log`.
void captured_run(const Temp_Dir& dir, const std::string& capture_file, const std::string& log,
                  const std::vector<std::string>& faults, const std::string& injected) {
    Capture capture(dir, capture_file);
    ASSERT_TRUE(capture.started()) << capture.errors();
    {
        Sim_Process sim(with_unit_ports(faults));
        const Program_Run program = traced_run(dir, log, paths::stand_in_library());
        ASSERT_EQ(program.exit_status, 0) << program.output << program.errors;
        ASSERT_TRUE(sim.wait_for_log(injected, 1000)) << sim.log();
    }
    // Let the last segments reach the capture before it stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
