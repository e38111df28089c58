/*
 * Reads the runs of the named logs and prints one table row for each run that could be read, as
 * CSV, text or JSON. table gathers the log names, read_log turns each run into a Row through
 * row_of, and then the rows of all logs are sorted by start and each is compared with the one
 * before it. cells makes the texts shared by the CSV and text forms, while print_json works from
 * the Row itself. Paths that gave trouble are collected in a list that decides the return value.
 */
#include "table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "json.h"
#include "log_file.h"
#include "results.h"
#include "run.h"

namespace wuk_log {
namespace {

namespace key = trace_format::header_key;

// The names are in the order in which cells returns its texts; print_text splits this string for
// its column titles and sizes its widths by their number. A new column needs a change in both
// places, and in print_json.
constexpr char CSV_HEADER[] =
    "start,log,run,os,dll_version,dll_sha256,dll_size,unit_serial,unit_software,clock_offset_s,"
    "steps_ok,failed_steps,run_time_s,dll_changed";
constexpr std::size_t SHA_SHOWN = 12;  // of the SHA-256's digits, in the text form

constexpr char NOT_RUN[] = "not run";

struct Failed_Steps {
    int step;  // from 1; 0 for etc_Init
    unsigned id;  // 0 for a step not run: its request was never made
    std::string why;
};

// clock_offset_s counts only when clock_known is set. dll_changed depends on the row before, so
// table sets it after sorting.
struct Row {
    std::string start, log;
    unsigned long run = 0;
    std::string os, dll_version, dll_sha256, dll_size, unit_serial, unit_software;
    bool clock_known = false;
    double clock_offset_s = 0;
    std::size_t steps_ok = 0;
    std::vector<Failed_Steps> failed;
    double run_time_s = 0;
    bool dll_changed = false;
};

std::string header_value(const Run& run, const char* k) {
    const std::string* v = run.value(k);
    return v != nullptr ? *v : "";
}

// Failures are added in step order: etc_Init first as step 0, then the failed steps of the run,
// then the listed steps it never reached. With 9 steps listed and 7 in the run, entries for steps
// 8 and 9 say "not run". failed_text relies on this order to find neighbours.
Row row_of(const Run& run) {
    Row row;
    row.start = header_value(run, key::START);
    row.log = run.file;
    row.run = run.number;
    row.os = header_value(run, key::OS);
    row.dll_version = header_value(run, key::REAL_VERSION);
    row.dll_sha256 = header_value(run, key::REAL_SHA256);
    row.dll_size = header_value(run, key::REAL_SIZE);
    if (run.unit_named) {
        row.unit_serial = run.serial;
        row.unit_software = run.software;
    }
    row.clock_known = run.clock_known;
    row.clock_offset_s = run.clock.seconds;
    row.run_time_s = run.run_time_s;
    if (run.init != nullptr && run.init->call.result != 0)
        row.failed.push_back({0, 0, "etc_Init " + std::to_string(run.init->call.result) + " " +
                                        result::text(run.init->call.result)});
    for (const Step& step : run.steps) {
        if (step.failure == step_rule::Failure::none)
            ++row.steps_ok;
        else
            row.failed.push_back({step.number, step.judged.request_id, failure_text(step)});
    }
    // A run that stopped part-way sent no request for the rest of the list:
    // failed, as the program's verdict counts a step not sent.
    for (std::size_t n = run.steps.size() + 1; n <= listed_steps(); ++n)
        row.failed.push_back({static_cast<int>(n), 0, NOT_RUN});
    return row;
}

std::string clock_text(const Row& row) {
    if (!row.clock_known) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%+.3f", row.clock_offset_s);
    return text;
}

std::string steps_ok_text(const Row& row) { return std::to_string(row.steps_ok) + "/" + std::to_string(listed_steps()); }

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// Consecutive steps that failed for one reason, folded:
// "2455..2450 (7 steps) write 4 connection lost", "steps 8..9 (2 steps) not run".
std::string failed_text(const Row& row) {
    // Starting at i, j runs on while the reason is the same and the step numbers follow without a
    // gap; etc_Init, step 0, is not joined. An entry without a request id is named by its step
    // number. The others show the ids of the first and last step, not a span of numbers: steps 3,
    // 4 and 5 with ids 10, 30 and 20 give "10..20 (3 steps)" and the reason.
    std::string text;
    for (std::size_t i = 0; i < row.failed.size();) {
        std::size_t j = i + 1;
        while (j < row.failed.size() && row.failed[j].why == row.failed[i].why &&
               row.failed[j].step == row.failed[j - 1].step + 1 && row.failed[i].step != 0)
            ++j;
        if (!text.empty()) text += "; ";
        if (row.failed[i].step == 0)
            text += row.failed[i].why;
        else if (row.failed[i].id == 0)
            text += j - i == 1 ? "step " + std::to_string(row.failed[i].step) + " " + row.failed[i].why
                               : "steps " + std::to_string(row.failed[i].step) + ".." +
                                     std::to_string(row.failed[j - 1].step) + " (" + std::to_string(j - i) +
                                     " steps) " + row.failed[i].why;
        else if (j - i == 1)
            text += std::to_string(row.failed[i].id) + " " + row.failed[i].why;
        else
            text += std::to_string(row.failed[i].id) + ".." + std::to_string(row.failed[j - 1].id) + " (" +
                    std::to_string(j - i) + " steps) " + row.failed[i].why;
        i = j;
    }
    return text;
}

// The order must match CSV_HEADER. Only the text form cuts the hash; substr also accepts a shorter
// or empty one.
std::vector<std::string> cells(const Row& row, bool cut_sha) {
    return {row.start,
            row.log,
            std::to_string(row.run),
            row.os,
            row.dll_version,
            cut_sha ? row.dll_sha256.substr(0, SHA_SHOWN) : row.dll_sha256,
            row.dll_size,
            row.unit_serial,
            row.unit_software,
            clock_text(row),
            steps_ok_text(row),
            failed_text(row),
            seconds(row.run_time_s),
            row.dll_changed ? "*" : ""};
}

// A cell is quoted only when it holds a comma, a quote or a line break, with the quotes inside
// doubled: a,"b" becomes "a,""b""".
std::string csv_cell(const std::string& cell) {
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string out = "\"";
    for (const char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void print_text(const std::vector<Row>& rows, std::FILE* out) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> names;
    for (const char* at = CSV_HEADER; *at != '\0';) {
        const char* end = at + std::strcspn(at, ",");
        names.emplace_back(at, end);
        at = *end == ',' ? end + 1 : end;
    }
    lines.push_back(names);
    for (const Row& row : rows) lines.push_back(cells(row, true));
    std::vector<std::size_t> width(names.size(), 0);
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i) width[i] = std::max(width[i], line[i].size());
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i)
            text += line[i] + (i + 1 < line.size() ? std::string(width[i] - line[i].size() + 2, ' ') : "");
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::fprintf(out, "%s\n", text.c_str());
    }
}

