// wuk-log: compares two runs of trace logs by meaning, and tabulates every
// run of many logs, for the engineer at a desk who gets logs back from
// sites.
//
//   wuk-log diff A.log[:RUN] B.log[:RUN] [--all] [--ignore ID:FIRST-LAST,...] [--json]
//   wuk-log table PATH... [--csv] [--json]
//
// Exit status as diff's and fc's: 0 the same by meaning (or a table with
// every log read), 1 different, 2 a log or run that cannot be read or a bad
// argument (a diff then writes nothing on standard output).
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "catalogue.h"
#include "decimal.h"
#include "diff.h"
#include "diff_report.h"
#include "ignore_list.h"
#include "log_file.h"
#include "run.h"
#include "table.h"

namespace {

using namespace wuk_log;

constexpr int SAME = 0, DIFFERENT = 1, TROUBLE = 2;

constexpr char USAGE[] =
    "usage: wuk-log diff A.log[:RUN] B.log[:RUN] [--all] [--ignore ID:FIRST-LAST,...] [--json]\n"
    "       wuk-log table PATH... [--csv] [--json]\n"
    "\n"
    "diff compares two runs of trace logs by meaning: who ran, the unit, etc_Init,\n"
    "what the unit sent unasked, a lost link, each step's results and fields,\n"
    "timing. RUN is a run number from 1 (default: the log's last). The BeaconId\n"
    "and both clocks are left out; --all compares them, --ignore leaves out more\n"
    "data bytes (the replay's WUKETC_REPLAY_IGNORE syntax). Exit status: 0 the\n"
    "same, 1 different, 2 a log that cannot be read or a bad argument.\n"
    "\n"
    "table prints one row per run of every log named or found in the folders\n"
    "named (*.log), sorted by start; --csv for a spreadsheet.\n";

int bad_argument(const char* what) {
    std::fprintf(stderr, "%s: %s\n%s", PREFIX, what, USAGE);
    return TROUBLE;
}

// "FILE" or "FILE:RUN": RUN only when the whole is no file and RUN is
// digits, so that C:\logs\site.log:2 names run 2.
bool load_named(const std::string& named, Run* run) {
    std::string path = named;
    unsigned long wanted = 0;
    const std::size_t colon = named.rfind(':');
    std::error_code error;
    if (colon != std::string::npos && colon + 1 < named.size() &&
        !std::filesystem::exists(log_file::path_of(named), error)) {
        const std::string digits = named.substr(colon + 1);
        std::uint64_t n = 0;
        if (digits.find_first_not_of("0123456789") == std::string::npos) {
            path = named.substr(0, colon);
            // Run 0, and a number too great for any log, are past every
            // log's last: the refusal names the runs there are.
            if (!decimal::read_all(digits.c_str(), digits.c_str() + digits.size(), 0xFFFFFFFF, &n)) n = 0;
            wanted = n == 0 ? 0xFFFFFFFF : static_cast<unsigned long>(n);
        }
    }
    unsigned long runs = 0;
    return load(path, wanted, run, &runs);
}

int diff(const std::vector<std::string>& args) {
    std::vector<std::string> named;
    bool all = false, as_json = false;
    ignore_list::List left_out;
    std::vector<std::string> more;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--all")
            all = true;
        else if (args[i] == "--json")
            as_json = true;
        else if (args[i] == "--ignore" && i + 1 == args.size())
            return bad_argument("--ignore needs ID:FIRST-LAST,...");
        else if (args[i] == "--ignore")
            more.push_back(args[++i]);
        else if (args[i].rfind("--", 0) == 0)
            return bad_argument(("unknown option " + args[i]).c_str());
        else
            named.push_back(args[i]);
    }
    if (named.size() != 2) return bad_argument("diff takes two logs");
    std::size_t at = 0;
    if (!all) ignore_list::parse(LEFT_OUT_BY_DEFAULT, &left_out, &at);
    for (const std::string& items : more) {
        const std::size_t before = left_out.count;
        switch (ignore_list::parse(items.c_str(), &left_out, &at)) {
        case ignore_list::Parsed::ok:
            for (std::size_t i = before; i < left_out.count; ++i)
                if (catalogue::find(left_out.items[i].message_id) == nullptr) {
                    const std::string what = "--ignore " + items + ": " +
                                             std::to_string(left_out.items[i].message_id) +
                                             " is no message of the catalogue";
                    return bad_argument(what.c_str());
                }
            break;
        case ignore_list::Parsed::too_many: return bad_argument("--ignore: too many items");
        case ignore_list::Parsed::bad_item: {
            const std::string what = "--ignore " + items + ": bad item at character " + std::to_string(at + 1) +
                                     " (ID:FIRST-LAST, comma-separated)";
            return bad_argument(what.c_str());
        }
        }
    }
    Run a, b;
    if (!load_named(named[0], &a) || !load_named(named[1], &b)) return TROUBLE;
    const Comparison c = compare(a, b, left_out);
    if (as_json)
        print_diff_json(a, b, c, stdout);
    else
        print_diff(a, b, c, stdout);
    return c.same() ? SAME : DIFFERENT;
}

int table(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    Table_Form form = Table_Form::text;
    for (const std::string& arg : args) {
        if (arg == "--csv")
            form = Table_Form::csv;
        else if (arg == "--json")
            form = Table_Form::json;
        else if (arg.rfind("--", 0) == 0)
            return bad_argument(("unknown option " + arg).c_str());
        else
            paths.push_back(arg);
    }
    if (paths.empty()) return bad_argument("table takes a log or a folder");
    return wuk_log::table(paths, form);
}

int run(int argc, char** argv) {
    const std::vector<std::string> args = log_file::arguments(argc, argv);
    if (args.size() == 1 && (args[0] == "/?" || args[0] == "-h" || args[0] == "--help")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (args.empty()) return bad_argument("diff or table?");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "diff") return diff(rest);
    if (args[0] == "table") return table(rest);
    return bad_argument(("unknown command " + args[0]).c_str());
}
}  // namespace

int main(int argc, char** argv) {
    // What no log should bring about (memory run out) is trouble, told.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", PREFIX, e.what());
        return TROUBLE;
    }
}
