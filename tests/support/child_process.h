// Child processes for the tests that run the simulator and the program.
// Their output comes through pipes: nothing is left behind in the file
// system, however a test ends. (Not process.h: a Windows system header has
// that name, and GoogleTest takes it in.)
#ifndef WUK_TESTS_CHILD_PROCESS_H
#define WUK_TESTS_CHILD_PROCESS_H

#include <sys/types.h>

#include <array>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "test_paths.h"

struct Finished {
    int exit_status;  // -1 when killed for running past its time
    std::string output;  // standard output
    double seconds;
    std::string errors = {};  // standard error
};

// Runs argv[0] with its arguments and this process's environment plus
// `extra_environment` ("NAME=value" entries), standard output and standard
// error each to a pipe of its own; kills it after `timeout_ms`.
Finished run_program(const std::vector<std::string>& argv, int timeout_ms,
                     const std::vector<std::string>& extra_environment = {});

// Runs argv[0] in the folder `cwd` (empty: this process's), as run_program
// does.
Finished run_program_in(const std::string& cwd, const std::vector<std::string>& argv, int timeout_ms,
                        const std::vector<std::string>& extra_environment = {});

// Runs argv[0] without the descriptors `closed` (any of 0, 1, 2), its
// standard output otherwise to a pipe that is read to its end; its exit
// status, -1 when killed for running past `timeout_ms`.
int run_without(const std::vector<std::string>& argv, const std::vector<int>& closed, int timeout_ms);

// Runs argv[0] with its standard output to a pipe that is read until `lines`
// lines have come and then closed, as `| head -LINES` does; its exit status,
// -1 when killed for running past `timeout_ms`.
int run_read_for_lines(const std::vector<std::string>& argv, int lines, int timeout_ms);

struct Counted_Run {
    int exit_status;  // -1 when killed for running past its time
    std::string output;
    int writes;  // the write calls that made the output
};

// Runs argv[0] with its standard output on a socket that keeps each write
// call's bytes apart, so that each read takes exactly one write.
Counted_Run run_counting_writes(const std::vector<std::string>& argv, int timeout_ms);

// Runs argv[0] with its standard output to a pipe and returns, for each
// text, the seconds from the moment the pipe first held it to the end of
// the output: how long the rest took to follow (-1 for a text that never
// came).
std::vector<double> seconds_before_end(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& texts, int timeout_ms);

// A program left running while the test goes on, its standard output on
// /dev/null and its standard error into the file `errors`; stopped, only
// this process, when it goes.
class Background_Program {
public:
    Background_Program(const std::vector<std::string>& argv, const std::string& errors);
    ~Background_Program();
    Background_Program(const Background_Program&) = delete;
    Background_Program& operator=(const Background_Program&) = delete;

    // Stops it with `signal` (SIGINT unless told); its exit status, -1 when
    // it had to be killed or was stopped before.
    int stop(int signal = SIGINT);

private:
    pid_t pid_ = -1;
};

// The command that runs the program: the words of the environment entry
// `entry` (such as "cmake/wine-run.sh PREFIX wuk.exe"), or the program as
// built here when the entry is unset or empty.
std::vector<std::string> program_command(const char* entry,
                                         const std::string& built_here = paths::wuk());

// The lines of a text, each without its newline and without the CR that
// Windows' text-mode output puts before it.
std::vector<std::string> lines_of(const std::string& text);

// wuk-sim's options with the unit's own ports put first.
std::vector<std::string> with_unit_ports(std::vector<std::string> options = {});

// How a wuk-sim's log pipe is read: whenever the test looks at the log, or
// never, as by a reader that has stalled (`wuk-sim | less` left sitting),
// the pipe then as small as the system makes one.
enum class Log_Reader { reads, stalled };

// A running wuk-sim: the one built here, or under the command in
// WUK_SIM_COMMAND (such as "cmake/wine-run.sh PREFIX wuk-sim.exe"). Starts
// it, waits for the ports it bound (--ports-fd, or --ports-file under a
// command), and stops only this process when it goes. Its log (standard
// output and error) is read from a pipe as it comes, unless its reader has
// stalled.
constexpr char SIM_COMMAND[] = "WUK_SIM_COMMAND";
class Sim_Process {
public:
    // `options` as wuk-sim takes them; without --ports it listens on free
    // ports that the kernel picks.
    explicit Sim_Process(std::vector<std::string> options, Log_Reader reader = Log_Reader::reads);
    ~Sim_Process();
    Sim_Process(const Sim_Process&) = delete;
    Sim_Process& operator=(const Sim_Process&) = delete;

    const std::array<int, 4>& ports() const { return ports_; }
    // The log so far.
    std::string log() const;
    // Waits until the log holds `text`; false when it did not come in time
    // or the simulator ended first.
    bool wait_for_log(const std::string& text, int timeout_ms) const;
    // Stops it with `signal` (SIGINT unless told); its exit status.
    int stop(int signal = SIGINT);

private:
    struct Log;  // the pipe, the text read from it, and its reader

    using Clock = std::chrono::steady_clock;
    // Waits for the simulator to exit, once stopped; its exit status, or -1.
    int wait_exit(int timeout_ms);
    std::string read_ports_file(const std::string& folder, Clock::time_point deadline);

    pid_t pid_ = -1;
    Log_Reader reader_;
    std::array<int, 4> ports_{};
    std::unique_ptr<Log> log_;
};

#endif
