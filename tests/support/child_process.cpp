#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "ports.h"
#include "sim_constants.h"
#include "test_paths.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int READY_TIMEOUT_MS = 5000;
constexpr int STOP_TIMEOUT_MS = 3000;
constexpr int BACKGROUND_STOP_TIMEOUT_MS = 10000;  // a capture that writes out its file
constexpr int EXIT_POLL_MS = 2;

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    // Close-on-exec, so that no other child holds an end open; the child's
    // copy on its standard output is made by dup2, which clears the flag.
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read_end = fds[0];
        write_end = fds[1];
    }
};

// Where a child's standard descriptors go: standard output to `out`, and
// standard error too when `with_stderr`, or to `err` when that is given,
// else left as it is; standard input reads nothing. Those in `closed` the
// child starts without. It starts in the folder `cwd`, when given, and
// finds `ports` on its descriptor SIM_PORTS_FD, when given.
constexpr int SIM_PORTS_FD = 3;
struct Child_Stdio {
    int out;
    bool with_stderr = false;
    std::vector<int> closed = {};
    int err = -1;
    const char* cwd = nullptr;
    int ports = -1;
};

// Starts the child; closes `stdio.out` and `stdio.err`, this process's
// copies.
pid_t spawn(const std::vector<std::string>& argv, const Child_Stdio& stdio,
            const std::vector<std::string>& extra_environment = {}) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (const std::string& e : extra_environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdio.out, 1);
    if (stdio.with_stderr) posix_spawn_file_actions_adddup2(&actions, stdio.out, 2);
    if (stdio.err >= 0) posix_spawn_file_actions_adddup2(&actions, stdio.err, 2);
    if (stdio.cwd != nullptr) posix_spawn_file_actions_addchdir_np(&actions, stdio.cwd);
    if (stdio.ports >= 0) posix_spawn_file_actions_adddup2(&actions, stdio.ports, SIM_PORTS_FD);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (const int fd : stdio.closed) posix_spawn_file_actions_addclose(&actions, fd);
    pid_t pid = -1;
    // A bare name is looked up along PATH, as a shell would.
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(stdio.out);
    if (stdio.err >= 0) close(stdio.err);
    if (stdio.ports >= 0) close(stdio.ports);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

int ms_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The exit status, or -1 when the process was still running at the deadline
// (it is then killed) or ended by a signal.
int wait_until(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        // Its output has ended, so it is on its way out: a few rounds at most.
        poll(nullptr, 0, EXIT_POLL_MS);
    }
}

// Reads `fd` to its end or the deadline, whichever comes first, each piece
// as one read; `on_read` sees the text so far after each and returns false
// to stop reading there. Closes `fd`.
template <class On_Read>
std::string read_all(int fd, Clock::time_point deadline, On_Read on_read) {
    std::string text;
    // Larger than any one write of the programs under test: on a socket that
    // keeps writes apart, a read takes one whole write.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, ms_until(deadline)) <= 0) break;
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
        if (!on_read(text)) break;
    }
    close(fd);
    return text;
}

bool keep_reading(const std::string&) { return true; }