void print_json(const std::vector<Row>& rows, const std::vector<std::string>& errors, std::FILE* out) {
    std::vector<std::string> items;
    for (const Row& row : rows) {
        std::vector<std::string> failed;
        // 0 marks what does not exist, so step 0 (etc_Init) and id 0 (no request) become null.
        for (const Failed_Steps& f : row.failed)
            failed.push_back(json::object({{"step", f.step ? std::to_string(f.step) : "null"},
                                           {"id", f.id ? std::to_string(f.id) : "null"},
                                           {"why", json::quote(f.why)}}));
        auto text = [](const std::string& s) { return s.empty() ? std::string("null") : json::quote(s); };
        items.push_back(json::object({{"start", text(row.start)},
                                      {"log", json::quote(row.log)},
                                      {"run", std::to_string(row.run)},
                                      {"os", text(row.os)},
                                      {"dll_version", text(row.dll_version)},
                                      {"dll_sha256", text(row.dll_sha256)},
                                      {"dll_size", row.dll_size.empty() ? "null" : row.dll_size},
                                      {"unit_serial", text(row.unit_serial)},
                                      {"unit_software", text(row.unit_software)},
                                      {"clock_offset_s", json::number(row.clock_offset_s, row.clock_known)},
                                      {"steps_ok", json::quote(steps_ok_text(row))},
                                      {"failed_steps", json::array(failed)},
                                      {"run_time_s", json::number(row.run_time_s)},
                                      {"dll_changed", row.dll_changed ? "true" : "false"}}));
    }
    std::vector<std::string> errs;
    for (const std::string& e : errors) errs.push_back(json::quote(e));
    std::fprintf(out, "%s\n",
                 json::object({{"schema", json::quote("wuk-log table 1")},
                               {"runs", json::array(items)},
                               {"errors", json::array(errs)}})
                     .c_str());
}

