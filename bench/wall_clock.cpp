// Wall time of one run of a command, from just before it is started to just
// after it has ended, without a shell or the timer's own start-up in it.
//   wall_clock OUTPUT COMMAND [ARGUMENT...]
// The command's stdout and stderr go to the file OUTPUT (/dev/null to drop
// them). On stdout: "WALL_MS CPU_MS MINOR_FAULTS", the CPU time (user and
// system) and page faults being those of the command and of the children it
// waited for. Exit status: the command's, or 128 + the signal that ended it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int OUTPUT_ARGUMENT = 1;
constexpr int COMMAND_ARGUMENT = 2;
constexpr int SIGNAL_STATUS_BASE = 128;
constexpr int EXEC_FAILED = 127;
constexpr mode_t OUTPUT_MODE = 0644;
constexpr double MS_PER_NS = 1e-6;
constexpr double MS_PER_S = 1e3;
constexpr double MS_PER_US = 1e-3;

double milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * MS_PER_S + static_cast<double>(t.tv_usec) * MS_PER_US;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc <= COMMAND_ARGUMENT) {
        std::fprintf(stderr, "usage: %s OUTPUT COMMAND [ARGUMENT...]\n", argv[0]);
        return EXIT_FAILURE;
    }
    const int output = open(argv[OUTPUT_ARGUMENT], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OUTPUT_MODE);
    if (output < 0) {
        std::perror(argv[OUTPUT_ARGUMENT]);
        return EXIT_FAILURE;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return EXIT_FAILURE;
    }
    if (child == 0) {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        execvp(argv[COMMAND_ARGUMENT], argv + COMMAND_ARGUMENT);
        _exit(EXEC_FAILED);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %.3f %ld\n",
                static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) *
                    MS_PER_NS,
                milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime), usage.ru_minflt);
    if (WIFSIGNALED(status)) return SIGNAL_STATUS_BASE + WTERMSIG(status);
    return WEXITSTATUS(status);
}
