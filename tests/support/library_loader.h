// Loading a controller library by path for the test driver: one source
// file per platform, chosen by the build.
#ifndef WUK_TESTS_LIBRARY_LOADER_H
#define WUK_TESTS_LIBRARY_LOADER_H

namespace library_loader {

// The library at `path`, or null with the platform's reason in `reason`.
void* load(const char* path, const char** reason);

// The address of the exported `name`, or null.
void* find(void* library, const char* name);

}  // namespace library_loader

#endif
