#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "log_source.h"

namespace log_source {

Opened open(const char* entry, char* name, std::size_t name_size, std::FILE** file, char* reason,
            std::size_t reason_size) {
    const char* named = std::getenv(entry);
    if (named == nullptr || *named == '\0') return Opened::unnamed;
    if (std::strlen(named) >= name_size) return Opened::too_long;
    std::strcpy(name, named);
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if
    // none comes. Reads then wait for the data again, so a pipe's writer
    // may take its time.
    const int descriptor = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0) fcntl(descriptor, F_SETFL, 0);
    *file = descriptor < 0 ? nullptr : fdopen(descriptor, "rb");
    if (*file != nullptr) return Opened::ok;
    std::strncpy(reason, std::strerror(errno), reason_size - 1);
    reason[reason_size - 1] = '\0';
    if (descriptor >= 0) ::close(descriptor);
    return Opened::cannot_open;
}

}  // namespace log_source