// Reads two pipes to their ends or the deadline in one loop, each into its
// own text. Closes both.
void read_both(int out_fd, int err_fd, Clock::time_point deadline, std::string* out, std::string* err) {
    pollfd ends[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* texts[2] = {out, err};
    char buffer[4096];
    while (ends[0].fd >= 0 || ends[1].fd >= 0) {
        if (poll(ends, 2, ms_until(deadline)) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            const ssize_t n = read(ends[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            close(ends[i].fd);
            ends[i].fd = -1;  // poll skips it from now on
        }
    }
    for (const pollfd& end : ends)
        if (end.fd >= 0) close(end.fd);
}

}  // namespace

Finished run_program(const std::vector<std::string>& argv, int timeout_ms,
                     const std::vector<std::string>& extra_environment) {
    return run_program_in("", argv, timeout_ms, extra_environment);
}

Finished run_program_in(const std::string& cwd, const std::vector<std::string>& argv, int timeout_ms,
                        const std::vector<std::string>& extra_environment) {
    const Pipe out, err;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeout_ms);
    Child_Stdio stdio{out.write_end};
    stdio.err = err.write_end;
    if (!cwd.empty()) stdio.cwd = cwd.c_str();
    const pid_t pid = spawn(argv, stdio, extra_environment);
    Finished finished{};
    read_both(out.read_end, err.read_end, deadline, &finished.output, &finished.errors);
    finished.exit_status = wait_until(pid, deadline);
    finished.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return finished;
}

int run_without(const std::vector<std::string>& argv, const std::vector<int>& closed, int timeout_ms) {
    const Pipe out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const pid_t pid = spawn(argv, {out.write_end, false, closed});
    read_all(out.read_end, deadline, keep_reading);
    return wait_until(pid, deadline);
}

int run_read_for_lines(const std::vector<std::string>& argv, int lines, int timeout_ms) {
    const Pipe out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const pid_t pid = spawn(argv, {out.write_end});
    read_all(out.read_end, deadline, [lines](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n') < lines;
    });
    return wait_until(pid, deadline);
}

Counted_Run run_counting_writes(const std::vector<std::string>& argv, int timeout_ms) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("socketpair failed");
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const pid_t pid = spawn(argv, {ends[1]});
    int writes = 0;
    std::string output = read_all(ends[0], deadline, [&writes](const std::string&) {
        ++writes;
        return true;
    });
    return Counted_Run{wait_until(pid, deadline), std::move(output), writes};
}

std::vector<double> seconds_before_end(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& texts, int timeout_ms) {
    const Pipe out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const pid_t pid = spawn(argv, {out.write_end});
    std::vector<Clock::time_point> seen(texts.size());
    read_all(out.read_end, deadline, [&](const std::string& so_far) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (seen[i] == Clock::time_point{} && so_far.find(texts[i]) != std::string::npos)
                seen[i] = Clock::now();
        return true;
    });
    const auto end = Clock::now();
    wait_until(pid, deadline);
    std::vector<double> seconds;
    for (const Clock::time_point& at : seen)
        seconds.push_back(at == Clock::time_point{} ? -1.0
                                                    : std::chrono::duration<double>(end - at).count());
    return seconds;
}

Background_Program::Background_Program(const std::vector<std::string>& argv,
                                       const std::string& errors) {
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0) {
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        throw std::runtime_error("cannot open the output of " + argv[0]);
    }
    Child_Stdio stdio{out};
    stdio.err = err;
    pid_ = spawn(argv, stdio);
}

Background_Program::~Background_Program() { stop(); }

int Background_Program::stop(int signal) {
    if (pid_ < 0) return -1;
    kill(pid_, signal);
    const int status =
        wait_until(pid_, Clock::now() + std::chrono::milliseconds(BACKGROUND_STOP_TIMEOUT_MS));
    pid_ = -1;
    return status;
}

