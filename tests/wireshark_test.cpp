// The Wireshark plugin on logs written here by hand: every field of every
// message in both directions with its value, the Info line, a damaged log,
// and the same packets whatever the line ends, compression or reading pass.
// tshark runs as a user runs it, with the generated wuketc.lua.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue.h"
#include "child_process.h"
#include "fields.h"
#include "results.h"
#include "test_paths.h"
#include "trace_format.h"
#include "trace_run.h"
#include "tshark.h"

namespace {

constexpr int GZIP_TIMEOUT_MS = 20000;  // a hang, not a slow run

constexpr char HEADER[] =
    "# wuketc_trace version=1 pid=4711 start=2026-12-22T09:45:51.123456Z real=\"/opt/wuk/libwuketc_gen_real.so\"";
constexpr char INIT[] =
    "time=2026-12-22T09:45:51.200000Z t=0.000000 seq=1 pid=4711 fn=etc_Init result=0 dur=0.000812 "
    "address=127.0.0.1 ports=4993,4994,4997,4998 final=0";

// A call line with its time `tenths` tenths of a second after the init.
std::string call_line(int seq, const char* fn, int result, const std::string& id, const std::string& data) {
    char time[64];
    std::snprintf(time, sizeof time, "time=2026-12-22T09:45:5%d.%06dZ t=%d.%06d", 1 + seq / 10,
                  seq % 10 * 100000, seq / 10, seq % 10 * 100000);
    return std::string(time) + " seq=" + std::to_string(seq) + " pid=4711 fn=" + fn +
           " result=" + std::to_string(result) + " dur=0.000040 id=" + id + " name=\"" +
           catalogue::name(static_cast<std::uint16_t>(std::stoi(id))) + "\" len=7052 data=" + data;
}

// Two hex digits make a byte, so zeros(132), the size of one BST entry, is 264 characters. With
// entries starting at D14, the second one starts at D146.
std::string zeros(std::size_t bytes) { return std::string(2 * bytes, '0'); }

// One row serves twice: fixture_log turns it into a log line, and the field test compares the
// packet made from that line with the same row. The position in the table also fixes the sequence
// number, so a new row moves the numbers and times of those after it.
struct Field_Case {
    const char* name;
    // Picks the direction, and with it the layout: the same id has other fields in an etc_Write
    // than in an etc_Read.
    const char* fn;
    // A nonzero result also makes the test expect an expert message. It does not by itself mean
    // that no fields are expected: write_refused still has its time fields, read_timeout has none.
    int result;
    const char* id;
    // Numbers of several bytes are little-endian. In set_time, 0af1296b reads as 0x6b29f10a, which
    // is 1797910794, and 4302 as 0x0243, which is 579. In get_time_answer, f0f1ffff is signed and
    // gives -3600.
    std::string data;  // as logged: hex, trailing zero bytes left out
    // Message fields below "wuketc." with their values as tshark prints
    // them; every other message field must be absent.
    std::map<std::string, std::string> fields;
    // The whole Info line, compared exactly; nullptr leaves it unchecked for that case.
    const char* info;
};

// Expected values by hand, byte by byte; an absent trailing byte is zero.
const std::vector<Field_Case> FIELD_CASES = {
    // Requests.
    {"power_mode", "etc_Write", 0, "1405", "0102",  // D0 1, D1 mode on
     {{"trx.d0", "1"}, {"trx.power_mode", "2"}},
     "etc_Write 1405 TRX power mode (power mode on)"},
    {"carrier_frequency", "etc_Write", 0, "1406", "01000009",  // D0 1, D3 channel 9
     {{"trx.d0", "1"}, {"trx.frequency", "9"}},
     "etc_Write 1406 TRX carrier frequency (frequency channel 9)"},
    {"uplink", "etc_Write", 0, "1407", "0103",  // D0 1, D1 sub-carrier 1 | 2
     {{"trx.d0", "1"}, {"trx.uplink", "3"}}, nullptr},
    {"link_mode", "etc_Write", 0, "2450", "0003",  // D1 single
     {{"link.mode", "3"}}, "etc_Write 2450 DSRC link mode (link mode single)"},
    {"dsrc_configuration", "etc_Write", 0, "2455",
     "0000"          // D0, D1 0
     "01"            // D2 manual BST
     "00"            // D3 0
     "14"            // D4 20
     "00"            // D5 not set
     "8200" "0201"   // D6 130, D8 258
     "0300" "0400"   // D10 3, D12 4
     "05060708",     // D14..D17 retry counts; D18 0 trimmed
     {{"dsrc.d1", "0"}, {"dsrc.manual_bst", "1"}, {"dsrc.d3", "0"}, {"dsrc.d4", "20"},
      {"dsrc.retry_cycle1", "130"}, {"dsrc.retry_cycle2", "258"}, {"dsrc.retry_cycle3", "3"},
      {"dsrc.retry_cycle4", "4"}, {"dsrc.retry_nr1", "5"}, {"dsrc.retry_nr2", "6"},
      {"dsrc.retry_nr3", "7"}, {"dsrc.retry_nr4", "8"}, {"dsrc.d18", "0"}},
     "etc_Write 2455 DSRC configuration (manual BST 1)"},
    {"bst_configuration_two_entries", "etc_Write", 0, "2457",
     "00000000"      // D0..D3 not set
     "0300" "0000"   // D4 3, D6 not set
     "f1000000"      // D8 BeaconId 241
     "02" "02"       // D12 sub-carrier 2, D13 two entries
     + zeros(132)    // entry 0: byte 2 is 0
     + "000001",     // entry 1: byte 2 is 1, the rest 0
     {{"bst.d4", "3"}, {"bst.beacon_id", "241"}, {"bst.sub_carrier", "2"}, {"bst.entries", "2"},
      {"bst.entry", zeros(132) + "," + "000001" + zeros(129)}, {"bst.entry_byte2", "0,1"}},
     "etc_Write 2457 BST configuration (BeaconId 241)"},
    {"bst_configuration_one_entry", "etc_Write", 0, "2457",
     "00000000" "0300" "0000" "12000000"  // D4 3, D8 BeaconId 18
     "02" "01" "000001"                   // D12 2, D13 one entry, its byte 2 is 1
     + zeros(129) + "77",                 // D146 lies beyond the one entry: not a field
     {{"bst.d4", "3"}, {"bst.beacon_id", "18"}, {"bst.sub_carrier", "2"}, {"bst.entries", "1"},
      {"bst.entry", "000001" + zeros(129)}, {"bst.entry_byte2", "1"}},
     "etc_Write 2457 BST configuration (BeaconId 18)"},
    {"set_time", "etc_Write", 0, "2459",
     "00000000" "0af1296b" "4302",  // D4 1797910794 s, D8 579 ms
     {{"time.seconds", "1797910794"}, {"time.ms", "579"}},
     "etc_Write 2459 SET time (seconds 2026-12-22 03:39:54 UTC)"},
    {"single_bst", "etc_Write", 0, "17", "", {}, "etc_Write 17 single BST"},
    {"get_time", "etc_Write", 0, "2460", "", {}, "etc_Write 2460 GET time"},
    {"unit_status", "etc_Write", 0, "2752", "", {}, nullptr},
    {"version", "etc_Write", 0, "2772", "", {}, "etc_Write 2772 version"},
    {"write_refused", "etc_Write", 4, "2459", "", {{"time.seconds", "0"}, {"time.ms", "0"}},
     "etc_Write 2459 SET time (seconds 1970-01-01 00:00:00 UTC) result=4 (connection lost) FAILED: not sent"},
    {"unknown_request", "etc_Write", 10, "999", "0102", {},
     "etc_Write 999 unknown message result=10 (message ID is no request) FAILED: not sent"},

    // Responses.
    {"single_bst_answer", "etc_Read", 0, "17", "05", {{"unit_result", "5"}},
     "etc_Read 17 single BST (unit result 5)"},
    {"power_mode_answer", "etc_Read", 0, "1405", "000102",  // D1, D2 result bytes
     {{"unit_result", "1"}, {"trx.result2", "2"}}, nullptr},
    {"frequency_answer", "etc_Read", 0, "1406", "000aff",
     {{"unit_result", "10"}, {"trx.result2", "255"}},
     "etc_Read 1406 TRX carrier frequency (unit result 10, second result byte 255)"},
    {"uplink_answer", "etc_Read", 0, "1407", "000002", {{"unit_result", "0"}, {"trx.result2", "2"}},
     nullptr},
    {"trx_response", "etc_Read", 0, "1408", "000001", {{"unit_result", "0"}, {"trx.result2", "1"}},
     nullptr},
    {"unsolicited_1423", "etc_Read", 1, "1423", "", {}, "etc_Read 1423 unsolicited 1423 result=1"},
    // A trimmed result byte is zero, not missing.
    {"link_mode_answer", "etc_Read", 0, "2450", "", {{"unit_result", "0"}},
     "etc_Read 2450 DSRC link mode (unit result success)"},
    {"dsrc_answer", "etc_Read", 0, "2455", "07", {{"unit_result", "7"}},
     "etc_Read 2455 DSRC configuration (unit result 7)"},
    // D1 lies beyond the response's extent.
    {"bst_answer", "etc_Read", 0, "2457", "0209", {{"unit_result", "2"}}, nullptr},
    {"set_time_answer", "etc_Read", 0, "2459", "03", {{"unit_result", "3"}}, nullptr},
    {"get_time_answer", "etc_Read", 0, "2460", "00000000" "f0f1ffff" "e703",  // -3600 s, 999 ms
     {{"unit_result", "0"}, {"time.seconds", "-3600"}, {"time.ms", "999"}},
     "etc_Read 2460 GET time (unit result success, seconds 1969-12-31 23:00:00 UTC)"},
    {"transaction_status", "etc_Read", 0, "2483", "0004",
     {{"unit_result", "0"}, {"transaction.status", "4"}}, nullptr},
    {"unit_status_answer", "etc_Read", 0, "2752", "030102",
     {{"unit_result", "3"}, {"status.message_status", "3"}, {"status.value1", "1"},
      {"status.value2", "2"}},
     "etc_Read 2752 unit status (unit result 3, status value 1 1, status value 2 2)"},
    {"version_answer", "etc_Read", 0, "2772", "574b30343231313730313037",  // "WK042117", "0107"
     {{"version.serial", "WK042117"}, {"version.software", "0107"}},
     "etc_Read 2772 version (serial number WK042117, software version 0107)"},
    // A failed read leaves nothing to decode.
    {"read_timeout", "etc_Read", 3, "2457", "07", {}, "etc_Read result=3 (nothing arrived in time)"},
};

// Every field of the table, as tshark names it.
std::vector<std::string> message_filters() {
    // The set lists a filter once even if several table rows use it, and sorts them, so that each
    // filter stands for exactly one column in the rows tshark gives back.
    std::set<std::string> names;
    for (const fields::Field* f = fields::begin(); f != fields::end(); ++f) names.insert(f->filter);
    return {names.begin(), names.end()};
}

const std::vector<std::string> CALL_FIELDS = {"wuketc.run", "wuketc.seq",    "wuketc.fn",
                                              "wuketc.result", "wuketc.id", "wuketc.len",
                                              "_ws.col.Info"};

// Header and init come first, so case i is line i + 3 of the file, row i + 2 of the output and
// sequence number i + 2. The tests that index rows rely on this.
std::string fixture_log() {
    std::string log = std::string(HEADER) + "\n" + INIT + "\n";
    int seq = 2;
    for (const Field_Case& c : FIELD_CASES) log += call_line(seq++, c.fn, c.result, c.id, c.data) + "\n";
    return log;
}

// Guards the table itself. A message or field added to the catalogue or the field table without a
// case here fails this test, instead of going untested in the one that compares values.
TEST(Wireshark_Fields, TheFixtureCoversEveryMessageInBothDirectionsAndEveryField) {
    std::set<std::string> requests, responses, filters;
    for (const Field_Case& c : FIELD_CASES) {
        (std::string(c.fn) == "etc_Write" ? requests : responses).insert(c.id);
        for (const auto& field : c.fields) filters.insert(field.first);
    }
    // Every catalogue message needs an etc_Read case, but only those that is_request accepts need
    // an etc_Write case too. Ids outside the catalogue, such as the 999 of unknown_request, are
    // collected but not looked up.
    for (const catalogue::Message_Info* m = catalogue::begin(); m != catalogue::end(); ++m) {
        const std::string id = std::to_string(m->id);
        if (catalogue::is_request(m->id)) {
            EXPECT_TRUE(requests.count(id)) << "request " << id;
        }
        EXPECT_TRUE(responses.count(id)) << "response " << id;
    }
    // Coverage is counted by filter name over both directions: one case that expects the field is
    // enough.
    for (const std::string& filter : message_filters()) EXPECT_TRUE(filters.count(filter)) << filter;
}

TEST(Wireshark_Fields, EveryFieldOfEveryMessageHasItsValue) {
    Temp_Dir dir;
    spit(dir.file("fixture.log"), fixture_log());
    const std::vector<std::string> filters = message_filters();
    std::vector<std::string> asked = CALL_FIELDS;
    for (const std::string& filter : filters) asked.push_back("wuketc." + filter);
    const Tshark_Fields run = tshark_fields(dir, dir.file("fixture.log"), asked);
    expect_clean(run);
    ASSERT_EQ(run.rows.size(), FIELD_CASES.size() + 2);

    // The header and the init.
    EXPECT_EQ(run.rows[0][0], "1");
    EXPECT_EQ(run.rows[0][6], "run start: pid 4711, real /opt/wuk/libwuketc_gen_real.so");
    EXPECT_EQ(run.rows[1][2], "1");
    EXPECT_EQ(run.rows[1][6], "etc_Init 127.0.0.1 ports 4993,4994,4997,4998");

    for (std::size_t i = 0; i < FIELD_CASES.size(); ++i) {
        const Field_Case& c = FIELD_CASES[i];
        const std::vector<std::string>& row = run.rows[i + 2];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(row.size(), asked.size());
        EXPECT_EQ(row[0], "1");  // run
        EXPECT_EQ(row[1], std::to_string(i + 2));
        EXPECT_EQ(row[2], std::string(c.fn) == "etc_Write" ? "2" : "3");
        EXPECT_EQ(row[3], std::to_string(c.result));
        // A failed read shows no message: the record was not read.
        const bool not_read = std::string(c.fn) == "etc_Read" && c.result >= 2;
        EXPECT_EQ(row[4], not_read ? "" : c.id);
        EXPECT_EQ(row[5], "7052");
        if (c.info) {
            EXPECT_EQ(row[6], c.info);
        }
        for (std::size_t f = 0; f < filters.size(); ++f) {
            const auto expected = c.fields.find(filters[f]);
            EXPECT_EQ(row[CALL_FIELDS.size() + f], expected == c.fields.end() ? "" : expected->second)
                << filters[f];
        }
    }
}

TEST(Wireshark_Fields, EachCallIsAPacketAtItsOwnTimeAndRunsAreCounted) {
    Temp_Dir dir;
    // The same header with the same pid again: a header line must open a new run even when nothing
    // in it differs from the last one.
    const std::string second_run = std::string(HEADER) + "\n" + INIT + "\n";
    spit(dir.file("two.log"), fixture_log() + second_run);
    const Tshark_Fields run =
        tshark_fields(dir, dir.file("two.log"), {"wuketc.run", "wuketc.seq", "frame.time_epoch"});
    expect_clean(run);
    // The 29 cases with their header and init, then the header and init of the second run.
    ASSERT_EQ(run.rows.size(), FIELD_CASES.size() + 4);
    EXPECT_EQ(run.rows[0][2], "1797932751.123456000");  // the header's start
    EXPECT_EQ(run.rows[1][2], "1797932751.200000000");  // the init's time
    EXPECT_EQ(run.rows[2][2], "1797932751.200000000");  // seq 2: 51.2 s
    EXPECT_EQ(run.rows[12][2], "1797932752.200000000");  // seq 12: 52.2 s
    const std::vector<std::string>& last = run.rows.back();
    // The last line is the second init: the run has gone up to 2 and its sequence starts over at
    // 1.
    EXPECT_EQ(last[0], "2");
    EXPECT_EQ(last[1], "1");
}

// A log is written by one run at a time: a run is its header and the lines
// up to the next, whatever process they name; a call of another process
// than its run's header is noted, naming both.
TEST(Wireshark_Fields, RunsAreToldApartByTheirHeadersAndAnotherProcessIsFlagged) {
    Temp_Dir dir;
    auto with_pid = [](std::string line, const char* pid) {
        const std::size_t at = line.find("pid=4711");
        return line.replace(at, 8, std::string("pid=") + pid);
    };
    const std::string log = with_pid(HEADER, "100") + "\n" + with_pid(HEADER, "200") + "\n" +
                            with_pid(call_line(1, "etc_Write", 0, "2772", ""), "100") + "\n" +
                            with_pid(call_line(1, "etc_Write", 0, "2772", ""), "200") + "\n" +
                            // a note that spells another process's id: no call of either
                            "# pid=100 other_threads=2: calls from threads other than the program's\n" +
                            with_pid(call_line(2, "etc_Read", 0, "2772", ""), "200") + "\n";
    spit(dir.file("both.log"), log);
    for (const std::vector<std::string>& passes : {std::vector<std::string>{}, std::vector<std::string>{"-2"}}) {
        const Tshark_Fields run =
            tshark_fields(dir, dir.file("both.log"), {"wuketc.run", "wuketc.pid", "_ws.expert.message"}, passes);
        expect_clean(run);
        const std::vector<std::vector<std::string>> expected = {
            {"1", "100", ""},
            {"2", "200", ""},
            {"2", "100", "a call of another process than its run's: pid=100, the run's pid=200"},
            {"2", "200", ""},
            {"2", "", ""},
            {"2", "200", ""}};
        EXPECT_EQ(run.rows, expected) << (passes.empty() ? "one pass" : "two passes");
    }
}

// --- the expert items: every failed step --------------------------------

// Each log (after a header and etc_Init) and the expert items its calls
// raise, packet by packet ("" for none), with their severities and what
// failed in words (wuketc.failed), in one pass and in two: one warning on
// the call that decided each failed step, by step_rule's order (a refused
// write, a read with no record, a record that is not the request's answer,
// a unit result byte that is not 0), and none elsewhere. The Info column
// of that call, and of no other, ends with the same words.
TEST(Wireshark_Expert_Items, EachFailedStepIsOneWarningOnTheCallThatDecidedIt) {
    const std::string write_2455 = call_line(2, "etc_Write", 0, "2455", "");
    const std::string warning = "6291456", note = "4194304";
    std::string failed_init = INIT;
    failed_init.replace(failed_init.find("result=0"), 8, "result=8");
    struct Row {
        const char* name;
        std::vector<std::string> calls;
        std::vector<std::string> experts;  // message, severity, then the words of a failed step
    };
    const std::vector<Row> rows = {
        {"the_unit_answers_with_result_7",
         {write_2455, call_line(3, "etc_Read", 0, "2455", "07")},
         {"", "the unit answered 2455 DSRC configuration with result 7/" + warning + "/the unit answered with result 7"}},
        {"the_unit_answers_with_result_0", {write_2455, call_line(3, "etc_Read", 0, "2455", "")}, {"", ""}},
        {"the_unit_result_of_a_two_byte_answer",
         {call_line(2, "etc_Write", 0, "1405", "0102"), call_line(3, "etc_Read", 0, "1405", "0004")},
         {"", "the unit answered 1405 TRX power mode with result 4/" + warning + "/the unit answered with result 4"}},
        {"an_answer_to_another_write",
         {call_line(2, "etc_Write", 0, "1406", "01000009"), call_line(3, "etc_Read", 0, "1405", "000000")},
         {"", "the answer to 1406 TRX carrier frequency is 1405 TRX power mode/" + warning +
                 "/not the answer to 1406 TRX carrier frequency"}},
        // An unasked record in the answer's place is out of turn, whatever its
        // result byte; a read result of 1 counts as a delivery.
        {"an_unsolicited_record_in_the_answers_place", {write_2455, call_line(3, "etc_Read", 1, "1423", "")},
         {"", "the answer to 2455 DSRC configuration is 1423 unsolicited 1423, a message the unit sends unasked/" +
                  warning + "/not the answer to 2455 DSRC configuration"}},
        {"a_read_that_failed", {write_2455, call_line(3, "etc_Read", 3, "2772", "")},
         {"", "etc_Read returned 3 (nothing arrived in time)/" + warning + "/no answer"}},
        // Decided on the write: its read adds nothing, whatever it holds.
        {"a_write_the_library_refused", {call_line(2, "etc_Write", 4, "2455", ""), call_line(3, "etc_Read", 4, "2455", "")},
         {"etc_Write returned 4 (connection lost)/" + warning + "/not sent", ""}},
        // A write whose result does not fit its field opens a step no one can
        // judge: its note is the one item, the read after it has none.
        {"a_write_whose_result_does_not_fit", {call_line(2, "etc_Write", 256, "2455", ""), call_line(3, "etc_Read", 0, "2455", "")},
         {"result=256 does not fit its field/" + note, ""}},
        {"a_read_with_no_write_before_it", {call_line(2, "etc_Read", 0, "2772", "")},
         {"a read after no request of its run/" + note}},
        // A start that failed is no step: marked failed, with a note.
        {"a_start_that_failed",
         {std::string(HEADER), failed_init},
         {"", "etc_Init returned 8 (connection refused or unreachable)/" + note + "/nothing was sent"}},
        // Steps are paired in each run: a new run's first read follows no write.
        {"steps_within_a_run",
         {write_2455, std::string(HEADER), INIT, call_line(2, "etc_Read", 0, "2455", "")},
         {"", "", "", "a read after no request of its run/" + note}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Temp_Dir dir;
        std::string log = std::string(HEADER) + "\n" + INIT + "\n";
        for (const std::string& call : row.calls) log += call + "\n";
        spit(dir.file("steps.log"), log);
        for (const std::vector<std::string>& passes : {std::vector<std::string>{}, std::vector<std::string>{"-2"}}) {
            const Tshark_Fields run = tshark_fields(
                dir, dir.file("steps.log"), {"_ws.expert.message", "_ws.expert.severity", "wuketc.failed", "_ws.col.Info"},
                passes);
            expect_clean(run);
            ASSERT_EQ(run.rows.size(), 2 + row.calls.size());
            std::vector<std::string> experts;
            for (std::size_t i = 2; i < run.rows.size(); ++i) {
                const std::vector<std::string>& r = run.rows[i];
                experts.push_back((r[0].empty() ? "" : r[0] + "/" + r[1]) + (r[2].empty() ? "" : "/" + r[2]));
                const std::size_t said = r[3].find(" FAILED: ");
                EXPECT_EQ(said == std::string::npos ? "" : r[3].substr(said + 9), r[2]) << r[3];
            }
            EXPECT_EQ(experts, row.experts) << (passes.empty() ? "one pass" : "two passes");
        }
    }
}

// A failed read shows no message ID and no message: its tree says the
// record was not read.
TEST(Wireshark_Expert_Items, AFailedReadShowsNoMessage) {
    Temp_Dir dir;
    spit(dir.file("failed.log"), std::string(HEADER) + "\n" + INIT + "\n" + call_line(2, "etc_Write", 0, "1406", "01000009") +
                                     "\n" + call_line(3, "etc_Read", 3, "1406", "000102") + "\n");
    const Tshark_Fields fields = tshark_fields(dir, dir.file("failed.log"),
                                               {"wuketc.id", "wuketc.unit_result", "wuketc.data", "_ws.col.Info"});
    expect_clean(fields);
    ASSERT_EQ(fields.rows.size(), 4u);
    EXPECT_EQ(fields.rows[3], (std::vector<std::string>{"", "", "", "etc_Read result=3 (nothing arrived in time) FAILED: no answer"}));
    const Program_Run tree = run_tshark(dir, {"-r", dir.file("failed.log"), "-V", "-Y", "wuketc.seq == 3"});
    EXPECT_NE(tree.output.find("The record was not read: the call failed (result 3)"), std::string::npos)
        << tree.output;
    EXPECT_EQ(tree.output.find("Message ID"), std::string::npos) << tree.output;
}

// --- the run header -------------------------------------------------------

// A program's path, whatever it holds, stays in its field of one line: read
// alike by the project's reader and the plugin, and the run replays.
TEST(Wireshark_Header, AProgramPathOfAnyTextIsOneFieldReadAlikeByBothReaders) {
    struct Row {
        const char* name;
        const char* folder;
    };
    const Row rows[] = {
        {"a_line_break", "line\nbreak"},
        {"a_key_inside", "x real=evil.so"},
        {"a_quote_and_a_backslash", "say \"hi\" \\"},
    };
    const std::vector<std::string> steps = {"init", "write:2772", "read"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Temp_Dir dir;
        const std::string folder = dir.file(row.folder);
        std::filesystem::create_directory(folder);
        const std::string program = std::filesystem::canonical(folder).string() + "/link_driver";
        std::filesystem::copy_file(paths::link_driver(), program);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const std::string log = dir.file("trace.log");
        std::vector<std::string> command = {program, paths::trace_library()};
        command.insert(command.end(), steps.begin(), steps.end());
        const Program_Run traced = run_in(dir.path(), command,
                                          {"WUKETC_TRACE_LOG=" + log, "WUKETC_REAL=" + paths::vendor_library()});
        ASSERT_EQ(traced.exit_status, 0) << traced.errors;
        const std::vector<std::string> lines = lines_of(slurp(log));
        ASSERT_EQ(lines.size(), 1 + steps.size()) << slurp(log);

        char value[4096];
        const char* why = "";
        ASSERT_TRUE(trace_format::header_value(lines[0].c_str(), "program", value, sizeof value, &why)) << why;
        EXPECT_EQ(value, program);
        ASSERT_TRUE(trace_format::header_value(lines[0].c_str(), "real", value, sizeof value, &why)) << why;
        EXPECT_EQ(value, paths::vendor_library());

        const Tshark_Fields run = tshark_fields(dir, log, {"wuketc.program", "wuketc.real"});
        expect_clean(run);
        ASSERT_FALSE(run.rows.empty());
        // tshark prints a line break of a field as "\n".
        std::string shown;
        for (char c : program) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        EXPECT_EQ(run.rows[0], (std::vector<std::string>{shown, paths::vendor_library()}));

        command[1] = paths::replay_library();
        const Program_Run replayed = run_in(dir.path(), command, {"WUKETC_REPLAY=" + log});
        EXPECT_EQ(replayed.output, traced.output) << replayed.errors;
        EXPECT_EQ(split_replay_err(replayed.errors).rest, "");
    }
}

// Every field of the header, by its key, quoted values unquoted.
TEST(Wireshark_Header, TheHeadersIdentityIsFields) {
    const std::string identity =
        "# wuketc_trace version=1 pid=23865 start=2026-12-22T09:53:23.356989Z tracer_version=1.0.0 "
        "real_size=137038 real_mtime=2026-12-22T09:51:25.882087Z real_sha256=93be32e6 "
        "real_version=1.0.0.0 program=\"C:\\\\wuk\\\\wuk.exe\" program_version=1.0.0.1 "
        "os=\"Windows 6.1.7601 WOW64\" ";
    {
        Temp_Dir dir;
        const std::string header = identity + "real=\"C:\\\\wuk\\\\wuketc_gen_real.dll\"";
        spit(dir.file("h.log"), header + "\n");
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"wuketc.version", "1"}, {"wuketc.pid", "23865"}, {"wuketc.start", "2026-12-22T09:53:23.356989Z"},
            {"wuketc.tracer_version", "1.0.0"}, {"wuketc.real_size", "137038"},
            {"wuketc.real_mtime", "2026-12-22T09:51:25.882087Z"}, {"wuketc.real_sha256", "93be32e6"},
            {"wuketc.real_version", "1.0.0.0"}, {"wuketc.program", "C:\\wuk\\wuk.exe"},
            {"wuketc.program_version", "1.0.0.1"}, {"wuketc.os", "Windows 6.1.7601 WOW64"},
            {"wuketc.real", "C:\\wuk\\wuketc_gen_real.dll"}};
        std::vector<std::string> fields;
        for (const auto& [field, value] : expected) fields.push_back(field);
        const Tshark_Fields run = tshark_fields(dir, dir.file("h.log"), fields);
        expect_clean(run);
        ASSERT_EQ(run.rows.size(), 1u);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(run.rows[0][i], expected[i].second) << expected[i].first;
    }
}

