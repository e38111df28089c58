// The tables of docs/ that restate a table of the code, each held to that
// table as the build has it: the result codes and their texts
// (protocol/results.h), the ports (ports.h), the frame (frame.h), the trace
// log's header and call line (tracelog/), the run's pauses (start_up.h),
// the libraries' environment entries (their sources). A row that differs,
// one too many or one missing fails with the document and the row named.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "frame.h"
#include "ports.h"
#include "results.h"
#include "start_up.h"
#include "trace_format.h"

namespace {

// One document of docs/, as lines.
std::vector<std::string> doc_lines(const std::string& name) {
    std::ifstream in(std::string(WUK_DOCS_DIR) + "/" + name);
    EXPECT_TRUE(in) << "cannot read docs/" << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct Row {
    int line;  // from 1
    std::vector<std::string> cells;
};

// The rows of the Markdown table whose header line is `header`, each cell
// trimmed ("\|" is a bar inside a cell). No rows when there is no such
// table, which the caller reports.
std::vector<Row> markdown_table(const std::vector<std::string>& lines, const std::string& header) {
    std::vector<Row> rows;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != header)
        ++i;
    for (i += 2; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i) {
        Row row{static_cast<int>(i + 1), {}};
        std::string cell;
        const std::string& text = lines[i];
        for (std::size_t c = 1; c < text.size(); ++c) {
            if (text[c] == '\\' && c + 1 < text.size() && text[c + 1] == '|') {
                cell += '|';
                ++c;
            } else if (text[c] == '|') {
                row.cells.push_back(trimmed(cell));
                cell.clear();
            } else {
                cell += text[c];
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// The rows of a plain-text list of the site guide that starts after the
// line holding `marker`: each row an indented number and its text, the
// indented lines below it that start with no number continuing that text;
// a line of dashes under a heading is skipped, a blank line ends the list.
std::vector<Row> numbered_list(const std::vector<std::string>& lines, const std::string& marker) {
    std::vector<Row> rows;
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find(marker) == std::string::npos)
        ++i;
    for (++i; i < lines.size(); ++i) {
        const std::string text = trimmed(lines[i]);
        if (text.empty()) {
            if (rows.empty()) continue;
            break;
        }
        if (text.find_first_not_of("- ") == std::string::npos) continue;
        std::size_t digits = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        if (digits > 0 && digits + 1 < text.size() && text[digits] == ' ') {
            rows.push_back(
                {static_cast<int>(i + 1), {text.substr(0, digits), trimmed(text.substr(digits))}});
        } else if (!rows.empty()) {
            rows.back().cells[1] += " " + text;
        }
    }
    return rows;
}

// The names in backticks of a cell, in order: "`pid`, `start`".
std::vector<std::string> backticked(const std::string& cell) {
    std::vector<std::string> names;
    for (std::size_t open = cell.find('`'); open != std::string::npos;
         open = cell.find('`', open + 1)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        names.push_back(cell.substr(open + 1, close - open - 1));
        open = close;
    }
    return names;
}

std::string unquoted(const std::string& cell) {
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
        return cell.substr(1, cell.size() - 2);
    return cell;
}

std::string with_commas(std::size_t number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(at, ",");
    return digits;
}

// Which library a result code is of: the stand-in's below the replaying
// library's first, the tracing library's from its one.
enum class Owner { stand_in, replaying, tracing };

Owner owner_of(std::uint8_t code) {
    if (code < replay_result::NO_LOG) return Owner::stand_in;
    if (code < trace_result::REAL_LIBRARY_REFUSED) return Owner::replaying;
    return Owner::tracing;
}

const char* owner_name(Owner owner) {
    switch (owner) {
        case Owner::stand_in: return "stand-in";
        case Owner::replaying: return "replaying";
        case Owner::tracing: return "tracing";
    }
    return "";
}

// A table of result codes in a document: where it is, which codes it
// lists, and how a row's text stands to the code's.
struct Result_Table {
    const char* doc;
    const char* where;  // the Markdown header line, or the site guide's marker
    bool markdown;
    std::vector<Owner> owners;  // it lists every code of these libraries...
    bool with_success;          // ...0 among them or not
    int text_cell;              // the cell that holds the text
    bool text_begins;           // the row's text begins with the code's (and goes on)
    int owner_cell;             // the cell that names the library, or -1
};

TEST(Doc_Tables, ResultCodesAreThoseOfResultsH) {
    const Result_Table tables[] = {
        {"protocol.md",
         "| code | text | when | after it |",
         true,
         {Owner::stand_in},
         true,
         1,
         false,
         -1},
        {"design.md",
         "| code | library | text | when |",
         true,
         {Owner::replaying, Owner::tracing},
         false,
         2,
         false,
         1},
        {"site-windows.txt",
         "stand-in library they mean",
         false,
         {Owner::stand_in},
         false,
         1,
         false,
         -1},
        {"site-windows.txt",
         "    Code  What it means",
         false,
         {Owner::replaying},
         false,
         1,
         true,
         -1},
    };
    for (const Result_Table& table : tables) {
        const std::string name =
            std::string("docs/") + table.doc + ", table after \"" + trimmed(table.where) + "\"";
        const std::vector<std::string> lines = doc_lines(table.doc);
        const std::vector<Row> rows =
            table.markdown ? markdown_table(lines, table.where) : numbered_list(lines, table.where);
        if (rows.empty()) {
            ADD_FAILURE() << name << ": no such table";
            continue;
        }
        auto listed = [&](std::uint8_t code) {
            if (code == result::OK && !table.with_success) return false;
            for (Owner owner : table.owners)
                if (owner_of(code) == owner) return true;
            return false;
        };
        std::vector<int> seen;
        for (const Row& row : rows) {
            const std::string at = name + ", line " + std::to_string(row.line) + ": ";
            if (row.cells.size() <= static_cast<std::size_t>(table.text_cell)) {
                ADD_FAILURE() << at << "too few cells";
                continue;
            }
            const int code = std::atoi(row.cells[0].c_str());
            const result::Row* found = nullptr;
            for (const result::Row& r : result::ROWS)
                if (r.code == code) found = &r;
            if (found == nullptr || !listed(found->code)) {
                ADD_FAILURE() << at << "code " << row.cells[0]
                              << " is no code of this table in results.h";
                continue;
            }
            for (int other : seen)
                if (other == code) ADD_FAILURE() << at << "code " << code << " listed twice";
            seen.push_back(code);
            const std::string text = unquoted(row.cells[table.text_cell]);
            const bool same = table.text_begins
                                  ? text.compare(0, std::strlen(found->text), found->text) == 0
                                  : text == found->text;
            if (!same)
                ADD_FAILURE() << at << "code " << code << " reads \"" << text << "\"; results.h "
                              << (table.text_begins ? "begins it with" : "has") << " \""
                              << found->text << "\"";
            if (table.owner_cell >= 0 &&
                row.cells[table.owner_cell] != owner_name(owner_of(found->code)))
                ADD_FAILURE() << at << "code " << code << " is of the "
                              << owner_name(owner_of(found->code)) << " library, not \""
                              << row.cells[table.owner_cell] << "\"";
        }
        for (const result::Row& r : result::ROWS) {
            if (!listed(r.code)) continue;
            bool there = false;
            for (int code : seen)
                there = there || code == r.code;
            if (!there)
                ADD_FAILURE() << name << ": no row for code " << int{r.code} << " (\"" << r.text
                              << "\")";
        }
    }
}

TEST(Doc_Tables, PortsAreThoseOfPortsH) {
    const std::vector<Row> rows =
        markdown_table(doc_lines("protocol.md"), "| role | port | direction | carries |");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(ports::COUNT))
        << "docs/protocol.md, the ports' table: not one row per port of ports.h";
    for (int i = 0; i < ports::COUNT; ++i) {
        const Row& row = rows[i];
        ASSERT_GE(row.cells.size(), 2u);
        EXPECT_EQ(row.cells[0], ports::ROLE_NAMES[i])
            << "docs/protocol.md, line " << row.line << ": the port in place " << i + 1;
        EXPECT_EQ(row.cells[1], std::to_string(ports::UNIT_DEFAULTS[i]))
            << "docs/protocol.md, line " << row.line << ": the " << ports::ROLE_NAMES[i] << " port";
    }
}

TEST(Doc_Tables, FrameIsThatOfFrameH) {
    struct Field {
        std::size_t offset;
        std::string width;
        std::string holds;  // what its content cell must hold
    };
    char sync[16];
    std::snprintf(sync, sizeof sync, "0x%02X 0x%02X", frame::SYNC0, frame::SYNC1);
    const Field fields[] = {
        {frame::SYNC_OFFSET, std::to_string(frame::ID_OFFSET - frame::SYNC_OFFSET) + " bytes",
         sync},
        {frame::ID_OFFSET, std::to_string(frame::LENGTH_OFFSET - frame::ID_OFFSET) + " bytes",
         "message ID"},
        {frame::LENGTH_OFFSET, std::to_string(frame::HEADER_SIZE - frame::LENGTH_OFFSET) + " bytes",
         "at most " + with_commas(frame::MAX_DATA)},
        {frame::HEADER_SIZE, "N bytes", "data"},
    };
    const std::vector<Row> rows =
        markdown_table(doc_lines("protocol.md"), "| offset | width | content |");
    ASSERT_EQ(rows.size(), std::size(fields))
        << "docs/protocol.md, the frame's table: not one row per field of frame.h";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        ASSERT_EQ(row.cells.size(), 3u) << "docs/protocol.md, line " << row.line;
        EXPECT_EQ(row.cells[0], std::to_string(fields[i].offset))
            << "docs/protocol.md, line " << row.line << ": offset";
        EXPECT_EQ(row.cells[1], fields[i].width)
            << "docs/protocol.md, line " << row.line << ": width";
        EXPECT_NE(row.cells[2].find(fields[i].holds), std::string::npos)
            << "docs/protocol.md, line " << row.line << ": the content lacks \"" << fields[i].holds
            << "\"";
    }
}

// The keys of a table's first column, in order, against the code's.
void expect_keys(const char* header, const std::vector<std::string>& code_keys, const char* whose) {
    const std::vector<Row> rows = markdown_table(doc_lines("design.md"), header);
    ASSERT_FALSE(rows.empty()) << "docs/design.md: no table \"" << header << "\"";
    std::vector<std::string> keys;
    std::vector<int> line_of;
    for (const Row& row : rows)
        for (const std::string& key : backticked(row.cells.at(0))) {
            keys.push_back(key);
            line_of.push_back(row.line);
        }
    for (std::size_t i = 0; i < keys.size() || i < code_keys.size(); ++i) {
        if (i < keys.size() && i < code_keys.size() && keys[i] == code_keys[i]) continue;
        if (i < keys.size())
            ADD_FAILURE() << "docs/design.md, line " << line_of[i] << ": key " << i + 1 << " is `"
                          << keys[i] << "`, " << whose << " "
                          << (i < code_keys.size() ? "`" + code_keys[i] + "`" : "has no more");
        else
            ADD_FAILURE() << "docs/design.md, table \"" << header << "\": lacks `" << code_keys[i]
                          << "` (" << whose << ")";
        return;
    }
}

TEST(Doc_Tables, HeaderFieldsAreTheFormatsInItsOrder) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < trace_format::HEADER_FIELD_COUNT; ++i)
        keys.push_back(trace_format::HEADER_FIELDS[i].key);
    expect_keys("| header field | meaning |", keys, "the format's header table has");
}

