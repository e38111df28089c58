#include "program_fixture.h"

#include <cstdlib>
#include <ctime>

#include "initialization.h"
#if WUK_FAKE_PLATFORM
#include "fake_platform.h"
#endif

namespace {

Settings_Snapshot take_snapshot() {
    return {info_to_screen, g_frequency,   g_sub_carrier, g_manual_bst, g_retr_cylce1,
            g_retr_cylce2,  g_retr_cylce3, g_retr_cylce4, g_retr_nr1,   g_retr_nr2,
            g_retr_nr3,     g_retr_nr4,    no_of_applic,  lane_id};
}

// Taken during static initialisation, before any test can change a setting.
const Settings_Snapshot snapshot = take_snapshot();

}  // namespace

const Settings_Snapshot& built_in_settings() { return snapshot; }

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

void Program_Test::SetUp() {
    use_utc();
    fake_link::reset();
#if WUK_FAKE_PLATFORM
    fake_platform::reset();
#endif
    info_to_screen = snapshot.info_to_screen;
    g_frequency = snapshot.g_frequency;
    g_sub_carrier = snapshot.g_sub_carrier;
    g_manual_bst = snapshot.g_manual_bst;
    g_retr_cylce1 = snapshot.g_retr_cylce1;
    g_retr_cylce2 = snapshot.g_retr_cylce2;
    g_retr_cylce3 = snapshot.g_retr_cylce3;
    g_retr_cylce4 = snapshot.g_retr_cylce4;
    g_retr_nr1 = snapshot.g_retr_nr1;
    g_retr_nr2 = snapshot.g_retr_nr2;
    g_retr_nr3 = snapshot.g_retr_nr3;
    g_retr_nr4 = snapshot.g_retr_nr4;
    no_of_applic = snapshot.no_of_applic;
    lane_id = snapshot.lane_id;
}

void Program_Test::TearDown() { capture_.reset(); }

void Program_Test::capture() { capture_ = std::make_unique<Stdout_Capture>(); }

std::string Program_Test::output() { return capture_ ? capture_->text() : std::string(); }

void Program_Test::script_read(std::uint8_t result, std::uint16_t id,
                               std::vector<std::uint8_t> data) {
    fake_link::state().reads.push_back({result, id, std::move(data)});
}
