/*
 * Wraps dlopen and dlsym; RTLD_NOW makes an unresolved symbol fail the load, not a later call.
 */
#include <dlfcn.h>

#include "library_loader.h"

namespace library_loader {

void* load(const char* path, const char** reason) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) *reason = dlerror();
    return library;
}

void* find(void* library, const char* name) { return dlsym(library, name); }

}  // namespace library_loader