// --- a damaged log: the plugin reads leniently, the replay judges -------

constexpr char NOT_A_LINE[] = "Not a line of the trace log: the replay names why";

// An odd line among good ones (each an etc_Write, so that no step is
// judged on it): no Lua error, the line flagged by one expert item, and the
// steps around it decoded. A line that can be split into key=value fields
// is shown with a note on what is odd; one that cannot is one packet.
TEST(Wireshark_Damaged_Log, AnOddLineIsFlaggedOnceAndItsNeighboursDecoded) {
    const std::string time = "time=2026-12-22T09:45:52.000000Z t=0.800000";
    const std::string tail = " dur=0.000040 id=2772 name=\"version\" len=7052 data=";
    const struct {
        const char* name;
        std::string line;
        const char* expert;
    } rows[] = {
        {"words", "the unit was switched off here", NOT_A_LINE},
        {"an_unclosed_quote", time + " seq=3 pid=4711 fn=etc_Write result=0 dur=0.1 id=2772 name=\"version len=7052",
         NOT_A_LINE},
        {"a_line_longer_than_wireshark_reads_at_once", std::string(65535, 'x') + " " + time, NOT_A_LINE},
        {"a_key_the_format_does_not_know", time + " seq=3 pid=4711 fn=etc_Write result=0 colour=blue" + tail,
         "a key that the log's format does not know: colour"},
        {"february_30", "time=2027-02-30T04:00:00.000000Z t=0.8 seq=3 pid=4711 fn=etc_Write result=0" + tail,
         "time=2027-02-30T04:00:00.000000Z is no time"},
        {"a_result_out_of_range", time + " seq=3 pid=4711 fn=etc_Write result=256" + tail,
         "result=256 does not fit its field"},
        {"a_function_of_no_library", time + " seq=3 pid=4711 fn=etc_Close result=0" + tail,
         "fn=etc_Close does not fit its field; no function of the library"},
        {"cut_and_ended_by_the_next_run", time + " seq=3 pid=4711 fn=etc_Wr\x18", NOT_A_LINE},
        // The tracer escapes every control character: a line with one is none of its.
        {"a_nul_inside", time + " seq=3 pid=4711 fn=etc_" + std::string(1, '\0') + "Write result=0" + tail, NOT_A_LINE},
    };
    std::string log = std::string(HEADER) + "\n" + INIT + "\n";
    for (const auto& row : rows)
        log += row.line + "\n" + call_line(4, "etc_Write", 0, "2455", "") + "\n" +
               call_line(5, "etc_Read", 0, "2455", "07") + "\n";
    // The log's last line, cut where its run was stopped.
    log += time + " seq=6 pid=4711 fn=etc_Re";
    Temp_Dir dir;
    spit(dir.file("odd.log"), log);
    const Tshark_Fields run = tshark_fields(dir, dir.file("odd.log"),
                                            {"wuketc.line", "wuketc.seq", "wuketc.unit_result", "_ws.expert.message"});
    expect_clean(run);
    ASSERT_EQ(run.rows.size(), 3 + 3 * std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const std::vector<std::string>& odd = run.rows[2 + 3 * i];
        EXPECT_EQ(odd[0], std::to_string(3 + 3 * i));
        EXPECT_EQ(odd[3], rows[i].expert);
        const std::vector<std::string>& write = run.rows[3 + 3 * i];
        const std::vector<std::string>& read = run.rows[4 + 3 * i];
        EXPECT_EQ(write[1], "4");
        EXPECT_EQ(write[3], "");
        EXPECT_EQ(read[1], "5");
        EXPECT_EQ(read[2], "7");
        EXPECT_EQ(read[3], "the unit answered 2455 DSRC configuration with result 7");
    }
    EXPECT_EQ(run.rows.back()[3], NOT_A_LINE);
}

