/*
 * Turns the command line into an Options value by way of one table. parse_options looks up each
 * argument in the table, handles the flags itself and hands the argument after any other option to
 * that row's parser, which fills Options or sets the error text. The first error ends the parse,
 * with earlier options already stored. The help text is printed from the same table.
 */
#include "options.h"

#include <charconv>

#include "catalogue.h"
#include "unit.h"
#include "unsolicited.h"

namespace {

// These bounds match the 8, 16 and 32-bit types the numbers are cast to, so a number that
// parse_number lets through loses nothing in the cast.
constexpr std::uint32_t MAX_ID = 0xFFFF;
constexpr std::uint32_t MAX_PORT = 0xFFFF;
constexpr std::uint32_t MAX_RESULT = 0xFF;
constexpr std::uint32_t MAX_COUNT = 0xFFFFFFFF;
constexpr char EVERY_REQUEST[] = "*";

// Whole decimal numbers only: no sign, no spaces, nothing after.
bool parse_number(const std::string& text, std::uint32_t max, std::uint32_t* value) {
    if (text.empty()) return false;
    // Parsed in 64 bits, so 4294967296 is read in full and then fails against max; a number too
    // large even for 64 bits gives an error status.
    std::uint64_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, parsed);
    // Trailing text shows as a stop before the end: for 12x, stop points at the x. The caller's
    // value is written only after this test, so a refused number leaves it alone.
    if (status != std::errc() || stop != end || parsed > max) return false;
    *value = static_cast<std::uint32_t>(parsed);
    return true;
}

// Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part.
// parse_number refuses those, so a stray comma is reported and not skipped.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type at = text.find(separator, start);
        // With no separator left, at is npos and the count reaches past the end, which substr cuts
        // to the rest of the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A request ID that `accepts` allows; otherwise `error` names the problem.
bool parse_id(const std::string& option, const std::string& text, bool (*accepts)(std::uint16_t),
              const char* what, std::uint16_t* id, std::string* error) {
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

bool parse_ports(const std::string& text, Options* options, std::string* error) {
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != sim::PORT_COUNT) {
        *error = "--ports: four ports are needed, separated by commas";
        return false;
    }
    for (int i = 0; i < sim::PORT_COUNT; ++i) {
        std::uint32_t port = 0;
        if (!parse_number(parts[i], MAX_PORT, &port)) {
            *error = "--ports: '" + parts[i] + "' is no port (0..65535)";
            return false;
        }
        options->ports[i] = static_cast<std::uint16_t>(port);
    }
    return true;
}

bool parse_result(const std::string& text, Options* options, std::string* error) {
    const std::string::size_type at = text.find('=');
    if (at == std::string::npos) {
        *error = "--result: expected ID=N";
        return false;
    }
    std::uint16_t id = 0;
    if (!parse_id("--result", text.substr(0, at), Unit::reports_result, "an answer with a result",
                  &id, error))
        return false;
    std::uint32_t result = 0;
    // Zero needs its own test: it is within the range but means no failure.
    if (!parse_number(text.substr(at + 1), MAX_RESULT, &result) || result == 0) {
        *error = "--result: '" + text.substr(at + 1) + "' is no failure result (1..255)";
        return false;
    }
    options->results[id] = static_cast<std::uint8_t>(result);
    return true;
}

bool parse_unsolicited(const std::string& text, Options* options, std::string* error) {
    // IDs are appended one by one, so order and duplicates survive, also across repeated options.
    for (const std::string& part : split(text, ',')) {
        std::uint16_t id = 0;
        if (!parse_id("--unsolicited", part, is_unsolicited, "an unsolicited record (2483, 1408, 1423)",
                      &id, error))
            return false;
        options->unsolicited.push_back(id);
    }
    return true;
}

bool parse_bad_frame(const std::string& text, Options* options, std::string* error) {
    const std::string::size_type at = text.find(':');
    if (at == std::string::npos) {
        *error = "--bad-frame: expected ID:KIND";
        return false;
    }
    Bad_Kind kind = Bad_Kind::long_frame;
    if (!parse_bad_kind(text.substr(at + 1), &kind)) {
        *error = "--bad-frame: '" + text.substr(at + 1) + "' is no kind (long, short, stall, noise)";
        return false;
    }
    const std::string id_text = text.substr(0, at);
    // Tested before the ID is parsed, as the star is no number. It has fields of its own, so IDs
    // given singly keep their entries.
    if (id_text == EVERY_REQUEST) {
        options->bad_frame_for_all = true;
        options->bad_frame_all_kind = kind;
        return true;
    }
    std::uint16_t id = 0;
    if (!parse_id("--bad-frame", id_text, Unit::answers, "a request the unit answers", &id, error))
        return false;
    options->bad_frames[id] = kind;
    return true;
}

