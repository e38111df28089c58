/*
 * Writes a finished comparison of two runs to a stream in one of two forms, both drawn from the
 * same Run and Comparison objects, which are only read. print_diff prints section by section as it
 * goes and ends on the verdict. print_diff_json works from the inside out: it turns each list into
 * JSON text, nests those texts in one document string and prints that in a single call. A fact
 * with an empty value shows as "(none)" in the text and as null in the JSON.
 */
#include "diff_report.h"

#include "json.h"

namespace wuk_log {
namespace {

std::string run_name(const Run& run) { return run.file + ":" + std::to_string(run.number); }

std::string shown(const std::string& value) { return value.empty() ? "(none)" : value; }

// An empty list prints nothing, not even its heading, so a section shows up only when it has
// facts.
void print_facts(const char* heading, const std::vector<Fact>& facts, std::FILE* out) {
    if (facts.empty()) return;
    std::fprintf(out, "%s\n", heading);
    for (const Fact& f : facts)
        std::fprintf(out, "  %s: %s | %s\n", f.key.c_str(), shown(f.a).c_str(), shown(f.b).c_str());
}

// The order of the tests matters. "missing" comes first because its a and b are printed side by
// side, even if one is empty. After that an empty side means the value is in one run only: with
// call "write", what "field", field "x", a "" and b "2" the line is "write x: 2 in b", and with a
// "1" it is "write x: 1 -> 2".
std::string change_text(const Change& c) {
    if (c.what == "missing") return c.call + " " + c.a + " | " + c.b;
    const std::string what = c.what == "field" ? c.field : c.what;
    if (c.a.empty()) return c.call + " " + what + ": " + c.b + " in b";
    if (c.b.empty()) return c.call + " " + what + ": " + c.a + " in a";
    return c.call + " " + what + ": " + c.a + " -> " + c.b;
}

std::string json_facts(const std::vector<Fact>& facts) {
    std::vector<std::pair<std::string, std::string>> members;
    // A number without the sign that the text shows.
    auto value = [](const Fact& f, const std::string& v) {
        if (v.empty()) return std::string("null");
        // The comparison yields 0 or 1, the count of characters to skip: "+0.25" becomes 0.25 and
        // "-3" stays, as JSON allows no leading plus. The result goes out unquoted, so a fact
        // marked as a number must hold number text.
        return f.number ? v.substr(v[0] == '+') : json::quote(v);
    };
    for (const Fact& f : facts) members.emplace_back(f.key, json::object({{"a", value(f, f.a)}, {"b", value(f, f.b)}}));
    return json::object(members);
}

std::string json_numbers(const std::vector<int>& numbers) {
    std::vector<std::string> items;
    for (int n : numbers) items.push_back(std::to_string(n));
    return json::array(items);
}

}  // namespace

void print_diff(const Run& a, const Run& b, const Comparison& c, std::FILE* out) {
    std::fprintf(out, "a: %s (line %lu)\nb: %s (line %lu)\n", run_name(a).c_str(), a.header_line,
                 run_name(b).c_str(), b.header_line);
    print_facts("identity:", c.identity, out);
    print_facts("information (never a difference):", c.information, out);
    // Unlike the sections before it, this heading is printed even with no facts, and "(same)"
    // follows unit_differs, not the length of the list.
    std::fprintf(out, "unit%s:\n", c.unit_differs ? "" : " (same)");
    for (const Fact& f : c.unit)
        std::fprintf(out, "  %s: %s | %s\n", f.key.c_str(), shown(f.a).c_str(), shown(f.b).c_str());
    for (const Difference& d : c.differences) {
        std::fprintf(out, "%s\n", d.text.c_str());
        if (d.kind == "unsolicited") continue;  // its text names the late answers
        for (const Change& ch : d.changes) std::fprintf(out, "  %s\n", change_text(ch).c_str());
    }
    if (!c.timing.empty()) std::fprintf(out, "timing (never a difference):\n");
    for (const Timing& t : c.timing)
        std::fprintf(out, "  step %d %s %u: %.3f s -> %.3f s\n", t.step_a, t.call.c_str(), t.id, t.a, t.b);
    std::fprintf(out, "run time: %.3f s | %.3f s\n", a.run_time_s, b.run_time_s);
    if (!c.left_out.empty()) {
        std::fprintf(out, "left out:");
        for (std::size_t i = 0; i < c.left_out.size(); ++i)
            std::fprintf(out, "%s %s", i ? "," : "", c.left_out[i].c_str());
        std::fprintf(out, "\n");
    }
    const std::size_t count = c.count();
    if (c.same())
        std::fprintf(out, "wuk-log: the same by meaning\n");
    else
        std::fprintf(out, "wuk-log: different: %zu difference%s\n", count, count == 1 ? "" : "s");
}

// Values handed to json::object must already be JSON text, as it quotes only the keys. So strings
// go through json::quote, while numbers, true, false and null are passed bare.
void print_diff_json(const Run& a, const Run& b, const Comparison& c, std::FILE* out) {
    std::vector<std::string> differences;
    for (const Difference& d : c.differences) {
        std::vector<std::string> changes, ids;
        // An empty field, a or b becomes null; call and what are quoted even when empty. The
        // changes of an "unsolicited" difference are listed here too, though the text form leaves
        // them out.
        for (const Change& ch : d.changes)
            changes.push_back(json::object({{"call", json::quote(ch.call)},
                                            {"what", json::quote(ch.what)},
                                            {"field", ch.field.empty() ? "null" : json::quote(ch.field)},
                                            {"a", ch.a.empty() ? "null" : json::quote(ch.a)},
                                            {"b", ch.b.empty() ? "null" : json::quote(ch.b)}}));
        for (unsigned id : d.ids) ids.push_back(std::to_string(id));
        differences.push_back(json::object({{"kind", json::quote(d.kind)},
                                            {"text", json::quote(d.text)},
                                            {"steps_a", json_numbers(d.steps_a)},
                                            {"steps_b", json_numbers(d.steps_b)},
                                            {"ids", json::array(ids)},
                                            {"changes", json::array(changes)}}));
    }
    std::vector<std::string> timing, left_out;
    for (const Timing& t : c.timing)
        timing.push_back(json::object({{"step_a", std::to_string(t.step_a)},
                                       {"step_b", std::to_string(t.step_b)},
                                       {"call", json::quote(t.call)},
                                       {"id", std::to_string(t.id)},
                                       {"a", json::number(t.a)},
                                       {"b", json::number(t.b)}}));
    for (const std::string& l : c.left_out) left_out.push_back(json::quote(l));
    auto side = [](const Run& run) {
        return json::object({{"file", json::quote(run.file)},
                             {"run", std::to_string(run.number)},
                             {"line", std::to_string(run.header_line)},
                             {"run_time_s", json::number(run.run_time_s)}});
    };
    // The document comes out as one line: array and object add no line breaks, and quote escapes
    // those inside strings. It escapes a zero byte too, so c_str() does not cut the text short.
    const std::string document = json::object({{"schema", json::quote("wuk-log diff 1")},
                                                {"a", side(a)},
                                                {"b", side(b)},
                                                {"same", c.same() ? "true" : "false"},
                                                {"count", std::to_string(c.count())},
                                                {"identity", json_facts(c.identity)},
                                                {"information", json_facts(c.information)},
                                                {"unit", json_facts(c.unit)},
                                                {"unit_differs", c.unit_differs ? "true" : "false"},
                                                {"steps", json::object({{"a", std::to_string(a.steps.size())},
                                                                        {"b", std::to_string(b.steps.size())}})},
                                                {"differences", json::array(differences)},
                                                {"timing", json::array(timing)},
                                                {"left_out", json::array(left_out)}});
    std::fprintf(out, "%s\n", document.c_str());
}

}  // namespace wuk_log