// A disk that fills part-way through a line (a small tmpfs of a mount
// namespace of the test's own): the next run ends that line marked as cut,
// the replay refuses its run naming the line and why, and the plugin flags
// it.
TEST(Wireshark_Damaged_Log, ALineCutByAFullDiskIsMarkedAndRefusedByBothReaders) {
    Temp_Dir dir;
    std::filesystem::create_directory(dir.file("disk"));
    // Room for the header, etc_Init and some 1.5 lines of 14 kB.
    const std::string script =
        "set -e; mount -t tmpfs -o size=256k wuk-full \"$1\"; cd \"$1\"; head -c 233472 /dev/zero >filler;"
        "\"$2\" \"$3\" init write:2457:full write:2457:full write:2457:full >/dev/null;"
        "rm filler; \"$2\" \"$3\" init >/dev/null; cp trace.log \"$4\"";
    const Program_Run made = run_in(dir.path(), {"unshare", "-m", "sh", "-c", script, "sh", dir.file("disk"),
                                                 paths::link_driver(), paths::trace_library(), dir.file("trace.log")},
                                    {"WUKETC_TRACE_LOG=trace.log", "WUKETC_REAL=" + paths::vendor_library()});
    ASSERT_EQ(made.exit_status, 0) << made.errors;
    ASSERT_NE(made.errors.find("tracing is off: cannot write log"), std::string::npos) << made.errors;
    const std::vector<std::string> lines = lines_of(slurp(dir.file("trace.log")));
    std::size_t cut = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i].back() == trace_format::CUT_MARK) cut = i + 1;
    ASSERT_GT(cut, 2u) << "no line marked as cut";
    ASSERT_LT(cut, lines.size());
    EXPECT_TRUE(trace_format::is_header(lines[cut].c_str())) << lines[cut];

    const Program_Run replayed =
        run_in(dir.path(), {paths::link_driver(), paths::replay_library(), "init", "write:2772", "read"},
               {"WUKETC_REPLAY=" + dir.file("trace.log"), "WUKETC_REPLAY_RUN=1"});
    const std::string cut_short = std::to_string(replay_result::CUT_SHORT);
    EXPECT_EQ(replayed.output.rfind("etc_Init " + cut_short + "\n", 0), 0u) << replayed.output;
    EXPECT_EQ(replayed.errors, "wuketc_gen replay: " + dir.file("trace.log") + ":" + std::to_string(cut) + ": " +
                                   trace_format::CUT_REFUSAL + "\n");

    const Tshark_Fields seen = tshark_fields(dir, dir.file("trace.log"), {"wuketc.line", "_ws.expert.message"});
    ASSERT_GE(seen.rows.size(), cut);
    EXPECT_EQ(seen.rows[cut - 1][1], NOT_A_LINE);
    for (std::size_t i = 0; i < seen.rows.size(); ++i)
        if (i != cut - 1) {
            EXPECT_EQ(seen.rows[i][1].find(NOT_A_LINE), std::string::npos) << "line " << i + 1;
        }
}

