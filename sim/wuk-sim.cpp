// wuk-sim: plays the WuK unit for the stand-in controller library on four
// loopback ports, answering each request frame on the record connection
// and injecting the faults its options ask for. This file: the options,
// one table that the parser and the help text both read.
#include <getopt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue.h"
#include "decimal.h"
#include "faults.h"
#include "log.h"
#include "serve.h"

namespace {

constexpr std::uint32_t MAX_ID = 0xFFFF;
constexpr std::uint32_t MAX_PORT = 0xFFFF;
constexpr std::uint32_t MAX_RESULT = 0xFF;
constexpr std::uint32_t MAX_COUNT = 0xFFFFFFFF;
constexpr char EVERY_REQUEST[] = "*";

// Whole decimal numbers only: no sign, no spaces, nothing after.
bool parse_number(const std::string& text, std::uint32_t max, std::uint32_t* value) {
    std::uint64_t parsed = 0;
    if (!decimal::read_all(text.data(), text.data() + text.size(), max, &parsed)) return false;
    *value = static_cast<std::uint32_t>(parsed);
    return true;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool reports_result(std::uint16_t id) {
    return catalogue::is_request(id) && catalogue::find(id)->result_offset != catalogue::NO_RESULT;
}

// "1408, 1423, 2483": the records the unit can send unasked.
std::string unsolicited_ids() {
    std::string ids;
    for (const catalogue::Message_Info* m = catalogue::begin(); m != catalogue::end(); ++m)
        if (m->unsolicited) ids += (ids.empty() ? "" : ", ") + std::to_string(m->id);
    return ids;
}

std::string default_ports() {
    std::string text;
    for (const std::uint16_t port : ports::UNIT_DEFAULTS)
        text += (text.empty() ? "" : ",") + std::to_string(port);
    return text;
}

// A message ID that `accepts` allows; otherwise `error` names the problem.
bool parse_id(const std::string& option, const std::string& text, bool (*accepts)(std::uint16_t),
              const std::string& what, std::uint16_t* id, std::string* error) {
    std::uint32_t value = 0;
    if (!parse_number(text, MAX_ID, &value)) {
        *error = option + ": '" + text + "' is no message ID";
        return false;
    }
    if (!accepts(static_cast<std::uint16_t>(value))) {
        *error = option + ": " + text + " (" + catalogue::name(static_cast<std::uint16_t>(value)) +
                 ") is not " + what;
        return false;
    }
    *id = static_cast<std::uint16_t>(value);
    return true;
}

bool parse_ports(const std::string& text, Serve_Options* options, std::string* error) {
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != ports::COUNT) {
        *error = "--ports: four ports are needed, separated by commas";
        return false;
    }
    for (int i = 0; i < ports::COUNT; ++i) {
        std::uint32_t port = 0;
        if (!parse_number(parts[i], MAX_PORT, &port)) {
            *error = "--ports: '" + parts[i] + "' is no port (0..65535)";
            return false;
        }
        options->ports[i] = static_cast<std::uint16_t>(port);
    }
    return true;
}

bool parse_result(const std::string& text, Serve_Options* options, std::string* error) {
    const std::string::size_type at = text.find('=');
    if (at == std::string::npos) {
        *error = "--result: expected ID=N";
        return false;
    }
    std::uint16_t id = 0;
    if (!parse_id("--result", text.substr(0, at), reports_result, "an answer with a result", &id,
                  error))
        return false;
    std::uint32_t result = 0;
    if (!parse_number(text.substr(at + 1), MAX_RESULT, &result) || result == 0) {
        *error = "--result: '" + text.substr(at + 1) + "' is no failure result (1..255)";
        return false;
    }
    options->faults.results[id] = static_cast<std::uint8_t>(result);
    return true;
}

bool parse_unsolicited(const std::string& text, Serve_Options* options, std::string* error) {
    for (const std::string& part : split(text, ',')) {
        std::uint16_t id = 0;
        if (!parse_id("--unsolicited", part, catalogue::is_unsolicited,
                      "an unsolicited record (" + unsolicited_ids() + ")", &id, error))
            return false;
        options->faults.unsolicited.push_back(id);
    }
    return true;
}

bool parse_bad_frame(const std::string& text, Serve_Options* options, std::string* error) {
    const std::string::size_type at = text.find(':');
    if (at == std::string::npos) {
        *error = "--bad-frame: expected ID:KIND";
        return false;
    }
    const Bad_Frame_Kind* kind = find_bad_frame_kind(text.substr(at + 1));
    if (!kind) {
        *error = "--bad-frame: '" + text.substr(at + 1) + "' is no kind (" +
                 bad_frame_kind_names() + ")";
        return false;
    }
    const std::string id_text = text.substr(0, at);
    if (id_text == EVERY_REQUEST) {
        options->faults.bad_frame_for_all = kind;
        return true;
    }
    std::uint16_t id = 0;
    if (!parse_id("--bad-frame", id_text, catalogue::is_request, "a request the unit answers", &id,
                  error))
        return false;
    options->faults.bad_frames[id] = kind;
    return true;
}

bool parse_silent(const std::string& text, Serve_Options* options, std::string* error) {
    std::uint16_t id = 0;
    if (!parse_id("--silent", text, catalogue::is_request, "a request the unit answers", &id,
                  error))
        return false;
    options->faults.silent.insert(id);
    return true;
}

bool parse_drop_after(const std::string& text, Serve_Options* options, std::string* error) {
    std::uint32_t& count = options->faults.drop_after;
    if (parse_number(text, MAX_COUNT, &count) && count > 0) return true;
    *error = "--drop-after: '" + text + "' is no request count (1 or more)";
    return false;
}

bool parse_seed(const std::string& text, Serve_Options* options, std::string* error) {
    if (parse_number(text, MAX_COUNT, &options->faults.seed)) return true;
    *error = "--seed: '" + text + "' is no seed (0..4294967295)";
    return false;
}

bool set_exit_on_disconnect(const std::string&, Serve_Options* options, std::string*) {
    options->exit_on_disconnect = true;
    return true;
}

using Parser = bool (*)(const std::string& value, Serve_Options* options, std::string* error);

// Every option. One with an empty `value` takes none; help has no parser.
struct Option_Row {
    const char* name;  // without the leading "--"
    const char* value;
    std::string text;
    Parser parse;
};

const std::vector<Option_Row>& option_rows() {
    static const std::vector<Option_Row> rows = {
        {"ports", "A,B,C,D",
         "request, record, third and fourth port (0: any free port; default " + default_ports() +
             ")",
         parse_ports},
        {"result", "ID=N", "answer ID with the failure result N (1..255); repeatable",
         parse_result},
        {"silent", "ID", "never answer ID; repeatable", parse_silent},
        {"unsolicited", "ID[,ID...]",
         "after each answer also send these records (" + unsolicited_ids() + "); repeatable",
         parse_unsolicited},
        {"drop-after", "N", "close a client's connections after its Nth request",
         parse_drop_after},
        {"bad-frame", "ID:KIND",
         "answer ID (* for every request) with a malformed or badly timed frame; KIND: " +
             bad_frame_kind_names() + "; repeatable",
         parse_bad_frame},
        {"seed", "N", "seed of the noise bytes (default " + std::to_string(sim::DEFAULT_SEED) + ")",
         parse_seed},
        {"exit-on-disconnect", "", "exit 0 once the client's request connection ends",
         set_exit_on_disconnect},
        {"help", "", "print this list and exit (also -h)", nullptr},
    };
    return rows;
}

// getopt_long reports a long option by its row's index past this.
constexpr int FIRST_ROW_CODE = 0x100;
constexpr char SHORT_HELP = 'h';

void print_help(std::FILE* out) {
    std::fputs("usage: wuk-sim [option...]\n", out);
    for (const Option_Row& row : option_rows()) {
        const std::string synopsis =
            std::string("--") + row.name + (*row.value ? " " : "") + row.value;
        std::fprintf(out, "  %-26s %s\n", synopsis.c_str(), row.text.c_str());
    }
}

enum class Parse_Outcome { run, help, usage_error };

Parse_Outcome parse_options(int argc, char** argv, Serve_Options* options, std::string* error) {
    const std::vector<Option_Row>& rows = option_rows();
    std::vector<option> long_options;
    for (std::size_t i = 0; i < rows.size(); ++i)
        long_options.push_back({rows[i].name, *rows[i].value ? required_argument : no_argument,
                                nullptr, FIRST_ROW_CODE + static_cast<int>(i)});
    long_options.push_back({nullptr, 0, nullptr, 0});

    // "+": stop at the first word that is no option; ":": report a missing
    // value instead of printing getopt's own message.
    const char short_options[] = {'+', ':', SHORT_HELP, '\0'};
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, short_options, long_options.data(), nullptr);
        if (code == -1) break;
        if (code == SHORT_HELP) return Parse_Outcome::help;
        if (code == ':') {
            const Option_Row& row = rows[static_cast<std::size_t>(optopt - FIRST_ROW_CODE)];
            const std::string name = std::string("--") + row.name;
            *error = name + " needs a value: " + name + " " + row.value;
            return Parse_Outcome::usage_error;
        }
        if (code < FIRST_ROW_CODE) {
            // An unknown letter is named alone: it may sit in a word of several
            // ("-xy"), which getopt has not yet passed. A long option is
            // named by its word.
            const bool letter = optopt > 0 && optopt < FIRST_ROW_CODE;
            const std::string word =
                letter ? std::string("-") + static_cast<char>(optopt) : std::string(argv[optind - 1]);
            *error = "unknown option '" + word + "'";
            return Parse_Outcome::usage_error;
        }
        const Option_Row& row = rows[static_cast<std::size_t>(code - FIRST_ROW_CODE)];
        if (!row.parse) return Parse_Outcome::help;
        if (!row.parse(optarg ? optarg : "", options, error)) return Parse_Outcome::usage_error;
    }
    if (optind < argc) {
        *error = "unknown option '" + std::string(argv[optind]) + "'";
        return Parse_Outcome::usage_error;
    }
    return Parse_Outcome::run;
}

}  // namespace

int main(int argc, char** argv) {
    start_log();
    Serve_Options options;
    std::string error;
    switch (parse_options(argc, argv, &options, &error)) {
        case Parse_Outcome::help:
            print_help(stdout);
            return sim::EXIT_OK;
        case Parse_Outcome::usage_error:
            std::fprintf(stderr, "wuk-sim: %s (see --help)\n", error.c_str());
            return sim::EXIT_ERROR;
        case Parse_Outcome::run:
            break;
    }
    return serve(options);
}
