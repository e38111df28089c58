// Writes a site guide with the tables it takes from the code put in at
// their marker lines. A line "@RESULTS:LIBRARY@" (stand-in, replaying or
// tracing), indented as the table is, becomes that library's result codes,
// one a line with its text from protocol/results.h: the words that the
// program's verdict and the libraries' own lines say.
//
//   wuk_fill_guide GUIDE OUTPUT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "results.h"

namespace {

constexpr char MARKER[] = "@RESULTS:";

// The library a code is of, by its marker name.
std::string library_of(std::uint8_t code) {
    switch (result::source(code)) {
    case result::Source::replay: return "replaying";
    case result::Source::trace: return "tracing";
    case result::Source::link: break;
    }
    return "stand-in";
}

// The rows for a marker line, or "" for a library that has no codes.
std::string rows(const std::string& indent, const std::string& library) {
    std::string out;
    for (const result::Row& row : result::ROWS) {
        if (row.code == result::OK || library_of(row.code) != library) continue;
        char code[8];
        std::snprintf(code, sizeof code, "%4d", row.code);
        out += indent + code + "  " + row.text + "\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: wuk_fill_guide GUIDE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "wuk_fill_guide: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream out;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::size_t at = line.find(MARKER);
        if (at == std::string::npos) {
            out << line << "\n";
            continue;
        }
        // The library's name, between the marker and the line's last '@'.
        const std::size_t from = at + sizeof MARKER - 1;
        const std::size_t end = line.size() - 1;
        const bool alone = line.find_first_not_of(' ') == at && end > from && line[end] == '@';
        const std::string table =
            alone ? rows(line.substr(0, at), line.substr(from, end - from)) : "";
        if (table.empty()) {
            std::cerr << argv[1] << ":" << number << ": no library's results at " << line << "\n";
            return 1;
        }
        out << table;
    }
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file.flush()) {
        std::cerr << "wuk_fill_guide: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
