#include "program_fixture.h"

#include <cstdlib>
#include <ctime>
#include <tuple>

#include "initialization.h"

namespace {

// Every run setting, once: the snapshot below and each test's restore both
// go through this list.
auto run_settings() {
    return std::tie(info_to_screen, g_frequency, g_sub_carrier, g_manual_bst, g_retr_cylce1,
                    g_retr_cylce2, g_retr_cylce3, g_retr_cylce4, g_retr_nr1, g_retr_nr2,
                    g_retr_nr3, g_retr_nr4, no_of_applic, lane_id);
}

// The settings as the program was built with them, taken during static
// initialisation, before any test can change one.
const auto built_in_settings =
    std::apply([](const auto&... setting) { return std::make_tuple(setting...); }, run_settings());

}  // namespace

// The decoder's local times are checked in UTC, wherever the tests run.
void use_utc() {
#if defined(_WIN32)
    _putenv("TZ=UTC0");
    _tzset();
#else
    setenv("TZ", "UTC0", 1);
    tzset();
#endif
}

int run_main(std::vector<std::string> arguments) {
    std::string name = "wuk";
    std::vector<char*> argv = {&name[0]};
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return wuk_main(static_cast<int>(argv.size() - 1), argv.data());
}

void Program_Test::SetUp() {
    use_utc();
    fake_link::reset();
    run_settings() = built_in_settings;
}

void Program_Test::TearDown() { capture_.reset(); }

void Program_Test::capture() { capture_ = std::make_unique<Stdout_Capture>(); }

std::string Program_Test::output() { return capture_ ? capture_->text() : std::string(); }

void Program_Test::script_read(std::uint8_t result, std::uint16_t id,
                               std::vector<std::uint8_t> data) {
    fake_link::state().reads.push_back({result, id, std::move(data)});
}
