/*
 * Supplies the facts about files, program and system on Linux: stat for size and time, OpenSSL for
 * the hash, /proc for the program's path and uname for the system.
 */
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

#include "identity.h"

namespace identity::os {

bool file_facts(const char* path, File_Facts* facts) {
    struct stat status {};
    if (stat(path, &status) != 0) return false;
    facts->size = static_cast<std::uint64_t>(status.st_size);
    facts->mtime_us = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000 +
                      status.st_mtim.tv_nsec / 1000;
    return true;
}

bool sha256_hex(const char* path, char* hex) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    unsigned char chunk[16384];
    std::size_t n = 0;
    // Reads in chunks, so memory use does not grow with the file.
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        ok = EVP_DigestUpdate(context, chunk, n) == 1;
    // fread returns 0 at the end and on an error alike; only ferror tells them apart.
    ok = ok && !std::ferror(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1 && length == 32;
    EVP_MD_CTX_free(context);
    std::fclose(file);
    if (!ok) return false;
    // Each call writes two digits and a zero that the next one overwrites; the last zero lands at
    // hex[64].
    for (unsigned i = 0; i < length; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return true;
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