// Matches ".LOG" as well. It is applied only to files found in a directory; a file named directly
// is read whatever its extension.
bool is_log(const std::filesystem::path& path) {
    std::string extension = log_file::utf8_of(path.extension());
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".log";
}

// Every run of the log, each read as the replay reads it, in one pass.
bool read_log(const std::string& path, std::vector<Row>* rows) {
    Log log(path);
    // Ends up false if the log cannot be opened or any of its runs is bad; the runs that could be
    // read stay in `rows`.
    bool all = log.opened();
    for (;;) {
        // A fresh Run for each turn, since next appends to the one it is given.
        Run run;
        switch (log.next(&run)) {
        case Log::Next::run: rows->push_back(row_of(run)); break;
        case Log::Next::bad_run: all = false; break;
        case Log::Next::end: return all;
        }
    }
}

}  // namespace

int table(const std::vector<std::string>& paths, Table_Form form) {
    std::vector<std::string> logs;
    std::vector<std::string> errors;
    for (const std::string& named : paths) {
        const std::filesystem::path path = log_file::path_of(named);
        std::error_code error;
        // A path that does not exist is no directory either, so it goes on as a log and fails when
        // read_log opens it.
        if (!std::filesystem::is_directory(path, error)) {
            logs.push_back(named);
            continue;
        }
        std::vector<std::string> found;
        for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error) && is_log(it->path())) found.push_back(log_file::utf8_of(it->path()));
        // An error ends the walk; the files found until then are still read.
        if (error) {
            std::fprintf(stderr, "%s: %s: %s\n", PREFIX, named.c_str(), error.message().c_str());
            errors.push_back(named);
        }
        // Directory order is not specified; sorting makes the result repeatable.
        std::sort(found.begin(), found.end());
        logs.insert(logs.end(), found.begin(), found.end());
    }
    std::vector<Row> rows;
    for (const std::string& log : logs)
        if (!read_log(log, &rows)) errors.push_back(log);
    // The start is compared as text, and rows without one come first. Rows with equal starts keep
    // the order of the logs and of the runs within them.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.start < b.start; });
    // Needs the sorted order. Hashes A, A, B, A mark the third and fourth rows; the first row is
    // never marked. A row without a hash counts as a change next to one that has a hash.
    for (std::size_t i = 1; i < rows.size(); ++i) rows[i].dll_changed = rows[i].dll_sha256 != rows[i - 1].dll_sha256;
    switch (form) {
    case Table_Form::csv:
        std::printf("%s\n", CSV_HEADER);
        for (const Row& row : rows) {
            const std::vector<std::string> all = cells(row, false);
            std::string line;
            for (std::size_t i = 0; i < all.size(); ++i) line += (i ? "," : "") + csv_cell(all[i]);
            std::printf("%s\n", line.c_str());
        }
        break;
    case Table_Form::text:
        print_text(rows, stdout);
        std::printf("%zu run%s from %zu file%s\n", rows.size(), rows.size() == 1 ? "" : "s", logs.size(),
                    logs.size() == 1 ? "" : "s");
        break;
    case Table_Form::json: print_json(rows, errors, stdout); break;
    }
    return errors.empty() ? 0 : 2;
}

}  // namespace wuk_log
