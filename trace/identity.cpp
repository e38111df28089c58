#include "identity.h"

#include <cstdio>
#include <cstring>

#include "trace_format.h"

namespace identity {
namespace {

// Appends to a fixed buffer; remembers whether anything did not fit.
struct Fields {
    char* out;
    std::size_t size;
    std::size_t length;
    bool overflow;

    void add(const char* key, const char* value, bool quoted) {
        if (overflow) return;
        const int n = std::snprintf(out + length, size - length, quoted ? " %s=" : " %s=%s", key, value);
        if (n < 0 || static_cast<std::size_t>(n) >= size - length) {
            overflow = true;
            return;
        }
        length += static_cast<std::size_t>(n);
        if (!quoted) return;
        length = trace_format::append_quoted(out, size, length, value);
        overflow = length == 0;
    }
};

}  // namespace

const char* describe(const char* real_path, char* out, std::size_t size) {
    if (size == 0) return nullptr;
    Fields fields{out, size, 0, false};
    out[0] = '\0';
    fields.add(trace_format::header_key::TRACER_VERSION, WUK_VERSION, false);

    os::File_Facts facts{};
    char sha256[os::SHA256_HEX_SIZE];
    const os::Hashed hashed =
        real_path[0] != '\0' ? os::hash_file(real_path, &facts, sha256) : os::Hashed::missing;
    const char* refused = hashed == os::Hashed::not_regular ? "not a regular file"
                          : hashed == os::Hashed::changed   ? "changed while it was read"
                                                            : nullptr;
    if (hashed == os::Hashed::ok || hashed == os::Hashed::unreadable) {
        char number[24];
        std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(facts.size));
        fields.add(trace_format::header_key::REAL_SIZE, number, false);
        char mtime[trace_format::UTC_TEXT_SIZE];
        trace_format::format_utc(facts.mtime_us, mtime);
        fields.add(trace_format::header_key::REAL_MTIME, mtime, false);
        if (hashed == os::Hashed::ok) fields.add(trace_format::header_key::REAL_SHA256, sha256, false);
        char version[os::VERSION_SIZE];
        if (os::file_version(real_path, version, sizeof version))
            fields.add(trace_format::header_key::REAL_VERSION, version, false);
    }

    static char program[4096];
    if (os::program_path(program, sizeof program)) {
        fields.add(trace_format::header_key::PROGRAM, program, true);
        char version[os::VERSION_SIZE];
        if (os::file_version(program, version, sizeof version))
            fields.add(trace_format::header_key::PROGRAM_VERSION, version, false);
    }

    char system[128];
    os::system_name(system, sizeof system);
    fields.add(trace_format::header_key::OS, system, true);

    if (fields.overflow) out[0] = '\0';
    return refused;
}

}  // namespace identity
