// Opening a log and looking at a path as the operating system names files,
// paths in UTF-8: one source file per platform, chosen by the build.
#ifndef WUK_LOG_LOG_FILE_H
#define WUK_LOG_LOG_FILE_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace log_file {

// A path named in UTF-8.
std::filesystem::path path_of(const std::string& utf8);
// And back, for messages and the table.
std::string utf8_of(const std::filesystem::path& path);

// The program's arguments after its name, in UTF-8 whatever the console's
// code page.
std::vector<std::string> arguments(int argc, char** argv);

// The log for reading in binary, or null with the reason in `reason`.
std::FILE* open(const std::filesystem::path& path, std::string* reason);

}  // namespace log_file

#endif