TEST(Wireshark_Damaged_Log, AFileOfAnotherKindIsNotTakenForALog) {
    Temp_Dir dir;
    // An init line alone, valid in itself but with no header before it: the header is what marks a
    // file as a trace log.
    spit(dir.file("other.log"), std::string(INIT) + "\n");
    const Tshark_Fields run = tshark_fields(dir, dir.file("other.log"), {"wuketc.seq"});
    EXPECT_NE(run.exit_status, 0);
    EXPECT_TRUE(run.rows.empty());
}

// --- one log, read in every way -------------------------------------------

TEST(Wireshark_Reading, LineEndsCompressionAndTwoPassesGiveTheSamePackets) {
    Temp_Dir dir;
    const std::string log = fixture_log();
    std::string crlf;
    for (char c : log) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    spit(dir.file("lf.log"), log);
    spit(dir.file("crlf.log"), crlf);
    spit(dir.file("bom.log"), "\xef\xbb\xbf" + log);  // UTF-8's byte-order mark, as Notepad writes it
    spit(dir.file("gz.log"), log);
    spit(dir.file("noted.log"), "# copied from the site PC\n" + log);  // a note before the first run
    ASSERT_EQ(run_program({"gzip", "-n", "-f", dir.file("gz.log")}, GZIP_TIMEOUT_MS).exit_status, 0);

    std::vector<std::string> asked = {"frame.time_epoch", "_ws.col.Info", "wuketc.data", "_ws.expert.message"};
    for (const std::string& filter : message_filters()) asked.push_back("wuketc." + filter);
    const Tshark_Fields plain = tshark_fields(dir, dir.file("lf.log"), asked);
    expect_clean(plain);
    ASSERT_EQ(plain.rows.size(), FIELD_CASES.size() + 2);
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> options;
    } readings[] = {
        {"CR LF", dir.file("crlf.log"), {}},
        {"a byte-order mark", dir.file("bom.log"), {}},
        {"gzip", dir.file("gz.log.gz"), {}},
        {"a note before the first run, left out", dir.file("noted.log"), {"-Y", "wuketc.run > 0"}},
        {"two passes", dir.file("lf.log"), {"-2"}},
        {"two passes over CR LF", dir.file("crlf.log"), {"-2"}},
    };
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.name);
        const Tshark_Fields run = tshark_fields(dir, reading.file, asked, reading.options);
        expect_clean(run);
        EXPECT_EQ(run.rows, plain.rows);
    }
}

