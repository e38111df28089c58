// Helpers for the tests of the tracing and the replaying library: a
// throw-away folder, and a run with standard error kept apart.
#ifndef WUK_TESTS_TRACE_RUN_H
#define WUK_TESTS_TRACE_RUN_H

#include <string>
#include <vector>

#include "child_process.h"

// A folder of its own for one test's logs and outputs, removed with all in
// it when the test ends.
class Temp_Dir {
public:
    Temp_Dir();
    ~Temp_Dir();
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A run with the libraries' lines of standard error in `errors` and, apart
// from them, the verdict line that the program writes there last ("" for
// a run of another program, or one that wrote none).
struct Program_Run : Finished {
    std::string verdict;
};

// Runs `command` in the folder `cwd` with this process's environment plus
// `environment`, standard output and error each through a pipe of its own,
// killed after a time that only a hang takes.
Program_Run run_in(const std::string& cwd, const std::vector<std::string>& command,
                   const std::vector<std::string>& environment);

// A replay's standard error: the one line with which it starts, naming the
// run it replays by that run's header ("" when the first line is not one),
// and the lines after it.
struct Replay_Err {
    std::string identity;
    std::string rest;
};
Replay_Err split_replay_err(const std::string& err);

// The commands that run the program through the tracing and the replaying
// library (program_command): the Windows program under Wine beside each
// DLL in tools/test-windows.sh, the program as built here when unset.
constexpr char TRACE_COMMAND[] = "WUK_TRACE_COMMAND";
constexpr char REPLAY_COMMAND[] = "WUK_REPLAY_COMMAND";

// The program through the tracing library into `log`, with `real` as the
// real library (under TRACE_COMMAND, whatever lies beside its DLL), and
// `environment` besides.
Program_Run traced_run(const Temp_Dir& dir, const std::string& log, const std::string& real,
                       std::vector<std::string> environment = {});

// The program through the replaying library, replaying `log`.
Program_Run replayed_run(const Temp_Dir& dir, const std::string& log,
                         std::vector<std::string> environment = {});

std::string slurp(const std::string& path);
void spit(const std::string& path, const std::string& text);
std::string folder_of(const std::string& file);

#endif
