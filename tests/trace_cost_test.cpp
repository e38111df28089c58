// What a call through the tracing library costs the process, counted by
// valgrind's memcheck; skipped, saying why, where memcheck cannot run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_paths.h"
#include "trace_run.h"

namespace {

// The tracing library allocates nothing per call: 100 more calls, not one
// more allocation (memcheck counts them).
TEST(Trace_Cost, NoAllocationPerCall) {
    if (*WUK_VALGRIND_MISSING != '\0') GTEST_SKIP() << WUK_VALGRIND_MISSING;
    Temp_Dir dir;
    auto allocations = [&](int pairs) {
        std::vector<std::string> command = {paths::valgrind(), "--tool=memcheck",
                                            "--log-file=" + dir.file("vg.txt"), paths::link_driver(),
                                            paths::trace_library(), "init"};
        for (int i = 0; i < pairs; ++i) {
            command.push_back("write:2457:gaps");
            command.push_back("read");
        }
        const Program_Run run = run_in(dir.path(), command,
                               {"WUKETC_REAL=" + paths::vendor_library(),
                                "WUKETC_TRACE_LOG=" + dir.file("trace.log")});
        EXPECT_EQ(run.exit_status, 0);
        const std::string report = slurp(dir.file("vg.txt"));
        const std::size_t at = report.find("total heap usage: ");
        EXPECT_NE(at, std::string::npos) << report;
        return at == std::string::npos ? -1 : std::stol(report.substr(at + 18));
    };
    const long few = allocations(2);
    EXPECT_GT(few, 0);
    EXPECT_EQ(allocations(52), few);
}

}  // namespace