bool parse_silent(const std::string& text, Options* options, std::string* error) {
    std::uint16_t id = 0;
    if (!parse_id("--silent", text, Unit::answers, "a request the unit answers", &id, error))
        return false;
    options->silent.insert(id);
    return true;
}

bool parse_drop_after(const std::string& text, Options* options, std::string* error) {
    // Zero parses as a number but is refused here, since a count of 0 means never to drop.
    if (parse_number(text, MAX_COUNT, &options->drop_after) && options->drop_after > 0) return true;
    *error = "--drop-after: '" + text + "' is no request count (1 or more)";
    return false;
}

bool parse_seed(const std::string& text, Options* options, std::string* error) {
    if (parse_number(text, MAX_COUNT, &options->seed)) return true;
    *error = "--seed: '" + text + "' is no seed (0..4294967295)";
    return false;
}

using Parser = bool (*)(const std::string& value, Options* options, std::string* error);

// Every option; those without a parser are flags that take no value.
struct Option_Row {
    const char* name;
    // Empty for flags, not null: print_help reads its first character.
    const char* value;
    const char* text;
    // Where this is null, parse_options must handle the option by name before it reaches the call.
    Parser parse;
};

const Option_Row option_rows[] = {
    {"--ports", "A,B,C,D",
     "request, record, third and fourth port (0: any free port; default 4993,4994,4997,4998)",
     parse_ports},
    {"--result", "ID=N", "answer ID with the failure result N (1..255); repeatable", parse_result},
    {"--silent", "ID", "never answer ID; repeatable", parse_silent},
    {"--unsolicited", "ID[,ID...]",
     "after each answer also send these records (2483, 1408, 1423); repeatable",
     parse_unsolicited},
    {"--drop-after", "N", "close a client's connections after its Nth request", parse_drop_after},
    {"--bad-frame", "ID:KIND",
     "answer ID (* for every request) with a malformed frame; KIND: long, short, stall, noise; "
     "repeatable",
     parse_bad_frame},
    {"--seed", "N", "seed of the noise bytes (default 1)", parse_seed},
    {"--exit-on-disconnect", "", "exit 0 once the client's request connection ends", nullptr},
    {"--help", "", "print this list and exit", nullptr},
};

// Names must match in full, so "--seed=5" is not found; a value is an argument of its own.
const Option_Row* find_option(const std::string& name) {
    for (const Option_Row& row : option_rows)
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace

Parse_Outcome parse_options(int argc, const char* const* argv, Options* options,
                            std::string* error) {
    // Starts at 0, so argv must hold the options alone, without the program name.
    for (int i = 0; i < argc; ++i) {
        const std::string name = argv[i];
        const Option_Row* row = find_option(name);
        if (!row) {
            *error = "unknown option '" + name + "'";
            return Parse_Outcome::usage_error;
        }
        if (name == "--help") return Parse_Outcome::help;
        if (name == "--exit-on-disconnect") {
            options->exit_on_disconnect = true;
            continue;
        }
        if (i + 1 >= argc) {
            *error = name + " needs a value: " + name + " " + row->value;
            return Parse_Outcome::usage_error;
        }
        // The next argument is taken as the value whatever it looks like: "--seed --help" reports
        // a bad seed and prints no help.
        if (!row->parse(argv[++i], options, error)) return Parse_Outcome::usage_error;
    }
    return Parse_Outcome::run;
}

void print_help(std::FILE* out) {
    std::fputs("usage: wuk-sim [option...]\n", out);
    for (const Option_Row& row : option_rows) {
        // Joined first so that both pad as one column; a synopsis over 26 characters is not cut
        // but pushes its text to the right.
        const std::string synopsis = std::string(row.name) + (*row.value ? " " : "") + row.value;
        std::fprintf(out, "  %-26s %s\n", synopsis.c_str(), row.text);
    }
}
