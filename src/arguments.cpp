/*
 * Turns the words after the program's name into printed text and an exit status. A single word
 * that matches a help or version form prints on standard output and gives 0; anything else puts
 * one line on standard error and gives USAGE_ERROR. The help text takes the address and ports from
 * start_up, the same constants the run connects with.
 */
#include "arguments.h"

#include <cstdio>
#include <cstring>

#include "start_up.h"

#if !defined(WUK_VERSION) || !defined(WUK_CALLING_CONVENTION)
#error "WUK_VERSION and WUK_CALLING_CONVENTION come from the build"
#endif

namespace {

// Adjacent literals are joined at compile time, so both macros must expand to quoted strings.
constexpr const char* VERSION_LINE = "wuk " WUK_VERSION " (" WUK_CALLING_CONVENTION ")";

const char* const HELP[] = {"/?", "-?", "-h", "--help"};
const char* const VERSION[] = {"--version", "-v", "/v"};

// N is deduced from the array, so a new form needs no count changed. The match is exact and
// case-sensitive: -H is refused.
template <std::size_t N>
bool is_one_of(const char* argument, const char* const (&forms)[N]) {
    for (const char* form : forms)
        if (std::strcmp(argument, form) == 0) return true;
    return false;
}

void usage() {
    using namespace start_up;
    std::printf("%s\n\n", VERSION_LINE);
    std::printf("Usage: wuk\n\n");
    std::printf(
        "Connects through the controller library wuketc_gen to the WuK unit at\n"
        "%d.%d.%d.%d on ports %d, %d, %d and %d, configures it (DSRC, BST,\n"
        "carrier frequency, uplink parameters), SWITCHES THE TRANSMITTER ON, sets\n"
        "the unit's clock from this PC's clock, and reads its version and clock.\n"
        "It prints a log of every request and answer on standard output and, at\n"
        "the end, one line on standard error that says whether the unit took the\n"
        "list.\n\n",
        UNIT_ADDRESS[0], UNIT_ADDRESS[1], UNIT_ADDRESS[2], UNIT_ADDRESS[3], UNIT_PORTS[0],
        UNIT_PORTS[1], UNIT_PORTS[2], UNIT_PORTS[3]);
    std::printf(
        "It takes no arguments: wuk /? shows this text, wuk --version the version,\n"
        "and neither touches the unit. Exit status: 0 after the list, 1 when it\n"
        "cannot connect, 2 for an argument it does not take.\n\n"
        "The site guide is SITE.txt, beside the program.\n");
}

}  // namespace

int answer_arguments(int count, const char* const* arguments) {
    if (count == 1 && is_one_of(arguments[0], HELP)) {
        usage();
        return 0;
    }
    // With two words, as in wuk /? -v, count is 2 and both tests fail, so even known words are
    // refused together.
    if (count == 1 && is_one_of(arguments[0], VERSION)) {
        std::printf("%s\n", VERSION_LINE);
        return 0;
    }
    std::fputs("wuk: takes no arguments (wuk /? says what it does)\n", stderr);
    return USAGE_ERROR;
}
