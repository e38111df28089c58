/*
 * Starts child programs with posix_spawn, collects their standard output and turns their end into
 * an exit status. run_program sends the output to a temporary file and reads it once the child has
 * ended, seconds_after_first_line reads it through a pipe to time its arrival, and Sim_Process
 * keeps a simulator in the background and polls its log for the ready line. All three start the
 * child through spawn. wait_until reaps the child whichever way it returns, so a pid must not be
 * signalled or waited on after it.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "sim_constants.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string temp_path(const char* stem) {
    char path[] = "/tmp/wuk-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return std::string(path) + "-" + stem;
}

// Standard output goes to `out_path`, or to the descriptor `out_fd` when the
// path is empty.
pid_t spawn(const std::vector<std::string>& argv, const std::string& out_path,
            const std::vector<std::string>& extra_environment = {}, int out_fd = -1) {
    // posix_spawn takes arrays of char* ended by a null. The pointers lead into the caller's
    // strings, which outlive the call.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (const std::string& e : extra_environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_path.empty())
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// The exit status, or -1 when the process was still running at the deadline
// (it is then killed) or ended by a signal.
int wait_until(pid_t pid, Clock::time_point deadline) {
    // With WNOHANG waitpid returns 0 while the child still runs, so this polls every 2 ms. The
    // child is asked about before the clock, so one that has already ended keeps its status even
    // when the deadline has passed.
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // This blocking wait reaps the killed child, which would otherwise stay a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Finished run_program(const std::vector<std::string>& argv, int timeout_ms,
                     const std::vector<std::string>& extra_environment) {
    const std::string out = temp_path("out");
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, out, extra_environment);
    const int status = wait_until(pid, start + std::chrono::milliseconds(timeout_ms));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Finished finished{status, slurp(out), seconds};
    std::remove(out.c_str());
    return finished;
}

double seconds_after_first_line(const std::vector<std::string>& argv, const std::string& first_line,
                                int timeout_ms) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const pid_t pid = spawn(argv, "", {}, fds[1]);
    // The parent's own write end must go: read reports the end of the output only when no write
    // end is left open, and the loop below ends on that.
    close(fds[1]);
    std::string text;
    Clock::time_point first{};
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // A default time_point means that no newline has been seen yet. The time kept is that of
        // the chunk that completes the first line, which may carry later lines too.
        if (first == Clock::time_point{} && text.find('\n') != std::string::npos) first = Clock::now();
    }
    const auto end = Clock::now();
    close(fds[0]);
    wait_until(pid, deadline);
    if (text.compare(0, first_line.size(), first_line) != 0)
        throw std::runtime_error("unexpected output:\n" + text);
    return std::chrono::duration<double>(end - first).count();
}

Sim_Process::Sim_Process(std::vector<std::string> options) : log_path_(temp_path("sim")) {
    bool has_ports = false;
    for (const std::string& o : options) has_ports = has_ports || o == "--ports";
    std::vector<std::string> argv = {WUK_SIM_PATH};
    if (!has_ports) argv.insert(argv.end(), {"--ports", "0,0,0,0"});
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = spawn(argv, log_path_);

    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        const std::string text = log();
        const std::size_t at = text.find(sim::READY_PREFIX);
        // The log may be caught half written, so the ready line counts only once its newline is
        // there; otherwise a port could be cut short, 5012 for 50123. Too few numbers on the line
        // fail the stream, and the polling goes on.
        const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos) {
            std::istringstream line(text.substr(at + std::string(sim::READY_PREFIX).size()));
            for (int& port : ports_) line >> port;
            if (line) return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("wuk-sim ended before it listened:\n" + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop();
    throw std::runtime_error("wuk-sim did not listen within 5 s");
}

Sim_Process::~Sim_Process() {
    stop();
    std::remove(log_path_.c_str());
}

std::string Sim_Process::log() const { return slurp(log_path_); }

int Sim_Process::wait_exit(int timeout_ms) {
    if (pid_ < 0) return -1;
    const int status = wait_until(pid_, Clock::now() + std::chrono::milliseconds(timeout_ms));
    // The child has been reaped, whether it ended or was killed. With -1 here a later stop(), such
    // as the destructor's, signals nobody and returns -1.
    pid_ = -1;
    return status;
}

// Asks the child to end with SIGINT and gives it 3 s, after which wait_until kills it and the
// result is -1.
int Sim_Process::stop() {
    if (pid_ < 0) return -1;
    kill(pid_, SIGINT);
    return wait_exit(3000);
}
