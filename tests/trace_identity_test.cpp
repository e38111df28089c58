// The run header's identity of what ran: the tracing library's version, the
// real library's size, time and SHA-256, the program and the system. The
// real library here need not load: its identity is recorded before it is
// tried, so a plain file of known contents stands in for it.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/utsname.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_paths.h"
#include "trace_run.h"

namespace {

// The value of `key` in a header line ("" when absent); a quoted value
// without its quotes.
std::string field(const std::string& header, const std::string& key) {
    const std::size_t at = header.find(" " + key + "=");
    if (at == std::string::npos) return "";
    std::size_t begin = at + key.size() + 2;
    const bool quoted = header[begin] == '"';
    if (quoted) ++begin;
    return header.substr(begin, header.find(quoted ? '"' : ' ', begin) - begin);
}

std::string header_of_a_run(const Temp_Dir& dir, const std::string& real) {
    const std::string log = dir.file("trace.log");
    std::filesystem::remove(log);
    run_in(dir.path(), {paths::link_driver(), paths::trace_library(), "init"},
           {"WUKETC_TRACE_LOG=" + log, "WUKETC_REAL=" + real});
    const std::vector<std::string> lines = lines_of(slurp(log));
    return lines.empty() ? "" : lines[0];
}

TEST(Trace_Identity, TheRealLibrarysSizeTimeAndDigest) {
    struct Row {
        const char* name;
        std::string contents;
        const char* sha256;  // published test vectors of SHA-256
    };
    const Row rows[] = {
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"a million a's, read in pieces", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    Temp_Dir dir;
    const std::string real = dir.file("real.so");
    for (const Row& row : rows) {
        spit(real, row.contents);
        // 2026-12-22T09:45:51.250000Z
        const timeval times[2] = {{1797932751, 250000}, {1797932751, 250000}};
        ASSERT_EQ(utimes(real.c_str(), times), 0);
        const std::string header = header_of_a_run(dir, real);
        EXPECT_EQ(field(header, "real_size"), std::to_string(row.contents.size())) << row.name;
        EXPECT_EQ(field(header, "real_mtime"), "2026-12-22T09:45:51.250000Z") << row.name;
        EXPECT_EQ(field(header, "real_sha256"), row.sha256) << row.name;
    }
}

TEST(Trace_Identity, TheTracerTheProgramAndTheSystem) {
    Temp_Dir dir;
    spit(dir.file("real.so"), "abc");
    const std::string header = header_of_a_run(dir, dir.file("real.so"));
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    EXPECT_EQ(field(header, "tracer_version"), WUK_VERSION) << header;
    EXPECT_EQ(field(header, "program"), std::filesystem::canonical(paths::link_driver()).string()) << header;
    EXPECT_EQ(field(header, "os"),
              std::string(system.sysname) + " " + system.release + " " + system.machine)
        << header;
    // A version resource is Windows' own.
    EXPECT_EQ(header.find("version=", header.find("real_")), std::string::npos) << header;
    // The identity comes before real=, the line's last, quoted.
    const std::string real = " real=\"" + dir.file("real.so") + "\"";
    EXPECT_EQ(header.size() - real.size(), header.rfind(real)) << header;
    EXPECT_LT(header.find(" os="), header.rfind(real)) << header;
}

TEST(Trace_Identity, AMissingRealLibraryHasNoFactsOfItsOwn) {
    Temp_Dir dir;
    const std::string header = header_of_a_run(dir, dir.file("none.so"));
    ASSERT_NE(field(header, "tracer_version"), "") << header;
    for (const char* key : {"real_size", "real_mtime", "real_sha256"})
        EXPECT_EQ(field(header, key), "") << key << " in " << header;
    EXPECT_NE(field(header, "os"), "") << header;
}

// The real library is checked and hashed before the first call's clock
// starts: a large one makes the run slow, never the vendor's first call.
TEST(Trace_Identity, TheFirstCallsDurationIsTheRealLibrarysAlone) {
    Temp_Dir dir;
    const std::string real = dir.file("libwuketc_gen_real.so");
    spit(real, slurp(paths::vendor_library()));
    // Sparse: hashed at the speed of the hash, with no room taken.
    std::filesystem::resize_file(real, 768ull << 20);
    const std::string log = dir.file("trace.log");
    const Program_Run run = run_in(dir.path(), {paths::link_driver(), paths::trace_library(), "init"},
                                   {"WUKETC_TRACE_LOG=" + log, "WUKETC_REAL=" + real});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const std::vector<std::string> lines = lines_of(slurp(log));
    ASSERT_EQ(lines.size(), 2u) << slurp(log);
    const std::string dur = field(lines[1], "dur");
    ASSERT_NE(dur, "") << lines[1];
    // The vendor's etc_Init returns at once; the hash took most of the run.
    EXPECT_LT(std::stod(dur) * 4, run.seconds) << lines[1] << " in a run of " << run.seconds << " s";
    EXPECT_EQ(field(lines[1], "t"), "0.000000") << lines[1];
}

}  // namespace
