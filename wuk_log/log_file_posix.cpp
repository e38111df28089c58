/*
 * Passes paths and arguments through as the narrow strings they already are, and opens logs with
 * fopen, giving errno's text as the reason when that fails.
 */
#include <cerrno>
#include <cstring>

#include "log_file.h"

namespace log_file {

std::filesystem::path path_of(const std::string& utf8) { return utf8; }

std::vector<std::string> arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::string utf8_of(const std::filesystem::path& path) { return path.string(); }

std::FILE* open(const std::filesystem::path& path, std::string* reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) *reason = std::strerror(errno);
    return file;
}

}  // namespace log_file
