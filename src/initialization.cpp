// The program's entry: connects to the WuK unit and plays the start-up list.
#include "initialization.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Control.h"
#include "arguments.h"
#include "outcome.h"
#include "platform.h"
#include "responses.h"
#include "start_up.h"
#include "verdict.h"

std::uint8_t info_to_screen = 1;
std::uint8_t g_frequency = 9;
std::uint8_t g_sub_carrier = 0;
std::uint8_t g_manual_bst = 0;
std::uint16_t g_retr_cylce1 = 130;
std::uint16_t g_retr_cylce2 = 130;
std::uint16_t g_retr_cylce3 = 130;
std::uint16_t g_retr_cylce4 = 130;
std::uint8_t g_retr_nr1 = 5;
std::uint8_t g_retr_nr2 = 0;
std::uint8_t g_retr_nr3 = 0;
std::uint8_t g_retr_nr4 = 0;
std::int32_t no_of_applic = 1;

std::uint8_t lane_id = 0;
char pz[PZ_SIZE];
Message_Record R_Command;

void Out(const char* text) {
    if (info_to_screen) std::fputs(text, stdout);
}

void flush_console() { std::fflush(stdout); }

void my_Sleep(int ms) {
    flush_console();
    Sleep(static_cast<unsigned long>(ms > 0 ? ms : 0));
}

namespace {

using namespace start_up;

constexpr std::size_t STEP_COUNT = sizeof STEPS / sizeof STEPS[0];

// Shows the rest of the log, gives back the timer period asked for at the
// start (a refused request makes this a harmless refusal too), writes the
// verdict on standard error, keeps a window of its own open until Enter,
// and passes the exit status on.
int end_run(int status, const char (&verdict)[VERDICT_SIZE]) {
    flush_console();
    timeEndPeriod(TIMER_PERIOD_MS);
    std::fprintf(stderr, "%s\n", verdict);
    if (keeps_window_open(console_facts())) {
        std::fputs("Press Enter to close this window.\n", stderr);
        wait_for_enter();
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the library is first called: no socket or file of a library can
    // take the console's place, and a reader that goes away costs only the
    // text.
    prepare_console();
    if (argc > 1) return answer_arguments(argc - 1, argv + 1);
    // Fully buffered: a step's lines go out together, at the next flush.
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    lane_id = static_cast<std::uint8_t>(std::rand() & 0xFF);

    // For the whole run, both of its ends included.
    timeBeginPeriod(TIMER_PERIOD_MS);
    Out("Initate the WuK\n");
    flush_console();
    const std::uint8_t status = etc_Init(UNIT_ADDRESS, UNIT_PORTS[0], UNIT_PORTS[1], UNIT_PORTS[2],
                                         UNIT_PORTS[3], FINAL_BYTE);
    char verdict[VERDICT_SIZE];
    if (status != 0) {
        std::printf(" Error!! %d in etc_Init()\n", status);
        format_init_failure(status, verdict);
        return end_run(1, verdict);
    }
    my_Sleep(CONNECTED_PAUSE_MS);
    std::printf("WuK initiated and connected to transceiver...\n");

    // Control and Read, each step's outcome kept for the verdict.
    Step_Outcome outcomes[STEP_COUNT];
    for (std::size_t i = 0; i < STEP_COUNT; ++i) {
        const Send_Outcome sent = send_command(STEPS[i].code);
        my_Sleep(STEPS[i].pause_ms);
        const std::uint8_t read_status = read_response();
        std::printf("%d\n", read_value(read_status));
        outcomes[i] = step_outcome(command_info(STEPS[i].code), sent, read_status, R_Command);
    }
    format_verdict(outcomes, STEP_COUNT, verdict);
    return end_run(exit_by_outcome() ? outcome_status(outcomes, STEP_COUNT) : 0, verdict);
}