// The keys of a line the format's writer wrote, in order.
std::vector<std::string> line_keys(const std::string& line) {
    std::vector<std::string> keys;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t equals = line.find('=', at);
        if (equals == std::string::npos) break;
        keys.push_back(line.substr(at, equals - at));
        std::size_t end = equals + 1;
        if (end < line.size() && line[end] == '"') end = line.find('"', end + 1) + 1;
        end = line.find(' ', end);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return keys;
}

TEST(Doc_Tables, CallFieldsAreThoseTheFormatWritesInItsOrder) {
    static std::uint8_t data[MESSAGE_DATA_SIZE] = {0x57};
    static char line[trace_format::MAX_LINE + 1];
    trace_format::Call init;
    init.sequence = 1;
    init.pid = 4711;
    init.address_given = true;
    trace_format::Call read = init;
    read.function = trace_format::Function::etc_Read;
    read.message_id_given = true;
    read.message_id = 2772;
    read.data_given = true;
    // An etc_Init line's keys, then those that a record's line adds.
    std::vector<std::string> keys;
    for (const trace_format::Call& call : {init, read}) {
        const std::size_t n = trace_format::write_call(
            line, sizeof line, "2026-12-22T09:45:51.123456Z", 0.5, call, data);
        ASSERT_GT(n, 0u);
        for (const std::string& key : line_keys(std::string(line, n - 1))) {
            bool there = false;
            for (const std::string& k : keys)
                there = there || k == key;
            if (!there) keys.push_back(key);
        }
    }
    expect_keys("| field | meaning |", keys, "the format writes");
}