// tshark's one-line summary builds no tree, and the plugin then makes the
// Info column alone, the tracer's own lines in one match each: the same as
// where every field is asked for, for lines of other shapes too.
TEST(Wireshark_Reading, TheSummaryWithoutATreeSaysWhatTheFullDissectionSays) {
    Temp_Dir dir;
    const std::vector<std::string> others = {
        "seq=40 time=2026-12-22T09:45:52.000000Z fn=etc_Read result=0 id=2455 len=7052 data=07",
        "time=2026-12-22T09:45:52.000000Z seq=41 fn=etc_Write result=0 id=2772 name=\"ver\\\"sion\" data=",
        "time=2026-12-22T09:45:52.000000Z seq=42 fn=etc_Write result=0 id=2772 name=\"version len=7052"};
    std::string log = fixture_log();
    for (const std::string& line : others) log += line + "\n";
    spit(dir.file("fixture.log"), log);
    const Program_Run summary =
        run_tshark(dir, {"-r", dir.file("fixture.log"), "-o", "gui.column.format:\"Info\",\"%i\""});
    ASSERT_EQ(summary.exit_status, 0) << summary.errors;
    for (const std::string& line : lines_of(summary.errors))
        EXPECT_EQ(line.find("Lua"), std::string::npos) << line;
    const Tshark_Fields full = tshark_fields(dir, dir.file("fixture.log"), {"_ws.col.Info"});
    expect_clean(full);
    std::vector<std::string> infos;
    for (const auto& row : full.rows) infos.push_back(row[0]);
    ASSERT_EQ(infos.size(), FIELD_CASES.size() + 2 + others.size());
    EXPECT_EQ(lines_of(summary.output), infos);
}

