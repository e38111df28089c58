/*
 * Each query reads a capture twice: tshark_fields first prints the asked fields as tab-separated
 * rows, then runs the same file again under a filter that keeps only faulty packets, and gathers
 * both runs into one Tshark_Fields. Both go through run_tshark, which points tshark at a home
 * inside the test's Temp_Dir. That folder is the state the calls share, so import_coloring_rules
 * has to come before the run that is to use the rules. expect_clean then judges a finished result.
 */
#include "tshark.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"
#include "test_paths.h"

namespace {

const char FAULTY[] = "_ws.lua.error || _ws.malformed";

// Starts with one empty part, so n separators give n + 1 parts: "a", two tabs and "b" give "a", ""
// and "b", and an absent field keeps its column.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts(1);
    for (char c : line) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// tshark's home and profile folder, of its own for each test.
std::string home_of(const Temp_Dir& dir) {
    const std::string home = dir.file("tshark-home");
    std::filesystem::create_directories(home);
    return home;
}

}  // namespace

Program_Run run_tshark(const Temp_Dir& dir, const std::vector<std::string>& arguments) {
    const std::string home = home_of(dir);
    std::vector<std::string> command = {paths::tshark(), "-X", "lua_script:" + paths::plugin()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_in(dir.path(), command, {"HOME=" + home, "XDG_CONFIG_HOME=" + home});
}

namespace {

void note_lua(const Program_Run& run, std::vector<std::string>* complaints) {
    for (const std::string& line : lines_of(run.errors))
        if (line.find("Lua") != std::string::npos || line.find("lua") != std::string::npos)
            complaints->push_back(line);
}

}  // namespace

Tshark_Fields tshark_fields(const Temp_Dir& dir, const std::string& file,
                            const std::vector<std::string>& fields,
                            const std::vector<std::string>& options) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-r", file, "-T", "fields", "-E", "separator=/t", "-E",
                                       "occurrence=a", "-E", "aggregator=,"});
    for (const std::string& field : fields) arguments.insert(arguments.end(), {"-e", field});
    const Program_Run run = run_tshark(dir, arguments);

    Tshark_Fields result{run.exit_status, {}, {}, {}};
    for (const std::string& line : lines_of(run.output)) result.rows.push_back(split(line, '\t'));
    note_lua(run, &result.lua_complaints);

    // The caller's options go into this run too, so that it dissects the packets as the first one
    // did.
    std::vector<std::string> faulty = options;
    faulty.insert(faulty.end(), {"-r", file, "-Y", FAULTY, "-T", "fields", "-e", "frame.number"});
    const Program_Run check = run_tshark(dir, faulty);
    note_lua(check, &result.lua_complaints);
    // Without this entry a failed check would list no packets and look like a capture without
    // faults.
    if (check.exit_status != 0) result.lua_complaints.push_back("the check for faulty packets failed");
    result.faulty_packets = lines_of(check.output);
    return result;
}

void import_coloring_rules(const Temp_Dir& dir) {
    // The profile of XDG_CONFIG_HOME, as run_tshark sets it.
    const std::string profile = home_of(dir) + "/wireshark";
    std::filesystem::create_directories(profile);
    std::filesystem::copy_file(paths::coloring_rules(), profile + "/colorfilters",
                               std::filesystem::copy_options::overwrite_existing);
}

void expect_clean(const Tshark_Fields& run) {
    EXPECT_EQ(run.exit_status, 0);
    // The message is built only when the expectation fails, so front() never meets an empty
    // vector.
    EXPECT_TRUE(run.lua_complaints.empty()) << run.lua_complaints.front();
    EXPECT_TRUE(run.faulty_packets.empty()) << "packet " << run.faulty_packets.front();
}