// The pauses of the Windows pace table, one row per run of equal pauses:
// the one after connecting, then the steps'.
TEST(Doc_Tables, PausesAreThoseOfStartUpH) {
    struct Pause {
        int ms;
        int times;
        std::string after;
    };
    std::vector<Pause> pauses = {{start_up::CONNECTED_PAUSE_MS, 1, "after connecting"}};
    const int steps = static_cast<int>(std::size(start_up::STEPS));
    for (int first = 0; first < steps;) {
        int last = first;
        while (last + 1 < steps &&
               start_up::STEPS[last + 1].pause_ms == start_up::STEPS[first].pause_ms)
            ++last;
        pauses.push_back({start_up::STEPS[first].pause_ms, last - first + 1,
                          first == last ? "step " + std::to_string(first + 1)
                                        : "steps " + std::to_string(first + 1) + "\u2013" +
                                              std::to_string(last + 1)});
        first = last + 1;
    }
    const std::vector<Row> rows = markdown_table(
        doc_lines("design.md"),
        "| pause | times | ticks of 15.625 ms | without the 1 ms period | with it |");
    for (std::size_t i = 0; i < rows.size() || i < pauses.size(); ++i) {
        if (i >= rows.size()) {
            ADD_FAILURE() << "docs/design.md, the pace table: no row for Sleep(" << pauses[i].ms
                          << "), " << pauses[i].after;
            continue;
        }
        const Row& row = rows[i];
        if (i >= pauses.size()) {
            ADD_FAILURE() << "docs/design.md, line " << row.line
                          << ": a pause that start_up.h has not";
            continue;
        }
        const std::string pause =
            "`Sleep(" + std::to_string(pauses[i].ms) + ")`, " + pauses[i].after;
        EXPECT_EQ(row.cells.at(0), pause) << "docs/design.md, line " << row.line;
        EXPECT_EQ(row.cells.at(1), std::to_string(pauses[i].times))
            << "docs/design.md, line " << row.line << ": how often " << pause << " comes";
    }
}

