/*
 * Runs the program in a given folder with the tracing or the replaying library put in its way
 * through environment entries, and takes its standard error apart. Both kinds of run add their
 * entries, then go through run_in, which moves a closing "wuk: " line out of the errors into the
 * verdict.
 */
#include "trace_run.h"

#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "test_paths.h"

namespace {
constexpr int RUN_TIMEOUT_MS = 20000;  // a hang, not a slow run
}

Temp_Dir::Temp_Dir() {
    // Under TMPDIR where one is set.
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "wuk-trace-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

Temp_Dir::~Temp_Dir() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Program_Run run_in(const std::string& cwd, const std::vector<std::string>& command,
                   const std::vector<std::string>& environment) {
    Program_Run run{run_program_in(cwd, command, RUN_TIMEOUT_MS, environment), ""};
    std::string& errors = run.errors;
    if (errors.size() < 2 || errors.back() != '\n') return run;
    // The search starts before the final newline, to find where the last line begins: in "a\nwuk:
    // b\n" (9 characters) it starts at 7 and finds 1, so the verdict is "wuk: b" and "a\n" stays
    // in errors.
    const std::size_t before = errors.find_last_of('\n', errors.size() - 2);
    const std::size_t line = before == std::string::npos ? 0 : before + 1;
    if (errors.compare(line, 5, "wuk: ") != 0) return run;
    run.verdict = errors.substr(line);
    errors.erase(line);
    // Without its newline, and the CR of a Windows program's text mode.
    while (!run.verdict.empty() && (run.verdict.back() == '\n' || run.verdict.back() == '\r'))
        run.verdict.pop_back();
    return run;
}

namespace {
bool under(const char* command) { return std::getenv(command) != nullptr; }
}  // namespace

Program_Run traced_run(const Temp_Dir& dir, const std::string& log, const std::string& real,
                       std::vector<std::string> environment) {
    environment.push_back("WUKETC_TRACE_LOG=" + log);
    // Under a command, `real` goes unused and no library path is added; only the log entry is
    // passed.
    if (!under(TRACE_COMMAND)) {
        environment.push_back("LD_LIBRARY_PATH=" + folder_of(paths::trace_library()));
        environment.push_back("WUKETC_REAL=" + real);
    }
    return run_in(dir.path(), program_command(TRACE_COMMAND), environment);
}

Program_Run replayed_run(const Temp_Dir& dir, const std::string& log,
                         std::vector<std::string> environment) {
    environment.push_back("WUKETC_REPLAY=" + log);
    if (!under(REPLAY_COMMAND))
        environment.push_back("LD_LIBRARY_PATH=" + folder_of(paths::replay_library()));
    return run_in(dir.path(), program_command(REPLAY_COMMAND), environment);
}

Replay_Err split_replay_err(const std::string& err) {
    const std::size_t end = err.find('\n');
    const std::string first = err.substr(0, end);
    // rfind from position 0 matches only at the very start. Unless both marks are in the first
    // line, the whole text comes back as the second part.
    const bool names_a_run = first.rfind("wuketc_gen replay: ", 0) == 0 &&
                             first.find(": replaying version=") != std::string::npos;
    if (!names_a_run) return {"", err};
    return {first, end == std::string::npos ? "" : err.substr(end + 1)};
}

std::string slurp(const std::string& path) {
    // A file that can't be opened reads as empty text, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string folder_of(const std::string& file) {
    return std::filesystem::path(file).parent_path().string();
}

