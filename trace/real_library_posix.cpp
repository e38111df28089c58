/*
 * Forms the real library's path, then binds its three functions through the dynamic loader.
 * choose_path only produces text; load opens that text and fills the caller's table after its
 * checks pass. Both take an address inside the tracing library, one to find its folder, the other
 * to reject it as its own target.
 */
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "real_library.h"
#include "refusal.h"

namespace real_library {
namespace {

constexpr char DEFAULT_FILE[] = "libwuketc_gen_real.so";

// True when both addresses lie in one loaded object.
bool same_module(const void* a, const void* b) {
    // The load base identifies an object whatever path or link it was opened by; an address in no
    // loaded object gives false.
    Dl_info in_a{}, in_b{};
    return dladdr(a, &in_a) != 0 && dladdr(b, &in_b) != 0 && in_a.dli_fbase == in_b.dli_fbase;
}

}  // namespace

bool choose_path(const void* self, char* path, std::size_t path_size, char* reason,
                 std::size_t reason_size) {
    // Unset or empty: the default, as for the log's entry.
    const char* named = getenv(PATH_ENTRY);
    if (named != nullptr && *named != '\0') {
        if (std::strlen(named) >= path_size) return refusal(reason, reason_size, "path too long");
        std::strcpy(path, named);
        return true;
    }
    // The folder of this library as loaded, whatever the working directory.
    Dl_info info{};
    char own[PATH_MAX];
    if (dladdr(self, &info) == 0 || info.dli_fname == nullptr ||
        realpath(info.dli_fname, own) == nullptr)
        return refusal(reason, reason_size, "cannot find the tracing library's own folder");
    char* slash = std::strrchr(own, '/');
    if (slash == nullptr) return refusal(reason, reason_size, "cannot find the tracing library's own folder");
    // The slash stays: /opt/a/b.so is cut to /opt/a/ and the default file name is joined to that.
    slash[1] = '\0';
    const int n = std::snprintf(path, path_size, "%s%s", own, DEFAULT_FILE);
    if (n < 0 || static_cast<std::size_t>(n) >= path_size)
        return refusal(reason, reason_size, "path too long");
    return true;
}

bool load(const char* path, const void* self, Functions* functions, char* reason,
          std::size_t reason_size) {
    if (path[0] != '/') return refusal(reason, reason_size, "not an absolute path");
    // RTLD_NOW makes an unresolved function fail here, not during a later call; RTLD_LOCAL keeps
    // the library's names out of lookups by objects loaded afterwards.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return refusal(reason, reason_size, "cannot be loaded: ", dlerror());
    void* init = dlsym(library, REAL_INIT_NAME);
    void* write = dlsym(library, REAL_WRITE_NAME);
    void* read = dlsym(library, REAL_READ_NAME);
    const char* missing = init == nullptr ? "lacks " REAL_INIT_NAME
                          : write == nullptr ? "lacks " REAL_WRITE_NAME
                          : read == nullptr ? "lacks " REAL_READ_NAME
                                            : nullptr;
    // Opening an object already loaded only adds a reference, so the dlclose below leaves the
    // tracing library in place.
    if (missing == nullptr && same_module(init, self)) missing = "is the tracing library itself";
    if (missing != nullptr) {
        dlclose(library);
        return refusal(reason, reason_size, missing);
    }
    // On success the handle is never closed, which keeps these pointers valid.
    functions->init = reinterpret_cast<Init_Function>(init);
    functions->write = reinterpret_cast<Write_Function>(write);
    functions->read = reinterpret_cast<Read_Function>(read);
    return true;
}

}  // namespace real_library