// Wireshark's packet list filters and colours its packets with a tree that
// it does not show: a filter there (tshark -Y without -V) sees every field
// that -T fields prints, a message's and a failed step's alike.
TEST(Wireshark_Reading, AFilterOfThePacketListSeesEveryField) {
    Temp_Dir dir;
    const int seq = static_cast<int>(FIELD_CASES.size()) + 2;
    const std::string log = dir.file("fixture.log");
    spit(log, fixture_log() + call_line(seq, "etc_Write", 0, "2455", "") + "\n" +
                  call_line(seq + 1, "etc_Read", 3, "2455", "") + "\n");
    for (const char* filter : {"wuketc.bst.beacon_id", "wuketc.unit_result != 0", "wuketc.failed"}) {
        SCOPED_TRACE(filter);
        const Program_Run list = run_tshark(dir, {"-r", log, "-Y", filter, "-o", "gui.column.format:\"No.\",\"%m\""});
        ASSERT_EQ(list.exit_status, 0) << list.errors;
        std::vector<std::string> listed;
        for (const std::string& line : lines_of(list.output)) listed.push_back(line.substr(line.find_first_not_of(' ')));
        const Tshark_Fields fields = tshark_fields(dir, log, {"frame.number"}, {"-Y", filter});
        expect_clean(fields);
        std::vector<std::string> numbers;
        for (const auto& row : fields.rows) numbers.push_back(row[0]);
        EXPECT_FALSE(numbers.empty());
        EXPECT_EQ(listed, numbers);
    }
}

