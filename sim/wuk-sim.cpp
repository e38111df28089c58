// wuk-sim: plays the WuK unit for the stand-in controller library on four
// loopback ports, answering each request frame on the record connection
// and injecting the faults its options ask for. This file: the options,
// one table that the parser and the help text both read.
#include <getopt.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue.h"
#include "decimal.h"
#include "messages.h"
#include "sim.h"

namespace {

constexpr char EVERY_REQUEST[] = "*";
constexpr char SHORT_HELP = 'h';  // -h, as --help
// getopt_long reports a long option by its row's index past this.
constexpr int FIRST_ROW_CODE = 0x100;
constexpr char ANSWERED[] = "a request the unit answers";
// The descriptors that --ports-fd cannot take, by number.
constexpr const char* STANDARD_NAMES[] = {"standard input", "standard output", "standard error"};
constexpr int STANDARD_NAMES_COUNT = static_cast<int>(std::size(STANDARD_NAMES));


// What is wrong with an option or its value.
struct Usage_Error {
    std::string text;
};

// A whole decimal number from `min` to `max`: no sign, no blank, nothing after.
std::uint32_t number(const std::string& text, std::uint32_t max, const std::string& what,
                     std::uint32_t min = 0) {
    std::uint64_t value = 0;
    if (!decimal::read_all(text.data(), text.data() + text.size(), max, &value) || value < min)
        throw Usage_Error{"'" + text + "' is no " + what};
    return static_cast<std::uint32_t>(value);
}

// A message ID that `accepts` allows.
std::uint16_t message_id(const std::string& text, bool (*accepts)(std::uint16_t),
                         const std::string& what) {
    const auto id = static_cast<std::uint16_t>(number(text, 0xFFFF, "message ID"));
    if (!accepts(id)) throw Usage_Error{text + " (" + catalogue::name(id) + ") is not " + what};
    return id;
}

std::vector<std::string> comma_separated(const std::string& text) {
    std::vector<std::string> parts;
    for (std::string::size_type start = 0, at = 0; at != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, (at = text.find(',', start)) - start));
    return parts;
}

