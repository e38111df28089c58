// The baseline C++ console program: starts the C++ runtime, prints a few
// lines and exits. What it allocates and how much memory it keeps resident
// is what any program built with the same compiler and flags pays before its
// own work; under Wine its run time is Wine's start-up.
#include <cstdio>

namespace {

constexpr const char* LINES[] = {"minimal: one", "minimal: two", "minimal: three"};

}  // namespace

int main() {
    for (const char* line : LINES) std::printf("%s\n", line);
    return 0;
}
