#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <time.h>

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
    out->timezone = static_cast<short>(::timezone / 60);
    out->dstflag = static_cast<short>(converted && local.tm_isdst > 0 ? 1 : 0);
}

void _ftime(struct _timeb* now) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    timeb_at(ts.tv_sec, static_cast<unsigned short>(ts.tv_nsec / 1000000), now);
}

void Sleep(unsigned long milliseconds) {
    struct timespec left;
    left.tv_sec = static_cast<time_t>(milliseconds / 1000);
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

unsigned timeBeginPeriod(unsigned period_ms) { return period_ms > 0 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

unsigned timeEndPeriod(unsigned period_ms) { return period_ms > 0 ? TIMERR_NOERROR : TIMERR_NOCANDO; }
