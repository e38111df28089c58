#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "hex.h"
#include "identity.h"

namespace identity::os {

namespace {

File_Facts facts_of(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000 + status.st_mtim.tv_nsec / 1000};
}

bool same(const File_Facts& a, const File_Facts& b) {
    return a.size == b.size && a.mtime_us == b.mtime_us;
}

// SHA-256 of the first `size` bytes of `descriptor`; false when they cannot
// all be read.
bool digest_of(int descriptor, std::uint64_t size, unsigned char (&digest)[SHA256_DIGEST_SIZE]) {
    sha256_ctx context;
    sha256_init(&context);
    unsigned char chunk[16384];
    std::uint64_t left = size;
    while (left > 0) {
        const ssize_t n = read(descriptor, chunk, left < sizeof chunk ? left : sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sha256_update(&context, static_cast<std::size_t>(n), chunk);
        left -= static_cast<std::uint64_t>(n);
    }
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    return true;
}

}  // namespace

Hashed hash_file(const char* path, File_Facts* facts, char* digits) {
    // The name first: opening a FIFO or a device could wait, or never end.
    struct stat status {};
    if (stat(path, &status) != 0) return Hashed::missing;
    if (!S_ISREG(status.st_mode)) return Hashed::not_regular;
    *facts = facts_of(status);
    // Non-blocking still, should the name have been put on something else
    // meanwhile.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return Hashed::unreadable;
    unsigned char digest[SHA256_DIGEST_SIZE];
    Hashed hashed = Hashed::unreadable;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        hashed = Hashed::not_regular;
    else if (!same(facts_of(status), *facts))
        hashed = Hashed::changed;
    else {
        const bool read_whole = digest_of(descriptor, facts->size, digest);
        hashed = fstat(descriptor, &status) != 0 || !same(facts_of(status), *facts) ? Hashed::changed
                 : read_whole                                                      ? Hashed::ok
                                                                                   : Hashed::unreadable;
    }
    close(descriptor);
    if (hashed != Hashed::ok) return hashed;
    digits[hex::write(digest, sizeof digest, '\0', digits)] = '\0';
    return Hashed::ok;
}

// ELF files carry no version resource.
bool file_version(const char*, char*, std::size_t) { return false; }

bool program_path(char* out, std::size_t size) {
    // readlink adds no closing zero, so one byte is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0) return false;
    out[n] = '\0';
    return true;
}

void system_name(char* out, std::size_t size) {
    struct utsname name {};
    if (uname(&name) == 0)
        std::snprintf(out, size, "%s %s %s", name.sysname, name.release, name.machine);
    else
        std::snprintf(out, size, "unknown");
}

}  // namespace identity::os