std::vector<std::string> program_command(const char* entry, const std::string& built_here) {
    const char* command = std::getenv(entry);
    if (command == nullptr || *command == '\0') return {built_here};
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> with_unit_ports(std::vector<std::string> options) {
    std::string unit_ports;
    for (const std::uint16_t port : ports::UNIT_DEFAULTS)
        unit_ports += (unit_ports.empty() ? "" : ",") + std::to_string(port);
    options.insert(options.begin(), {"--ports", unit_ports});
    return options;
}

// The simulator's log, read from its pipe whenever the test looks at it, in
// the test's own thread. A test's runs log a few kilobytes, far less than
// the pipe holds (made 1 MiB where the system allows), so the simulator never
// waits on its log while the test is busy elsewhere; a stalled reader's pipe
// is made the smallest there is (one page), which a few lines fill.
struct Sim_Process::Log {
    int fd;  // the pipe's read end
    std::string text_so_far;
    bool ended = false;  // the pipe has closed: the simulator is gone

    Log(int read_end, Log_Reader reader) : fd(read_end) {
        fcntl(fd, F_SETPIPE_SZ, reader == Log_Reader::stalled ? 1 : 1 << 20);
    }
    ~Log() { close(fd); }

    // Takes one piece of what the pipe holds, waiting for it until `deadline`
    // at most.
    void read_piece(Clock::time_point deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (ended || poll(&waiting, 1, ms_until(deadline)) <= 0) return;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            text_so_far.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            ended = true;
    }

    // Everything the simulator has written so far.
    std::string text() {
        for (;;) {
            pollfd waiting{fd, POLLIN, 0};
            if (ended || poll(&waiting, 1, 0) <= 0) return text_so_far;
            read_piece(Clock::now());
        }
    }

    // Until `done` holds of the text so far or the pipe has closed, at most
    // `timeout`.
    template <class Done>
    void wait(std::chrono::milliseconds timeout, Done done) {
        const auto deadline = Clock::now() + timeout;
        while (!ended && !done(text_so_far) && Clock::now() < deadline) read_piece(deadline);
    }
};

// The ports that a simulator under a command writes to a file of a folder
// of its own, once all four listen: the text so far, once whole, or as far
// as it came by the deadline or the simulator's end. The folder goes with it.
std::string Sim_Process::read_ports_file(const std::string& folder, Clock::time_point deadline) {
    const std::string file = folder + "/ports";
    std::string text;
    for (;;) {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (text.find('\n') != std::string::npos || log_->ended || Clock::now() >= deadline) break;
        // The log is read meanwhile, which also tells when the simulator ends.
        log_->wait(std::chrono::milliseconds(EXIT_POLL_MS * 5),
                   [](const std::string&) { return false; });
    }
    unlink(file.c_str());
    rmdir(folder.c_str());
    return text;
}

Sim_Process::Sim_Process(std::vector<std::string> options, Log_Reader reader) : reader_(reader) {
    bool has_ports = false;
    for (const std::string& o : options) has_ports = has_ports || o == "--ports";
    // Under a command (a Windows build under Wine, which passes no
    // descriptor) the ports come in a file.
    const char* command = std::getenv(SIM_COMMAND);
    const bool by_file = command != nullptr && *command != '\0';
    std::string folder = (std::filesystem::temp_directory_path() / "wuk-sim-ports-XXXXXX").string();
    if (by_file && mkdtemp(&folder[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
    std::vector<std::string> argv = program_command(SIM_COMMAND, paths::sim());
    if (by_file)
        argv.insert(argv.end(), {sim::PORTS_FILE_OPTION, folder + "/ports"});
    else
        argv.insert(argv.end(), {sim::PORTS_FD_OPTION, std::to_string(SIM_PORTS_FD)});
    if (!has_ports) argv.insert(argv.end(), {"--ports", "0,0,0,0"});
    argv.insert(argv.end(), options.begin(), options.end());
    const Pipe out;
    std::optional<Pipe> bound;  // the ports, written once all four listen
    if (!by_file) bound.emplace();
    try {
        pid_ = spawn(argv, {out.write_end, true, {}, -1, nullptr, bound ? bound->write_end : -1});
    } catch (...) {
        if (by_file) rmdir(folder.c_str());
        throw;
    }
    log_ = std::make_unique<Log>(out.read_end, reader);

    const auto deadline = Clock::now() + std::chrono::milliseconds(READY_TIMEOUT_MS);
    std::istringstream ports(bound ? read_all(bound->read_end, deadline, keep_reading)
                                   : read_ports_file(folder, deadline));
    for (int& port : ports_) ports >> port;
    if (ports) return;
    const bool late = Clock::now() >= deadline;
    stop();
    throw std::runtime_error(late ? "wuk-sim did not listen within 5 s"
                                  : "wuk-sim did not listen:\n" + log_->text());
}

Sim_Process::~Sim_Process() { stop(); }

std::string Sim_Process::log() const { return log_->text(); }

bool Sim_Process::wait_for_log(const std::string& text, int timeout_ms) const {
    log_->wait(std::chrono::milliseconds(timeout_ms),
               [&](const std::string& so_far) { return so_far.find(text) != std::string::npos; });
    return log_->text().find(text) != std::string::npos;
}

int Sim_Process::wait_exit(int timeout_ms) {
    if (pid_ < 0) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // The pipe closes when the simulator exits; until then there is nothing
    // to reap. A stalled reader reads nothing, not even now.
    if (reader_ == Log_Reader::reads)
        log_->wait(std::chrono::milliseconds(timeout_ms), [](const std::string&) { return false; });
    const int status = wait_until(pid_, deadline);
    pid_ = -1;
    return status;
}

int Sim_Process::stop(int signal) {
    if (pid_ < 0) return -1;
    kill(pid_, signal);
    return wait_exit(STOP_TIMEOUT_MS);
}
