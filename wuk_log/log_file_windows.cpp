/*
 * Converts between UTF-8 and the wide strings Windows uses, so that paths and arguments outside
 * the console's code page survive, and opens logs through _wfopen.
 */
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <cstring>

#include "log_file.h"

namespace log_file {

std::filesystem::path path_of(const std::string& utf8) {
    // The first call only measures, the second fills a string of that size. The length is passed
    // in, so no terminator is counted in n.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

// The parameters are ignored: the wide command line is split anew and entry 0, the program's name,
// is skipped. If the split fails the list is empty. The array is one block, which LocalFree
// releases.
std::vector<std::string> arguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; wide != nullptr && i < count; ++i) utf8.push_back(utf8_of(std::filesystem::path(wide[i])));
    LocalFree(wide);
    return utf8;
}

std::FILE* open(const std::filesystem::path& path, std::string* reason) {
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) *reason = std::strerror(errno);
    return file;
}

}  // namespace log_file
