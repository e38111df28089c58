#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log_file.h"
#include "refusal.h"
#include "trace_format.h"

namespace log_file {
namespace {

int descriptor = -1;

}  // namespace

bool open(const char* entry, const char* default_name, char* name, std::size_t name_size,
          char* reason, std::size_t reason_size) {
    const char* named = std::getenv(entry);
    if (named == nullptr || *named == '\0') named = default_name;
    if (std::strlen(named) >= name_size) {
        std::snprintf(name, name_size, "%.64s...", named);
        return refusal(reason, reason_size, std::strerror(ENAMETOOLONG));
    }
    std::strcpy(name, named);
    // Read too, for the last byte; O_APPEND puts every write at the end.
    // O_NONBLOCK: a FIFO or a device must not hold the open up.
    constexpr int FLAGS = O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    descriptor = ::open(name, O_RDWR | FLAGS, 0666);
    // A log its user may append to but not read is still a log; only the
    // check of its last byte is lost.
    if (descriptor < 0 && errno == EACCES) descriptor = ::open(name, O_WRONLY | FLAGS, 0666);
    if (descriptor < 0) return refusal(reason, reason_size, std::strerror(errno));
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close();
        return refusal(reason, reason_size, "not a regular file");
    }
    fcntl(descriptor, F_SETFL, O_APPEND);
    return true;
}

void join() {
    struct stat status {};
    char last = '\n';
    if (fstat(descriptor, &status) == 0 && status.st_size > 0 &&
        pread(descriptor, &last, 1, status.st_size - 1) == 1 && last != '\n') {
        char ignored[8];
        const char cut_end[] = {trace_format::CUT_MARK, '\n'};
        append(cut_end, sizeof cut_end, ignored, sizeof ignored);
    }
}

bool append(const char* bytes, std::size_t length, char* reason, std::size_t reason_size) {
    ssize_t written;
    do {
        written = ::write(descriptor, bytes, length);
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(length)) return true;
    return refusal(reason, reason_size, std::strerror(written < 0 ? errno : ENOSPC));
}

void close() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

}  // namespace log_file
