#include "identity.h"

#include "line.h"
#include "trace_format.h"

namespace identity {

const char* describe(const char* real_path, char* out, std::size_t size) {
    if (size == 0) return nullptr;
    Line line{out, size};
    namespace key = trace_format::header_key;
    auto quoted = [&](const char* name, const char* value) {
        line.format(" %s=", name);
        trace_format::append_quoted(line, value);
    };
    line.format(" %s=%s", key::TRACER_VERSION, WUK_VERSION);

    os::File_Facts facts{};
    char sha256[os::SHA256_HEX_SIZE];
    const os::Hashed hashed =
        real_path[0] != '\0' ? os::hash_file(real_path, &facts, sha256) : os::Hashed::missing;
    const char* refused = hashed == os::Hashed::not_regular ? "not a regular file"
                          : hashed == os::Hashed::changed   ? "changed while it was read"
                                                            : nullptr;
    if (hashed == os::Hashed::ok || hashed == os::Hashed::unreadable) {
        line.format(" %s=%llu", key::REAL_SIZE, static_cast<unsigned long long>(facts.size));
        char mtime[trace_format::UTC_TEXT_SIZE];
        trace_format::format_utc(facts.mtime_us, mtime);
        line.format(" %s=%s", key::REAL_MTIME, mtime);
        if (hashed == os::Hashed::ok) line.format(" %s=%s", key::REAL_SHA256, sha256);
        char version[os::VERSION_SIZE];
        if (os::file_version(real_path, version, sizeof version))
            line.format(" %s=%s", key::REAL_VERSION, version);
    }

    static char program[4096];
    if (os::program_path(program, sizeof program)) {
        quoted(key::PROGRAM, program);
        char version[os::VERSION_SIZE];
        if (os::file_version(program, version, sizeof version))
            line.format(" %s=%s", key::PROGRAM_VERSION, version);
    }

    char system[128];
    os::system_name(system, sizeof system);
    quoted(key::OS, system);

    if (line.overflow()) out[0] = '\0';
    return refused;
}

}  // namespace identity