TEST(Wireshark_Reading, APcapngCopyStillNamesItsDissector) {
    Temp_Dir dir;
    spit(dir.file("fixture.log"), fixture_log());
    const Program_Run saved = run_tshark(dir, {"-r", dir.file("fixture.log"), "-w", dir.file("copy.pcapng")});
    ASSERT_EQ(saved.exit_status, 0) << saved.errors;
    // Read back without the plugin: the exported-PDU tag names the dissector.
    const std::string home = dir.file("bare-home");
    const Program_Run bare =
        run_in(dir.path(),
               {paths::tshark(), "-r", dir.file("copy.pcapng"), "-T", "fields", "-e", "exported_pdu.prot_name"},
               {"HOME=" + home});
    EXPECT_EQ(bare.exit_status, 0) << bare.errors;
    const std::vector<std::string> names = lines_of(bare.output);
    ASSERT_EQ(names.size(), FIELD_CASES.size() + 2);
    for (const std::string& name : names) EXPECT_EQ(name, "wuketc");
    // And with it, the same fields as the log itself.
    const Tshark_Fields copy = tshark_fields(dir, dir.file("copy.pcapng"), {"wuketc.seq", "_ws.col.Info"});
    const Tshark_Fields log = tshark_fields(dir, dir.file("fixture.log"), {"wuketc.seq", "_ws.col.Info"});
    expect_clean(copy);
    EXPECT_EQ(copy.rows, log.rows);
}

}  // namespace
