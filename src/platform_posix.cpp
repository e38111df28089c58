#include "platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <time.h>

#include "decimal.h"
#include "os_time.h"

namespace {

constexpr int MINUTES_PER_HOUR = 60;
constexpr int MAX_OFFSET_HOURS = 24;  // POSIX bounds a zone's offset at 24 h
constexpr std::size_t MIN_ZONE_NAME = 3;

// Skips a zone name of a POSIX TZ string: three or more letters, or any text
// in angle brackets ("<+0330>"). Null when there is none.
const char* skip_zone_name(const char* at) {
    if (*at == '<') {
        const char* end = std::strchr(at, '>');
        return end != nullptr && end > at + 1 ? end + 1 : nullptr;
    }
    const char* start = at;
    while ((*at >= 'A' && *at <= 'Z') || (*at >= 'a' && *at <= 'z')) ++at;
    return static_cast<std::size_t>(at - start) >= MIN_ZONE_NAME ? at : nullptr;
}

// Reads an unsigned decimal of one or two digits; null when there is none.
const char* read_two_digits(const char* at, int* value) {
    // A first digit, so that the second place is the string's at most.
    if (*at < '0' || *at > '9') return nullptr;
    std::uint64_t v = 0;
    at = decimal::read(at, at + 2, 99, &v);
    *value = static_cast<int>(v);
    return at;
}

// The standard-time offset, minutes west of UTC, that a POSIX TZ string
// ("EST1GDT", "CET-1CEST,M3.5.0,M10.5.0/3") states after its first zone
// name: [+|-]hh[:mm[:ss]], positive west. False for anything else, such as
// a zone file's name.
bool stated_standard_offset(const char* tz, short* minutes_west) {
    if (tz == nullptr || *tz == ':') return false;
    const char* at = skip_zone_name(tz);
    if (at == nullptr) return false;
    int sign = 1;
    if (*at == '+' || *at == '-') sign = *at++ == '-' ? -1 : 1;
    int hours = 0, minutes = 0;
    at = read_two_digits(at, &hours);
    if (at == nullptr || hours > MAX_OFFSET_HOURS) return false;
    if (*at == ':' && (at = read_two_digits(at + 1, &minutes)) == nullptr) return false;
    if (minutes >= MINUTES_PER_HOUR) return false;
    // Seconds of an offset are below the field's resolution.
    *minutes_west = static_cast<short>(sign * (hours * MINUTES_PER_HOUR + minutes));
    return true;
}

}  // namespace

void prepare_console() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, as those below it are open.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

int _putenv(const char* entry) {
    const char* equals = entry ? std::strchr(entry, '=') : nullptr;
    if (equals == nullptr || equals == entry) return -1;
    char name[64];
    const std::size_t length = static_cast<std::size_t>(equals - entry);
    if (length >= sizeof name) return -1;
    std::memcpy(name, entry, length);
    name[length] = '\0';
    const int status = equals[1] == '\0' ? unsetenv(name) : setenv(name, equals + 1, 1);
    return status == 0 ? 0 : -1;
}

void timeb_at(std::time_t seconds, unsigned short milliseconds, struct _timeb* out) {
    tzset();  // takes up the TZ entry as it stands now
    struct tm local;
    const bool converted = localtime_r(&seconds, &local) != nullptr;
    out->time = seconds;
    out->millitm = milliseconds;
    // The C library's `timezone` follows the rules it applies at each
    // conversion; for a zone string without rules it borrows a zone file's,
    // and past that file's last transition its zone (for "EST1GDT" 300 from
    // 2037-11 on). Like Windows' runtime, this layer reports the offset that
    // the entry states, the same for every date; only a zone file's offset
    // comes from the C library.
    if (!stated_standard_offset(std::getenv("TZ"), &out->timezone))
        out->timezone = static_cast<short>(::timezone / 60);
    // The dates of daylight-saving time are the C library's.
    out->dstflag = static_cast<short>(converted && local.tm_isdst > 0 ? 1 : 0);
}

void _ftime(struct _timeb* now) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    timeb_at(ts.tv_sec, static_cast<unsigned short>(ts.tv_nsec / 1000000), now);
}

void Sleep(unsigned long milliseconds) { os_time::sleep_us(static_cast<std::int64_t>(milliseconds) * 1000); }

unsigned timeBeginPeriod(unsigned period_ms) { return period_ms > 0 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

unsigned timeEndPeriod(unsigned period_ms) { return period_ms > 0 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

Console_Facts console_facts() { return {0, isatty(0) == 1, isatty(1) == 1}; }