// The entries a library's sources read: each "WUKETC_..." string of its
// folder, the name alone between the quotes.
std::vector<std::string> entries_read(const char* folder) {
    std::vector<std::string> names;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(WUK_SOURCE_DIR) + "/" + folder)) {
        std::ifstream in(file.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::size_t at = source.find("\"WUKETC_"); at != std::string::npos;
             at = source.find("\"WUKETC_", at + 1)) {
            std::size_t end = at + 1;
            while (end < source.size() &&
                   (std::isupper(static_cast<unsigned char>(source[end])) || source[end] == '_'))
                ++end;
            if (end < source.size() && source[end] == '"') {
                const std::string name = source.substr(at + 1, end - at - 1);
                bool there = false;
                for (const std::string& n : names)
                    there = there || n == name;
                if (!there) names.push_back(name);
            }
        }
    }
    return names;
}

TEST(Doc_Tables, EntriesAreThoseTheLibrariesRead) {
    struct Library {
        const char* name;    // as the table names it
        const char* folder;  // its sources
    };
    const Library libraries[] = {
        {"stand-in", "wuketc_gen"}, {"tracing", "trace"}, {"replaying", "replay"}};
    const std::vector<Row> rows =
        markdown_table(doc_lines("design.md"), "| entry | library | meaning |");
    ASSERT_FALSE(rows.empty()) << "docs/design.md: no table of entries";
    for (const Library& library : libraries) {
        const std::vector<std::string> read = entries_read(library.folder);
        for (const Row& row : rows) {
            const std::vector<std::string> names = backticked(row.cells.at(0));
            if (names.size() != 1) {
                ADD_FAILURE() << "docs/design.md, line " << row.line
                              << ": not one entry in backticks";
                continue;
            }
            if (row.cells.at(1) != library.name) continue;
            bool there = false;
            for (const std::string& name : read)
                there = there || name == names[0];
            if (!there)
                ADD_FAILURE() << "docs/design.md, line " << row.line << ": the " << library.name
                              << " library (" << library.folder << "/) reads no " << names[0];
        }
        for (const std::string& name : read) {
            bool there = false;
            for (const Row& row : rows)
                there = there ||
                        (row.cells.at(1) == library.name && row.cells.at(0) == "`" + name + "`");
            if (!there)
                ADD_FAILURE() << "docs/design.md, the table of entries: no row for " << name
                              << " of the " << library.name << " library (" << library.folder
                              << "/)";
        }
    }
}

}  // namespace
