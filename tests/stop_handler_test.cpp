// wuk-sim's stop handler on Windows, called as the console calls it: in a
// thread of its own, while the serving loop holds stops and then once it
// lets them in. Wine hands a program SIGINT as Ctrl+C (the end-to-end suite
// stops wuk-sim.exe so), but sends no Ctrl+Break, and GenerateConsoleCtrlEvent
// fails there without a console; so each event is played here. The handler
// ends its process: each case runs in a child, this program again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform_windows.h"
#include "sim.h"

namespace {

constexpr char CHILD[] = "--child";
constexpr char ANSWER_OUT[] = "answer out";  // what the loop writes while stops are held
constexpr DWORD HELD_MS = 300;
constexpr DWORD CHILD_TIMEOUT_MS = 10000;
constexpr int NOT_STOPPED = 2;

DWORD WINAPI raise_event(void* event) {
    const auto number = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(event));
    return static_cast<DWORD>(console_stop(number));
}

// The child: stops held, the event raised, a line written, stops let in.
// Returns only when the handler let the event pass.
int play(DWORD event) {
    hold_stops();
    void* const argument = reinterpret_cast<void*>(static_cast<std::uintptr_t>(event));
    const HANDLE thread = CreateThread(nullptr, 0, raise_event, argument, 0, nullptr);
    Sleep(HELD_MS);
    std::puts(ANSWER_OUT);
    std::fflush(stdout);
    let_stops_in(true);
    WaitForSingleObject(thread, INFINITE);
    DWORD handled = 0;
    GetExitCodeThread(thread, &handled);
    std::printf("passed on, handled %lu\n", static_cast<unsigned long>(handled));
    return NOT_STOPPED;
}

struct Child_Run {
    DWORD exit_code;
    std::string output;  // without CRs
};

Child_Run run_child(DWORD event) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = std::string("\"") + self + "\" " + CHILD + " " + std::to_string(event);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return {~0UL, "no pipe"};
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = write_end;
    start.hStdError = write_end;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &start, &child);
    CloseHandle(write_end);
    Child_Run run{~0UL, ""};
    if (started) {
        char piece[256];
        DWORD n;
        while (ReadFile(read_end, piece, sizeof piece, &n, nullptr) && n > 0)
            for (DWORD i = 0; i < n; ++i)
                if (piece[i] != '\r') run.output += piece[i];
        if (WaitForSingleObject(child.hProcess, CHILD_TIMEOUT_MS) != WAIT_OBJECT_0)
            TerminateProcess(child.hProcess, ~0U);
        GetExitCodeProcess(child.hProcess, &run.exit_code);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
    CloseHandle(read_end);
    return run;
}

// Ctrl+C and Ctrl+Break wait until stops are let in, then write their stop
// line last and end with status 0; any other event is the system's.
TEST(Simulator_Stops, ConsoleEventsWaitForTheLoopAndEndWithTheStopLine) {
    const struct {
        const char* name;
        DWORD event;
        DWORD exit_code;
        std::string output;
    } cases[] = {
        {"Ctrl+C", CTRL_C_EVENT, sim::EXIT_OK, "answer out\nstop: SIGINT\n"},
        {"Ctrl+Break", CTRL_BREAK_EVENT, sim::EXIT_OK, "answer out\nstop: SIGBREAK\n"},
        {"window closed", CTRL_CLOSE_EVENT, NOT_STOPPED, "answer out\npassed on, handled 0\n"},
    };
    for (const auto& c : cases) {
        const Child_Run run = run_child(c.event);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.name << "\n" << run.output;
        EXPECT_EQ(run.output, c.output) << c.name;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], CHILD) == 0)
        return play(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