// The text before and after the first `separator`.
std::pair<std::string, std::string> split_at(const std::string& text, char separator,
                                             const char* form) {
    const std::string::size_type at = text.find(separator);
    if (at == std::string::npos) throw Usage_Error{std::string("expected ") + form};
    return {text.substr(0, at), text.substr(at + 1)};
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

// Every option. One with an empty `value` takes none; help has no parser.
struct Option_Row {
    const char* name;  // without the leading "--"
    const char* value;
    std::string text;
    void (*parse)(const std::string& value, Serve_Options* options);
    Where where = Where::everywhere;  // elsewhere it is no option, and help leaves it out
};

const std::vector<Option_Row>& option_rows() {
    using Value = const std::string&;
    static const std::vector<Option_Row> rows = {
        {"ports", "A,B,C,D",
         "request, record, third and fourth port (0: any free port; default " + default_ports() +
             ")",
         [](Value v, Serve_Options* o) {
             const std::vector<std::string> parts = comma_separated(v);
             if (parts.size() != ports::COUNT)
                 throw Usage_Error{"four ports are needed, separated by commas"};
             for (int i = 0; i < ports::COUNT; ++i)
                 o->ports[i] =
                     static_cast<std::uint16_t>(number(parts[i], 0xFFFF, "port (0..65535)"));
         }},
        {"result", "ID=N", "answer ID with the failure result N (1..255); repeatable, one result per ID",
         [](Value v, Serve_Options* o) {
             const auto parts = split_at(v, '=', "ID=N");
             const std::uint16_t id =
                 message_id(parts.first, reports_result, "an answer with a result");
             const auto result = static_cast<std::uint8_t>(
                 number(parts.second, 0xFF, "failure result (1..255)", 1));
             if (!o->faults.results.emplace(id, result).second)
                 throw Usage_Error{parts.first + " (" + catalogue::name(id) +
                                   ") has a result already"};
         }},
        {"silent", "ID", "never answer ID; repeatable",
         [](Value v, Serve_Options* o) {
             o->faults.silent.insert(message_id(v, catalogue::is_request, ANSWERED));
         }},
        {"unsolicited", "ID[,ID...]",
         "after each answer also send these records (" + unsolicited_ids() + "); repeatable",
         [](Value v, Serve_Options* o) {
             for (const std::string& part : comma_separated(v))
                 o->faults.unsolicited.push_back(
                     message_id(part, catalogue::is_unsolicited,
                                "an unsolicited record (" + unsolicited_ids() + ")"));
         }},
        {"drop-after", "N", "close a client's connections after its Nth request",
         [](Value v, Serve_Options* o) {
             o->faults.drop_after = number(v, 0xFFFFFFFF, "request count (1 or more)", 1);
         }},
        {"bad-frame", "ID:KIND",
         "answer ID (* for every request) with a malformed, badly timed or unknown frame; KIND: " +
             bad_frame_kind_names() + "; repeatable, one kind per ID",
         [](Value v, Serve_Options* o) {
             const auto parts = split_at(v, ':', "ID:KIND");
             const Bad_Frame_Kind* kind = find_bad_frame_kind(parts.second);
             if (!kind)
                 throw Usage_Error{"'" + parts.second + "' is no kind (" +
                                   bad_frame_kind_names() + ")"};
             if (parts.first == EVERY_REQUEST) {
                 if (o->faults.bad_frame_for_all)
                     throw Usage_Error{EVERY_REQUEST + std::string(" has a kind already")};
                 o->faults.bad_frame_for_all = kind;
                 return;
             }
             const std::uint16_t id = message_id(parts.first, catalogue::is_request, ANSWERED);
             if (!o->faults.bad_frames.emplace(id, kind).second)
                 throw Usage_Error{parts.first + " (" + catalogue::name(id) + ") has a kind already"};
         }},
        {sim::SERIAL_OPTION + 2, "SERIAL",
         "answer 2772 with this serial number, " + std::to_string(version_response::SERIAL_SIZE) +
             " printable characters (default " + sim::SERIAL_NUMBER + ")",
         [](Value v, Serve_Options* o) {
             bool printable = v.size() == version_response::SERIAL_SIZE;
             for (const char c : v) printable = printable && c > ' ' && c < 127;
             if (!printable)
                 throw Usage_Error{"'" + v + "' is no serial number of " +
                                   std::to_string(version_response::SERIAL_SIZE) +
                                   " printable characters"};
             o->serial = v;
         }},
        {sim::PORTS_FD_OPTION + 2, "N",
         "once listening, write the bound ports to descriptor N (3 or more, open) as \"A B C "
         "D\" and close it",
         [](Value v, Serve_Options* o) {
             const int fd = static_cast<int>(number(v, 0x7FFFFFFF, "descriptor"));
             // The log and its errors must not end up on a client's socket,
             // nor the ports on a listening one.
             if (fd < STANDARD_NAMES_COUNT)
                 throw Usage_Error{v + " is " + STANDARD_NAMES[fd] + ", no descriptor for the ports"};
             if (!descriptor_is_open(fd)) throw Usage_Error{"descriptor " + v + " is not open"};
             o->ports_fd = fd;
         },
         Where::posix},
        {sim::PORTS_FILE_OPTION + 2, "PATH",
         "once listening, write the bound ports to the file PATH as \"A B C D\" (in place of " +
             std::string(sim::PORTS_FD_OPTION) + ", which Windows lacks)",
         [](Value v, Serve_Options* o) {
             if (v.empty()) throw Usage_Error{"the file needs a name"};
             o->ports_file = v;
         },
         Where::windows},
        {sim::PID_FILE_OPTION + 2, "PATH",
         "first write this process's id to the file PATH (for taskkill /f /pid)",
         [](Value v, Serve_Options* o) {
             if (v.empty()) throw Usage_Error{"the file needs a name"};
             o->pid_file = v;
         },
         Where::windows},
        {"help", "", "print this list and exit (also -h)", nullptr},
    };
    static const std::vector<Option_Row> here = [] {
        std::vector<Option_Row> kept;
        for (const Option_Row& row : rows)
            if (row.where == Where::everywhere || row.where == HERE) kept.push_back(row);
        return kept;
    }();
    return here;
}

void print_help() {
    std::fputs("usage: wuk-sim [option...]\n", stdout);
    for (const Option_Row& row : option_rows()) {
        const std::string synopsis =
            std::string("--") + row.name + (*row.value ? " " : "") + row.value;
        std::printf("  %-26s %s\n", synopsis.c_str(), row.text.c_str());
    }
}

// Each option takes its value as the next word or after "="; false for
// help. Throws a Usage_Error.
bool parse_options(int argc, char** argv, Serve_Options* options) {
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
    for (int code;
         (code = getopt_long(argc, argv, short_options, long_options.data(), nullptr)) != -1;) {
        if (code == SHORT_HELP) return false;
        if (code == ':') {
            const Option_Row& row = rows[static_cast<std::size_t>(optopt - FIRST_ROW_CODE)];
            const std::string name = std::string("--") + row.name;
            throw Usage_Error{name + " needs a value: " + name + " " + row.value};
        }
        if (code < FIRST_ROW_CODE) {
            // An unknown letter is named alone: it may sit in a word of several
            // ("-xy"), which getopt has not yet passed. A long option is
            // named by its word.
            const bool letter = optopt > 0 && optopt < FIRST_ROW_CODE;
            throw Usage_Error{"unknown option '" +
                              (letter ? std::string("-") + static_cast<char>(optopt)
                                      : std::string(argv[optind - 1])) +
                              "'"};
        }
        const Option_Row& row = rows[static_cast<std::size_t>(code - FIRST_ROW_CODE)];
        if (!row.parse) return false;
        try {
            row.parse(optarg ? optarg : "", options);
        } catch (const Usage_Error& error) {
            throw Usage_Error{std::string("--") + row.name + ": " + error.text};
        }
    }
    if (optind < argc) throw Usage_Error{"unknown option '" + std::string(argv[optind]) + "'"};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Serve_Options options;
    try {
        if (!parse_options(argc, argv, &options)) {
            print_help();
            return sim::EXIT_OK;
        }
    } catch (const Usage_Error& error) {
        std::fprintf(stderr, "wuk-sim: %s (see --help)\n", error.text.c_str());
        return sim::EXIT_ERROR;
    }
    return serve(options);
}
