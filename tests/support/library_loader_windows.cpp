#include <windows.h>

#include "library_loader.h"

namespace library_loader {

void* load(const char* path, const char** reason) {
    // A bare name is looked for beside the driver first.
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) *reason = "LoadLibrary failed";
    return reinterpret_cast<void*>(library);
}

void* find(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace library_loader
