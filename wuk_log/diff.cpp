/*
 * Turns two parsed runs into a Comparison by adding to one shared result: header facts, unit
 * facts, the init call, root causes, steps, then what was left out. Root causes are gathered
 * before the steps, because the steps they explain must not report the same wrong record again.
 * Steps are first cut where one side alone lost its link, then paired by request ID, and each pair
 * is compared call by call down to the data fields. Blocks grow by looking at the last Difference
 * added, so the order in which differences are appended decides what is merged.
 */
#include "diff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "catalogue.h"
#include "controller_link.h"
#include "field_view.h"
#include "fields.h"
#include "results.h"

namespace wuk_log {
namespace {

namespace key = trace_format::header_key;

// Differences when they differ: what ran, and on what.
const char* const IDENTITY_KEYS[] = {key::REAL_SHA256,     key::REAL_SIZE, key::REAL_VERSION,
                                     key::PROGRAM_VERSION, key::OS,        key::TRACER_VERSION,
                                     key::VERSION};
// Shown when they differ, never a difference: two PCs with other folders
// and the same library are the same.
const char* const INFORMATION_KEYS[] = {key::REAL, key::REAL_MTIME, key::PROGRAM};

// A slower or faster call worth a line of timing.
constexpr double TIMING_STEP_S = 0.050;
// Two unit clocks this far apart differ.
constexpr double CLOCK_TOLERANCE_S = 2.0;

std::string result_text(std::uint8_t code) { return std::to_string(code) + " " + result::text(code); }

std::string message_text(unsigned id) { return std::to_string(id) + " " + catalogue::name(static_cast<std::uint16_t>(id)); }

// Signed, with three decimals: 1.5 becomes "+1.500".
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.3f", seconds);
    return text;
}

// An absent key reads as "", so a key absent from both headers is equal, and one absent from a
// single side differs from any value that isn't empty.
std::string header_value(const Run& run, const char* k) {
    const std::string* v = run.value(k);
    return v != nullptr ? *v : "";
}

// 0 stands for a step that has no write, so two such steps count as the same request when steps
// are paired.
std::uint16_t request_of(const Step& step) {
    return step.write != nullptr ? step.write->call.message_id : 0;
}

// True when every call of the step failed with "connection lost".
bool link_gone(const Step& step) {
    // A step without a write is never taken as lost. A missing read doesn't speak against the
    // loss, as the write alone can show it.
    return step.write != nullptr && step.write->call.result == result::CONNECTION_LOST &&
           (step.read == nullptr || step.read->call.result == result::CONNECTION_LOST);
}

// The first step of a lost link that lasts to the run's end, or the step count.
std::size_t lost_from(const Run& run) {
    // Walks back from the last step, so a link that came back later is not counted. With 100 steps
    // of which the last 40 failed, the result is index 60, which is also the number of steps
    // before the loss.
    std::size_t from = run.steps.size();
    while (from > 0 && link_gone(run.steps[from - 1])) --from;
    return from;
}

// What the unit sent unasked and the answers it pushed late, per side.
struct Root_Causes {
    std::map<unsigned, std::vector<int>> unsolicited;  // ID: the steps whose read took it
    std::vector<std::pair<int, unsigned>> late;        // step, the answer it read
    std::set<int> explained;                           // steps whose record these explain
};

// Goes through the steps in order and sorts each delivered record: a type the catalogue calls
// unsolicited, or the answer to a request of an earlier step. A record that is neither stays
// unexplained, and compare_call reports it if the sides differ.
Root_Causes root_causes(const Run& run) {
    Root_Causes causes;
    std::set<unsigned> asked;
    for (const Step& step : run.steps) {
        const std::uint16_t request = request_of(step);
        if (step.read != nullptr && read_delivered(step.read->call.result)) {
            const std::uint16_t id = step.read->call.message_id;
            if (catalogue::is_unsolicited(id)) {
                causes.unsolicited[id].push_back(step.number);
                causes.explained.insert(step.number);
            } else if (id != request && asked.count(id) != 0) {
                // Say step 1 asks 10 and step 2 asks 20. If step 2 then reads 10, it is kept as
                // the pair (2, 10), since 10 is not its own request but was asked before.
                causes.late.emplace_back(step.number, id);
                causes.explained.insert(step.number);
            }
        }
        // Added only after the step's own read is judged, so the set holds earlier requests alone.
        // A step without a write adds nothing, which keeps the placeholder 0 out.
        if (step.write != nullptr) asked.insert(request);
    }
    return causes;
}

// Comma-separated without spaces, as in "3,7,9", and empty for no steps.
std::string steps_text(const std::vector<int>& steps) {
    std::string text;
    for (int s : steps) text += (text.empty() ? "" : ",") + std::to_string(s);
    return text;
}

// Makes one difference for each unsolicited ID that came at other steps on the two sides, with the
// late answers that followed it. Late answers left over become differences of their own.
void compare_root_causes(const Root_Causes& a, const Root_Causes& b, std::vector<Difference>* out) {
    std::set<unsigned> ids;
    for (const auto& u : a.unsolicited) ids.insert(u.first);
    for (const auto& u : b.unsolicited) ids.insert(u.first);
    std::set<std::pair<int, unsigned>> late_told;
    for (unsigned id : ids) {
        const auto in_a = a.unsolicited.find(id), in_b = b.unsolicited.find(id);
        Difference d{"unsolicited", {}, {}, {id}, {}, ""};
        if (in_a != a.unsolicited.end()) d.steps_a = in_a->second;
        if (in_b != b.unsolicited.end()) d.steps_b = in_b->second;
        // The step numbers must match exactly: the same number of records at other steps is still
        // a difference.
        if (d.steps_a == d.steps_b) continue;
        d.text = message_text(id) + " sent unasked: a " + std::to_string(d.steps_a.size()) + " times" +
                 (d.steps_a.empty() ? "" : " (steps " + steps_text(d.steps_a) + ")") + ", b " +
                 std::to_string(d.steps_b.size()) + " times" +
                 (d.steps_b.empty() ? "" : " (steps " + steps_text(d.steps_b) + ")");
        // The answers pushed late after it, on the side that has more.
        const bool b_more = d.steps_b.size() > d.steps_a.size();
        // On equal counts side a is taken. The lists differ here, so the longer one, or a's when
        // they are equally long, has at least one step and front() is valid.
        const std::vector<int>& at = b_more ? d.steps_b : d.steps_a;
        const Root_Causes& side = b_more ? b : a;
        std::string late;
        // Only answers later than the first unasked record are tied to it. The insert into
        // late_told lets each answer be told once, under the lowest ID that can claim it, as the
        // IDs come in ascending order.
        for (const auto& l : side.late)
            if (!at.empty() && l.first > at.front() && late_told.insert(l).second) {
                late += (late.empty() ? "" : ", ") + message_text(l.second) + " at step " + std::to_string(l.first);
                // Built with the answer in b's place, then swapped when the answer belongs to side
                // a.
                d.changes.push_back({"read", "record", "", "", message_text(l.second) + " at step " + std::to_string(l.first)});
                if (!b_more) std::swap(d.changes.back().a, d.changes.back().b);
            }
        if (!late.empty()) d.text += "; answers late in " + std::string(b_more ? "b" : "a") + ": " + late;
        out->push_back(d);
    }
    // Late answers that no unasked record explains.
    auto late_only = [&](const Root_Causes& side, const Root_Causes& other, const char* which) {
        // The same answer late at the same step on both sides is no difference, and one already
        // told under an unasked record is not told again.
        for (const auto& l : side.late) {
            bool in_other = false;
            for (const auto& o : other.late) in_other |= o == l;
            if (in_other || late_told.count(l) != 0) continue;
            Difference d{"late", {}, {}, {l.second}, {}, ""};
            (which[0] == 'a' ? d.steps_a : d.steps_b).push_back(l.first);
            d.text = message_text(l.second) + " answered late in " + which + ", at step " + std::to_string(l.first);
            out->push_back(d);
        }
    };
    late_only(a, b, "a");
    late_only(b, a, "b");
}

// The fields of one call's data that differ, by the field table.
void compare_data(const std::string& call, std::uint16_t id, fields::Direction direction,
                  const Logged_Call& a, const Logged_Call& b, const ignore_list::List& left_out,
                  std::vector<Change>* changes) {
    // Runs to the longer of the two sizes, so that bytes which only one side has are looked at
    // too.
    const std::size_t size = std::max(a.size, b.size);
    const fields::Field* last = nullptr;
    for (std::size_t offset = 0; offset < size; ++offset) {
        if (a.byte(offset) == b.byte(offset) || ignore_list::ignored(left_out, id, offset)) continue;
        const fields::Field* field = fields::at(id, direction, offset);
        // A field of several bytes gives one change however many of its bytes differ. Bytes
        // outside the field table have no field to share, so each is reported by its own offset.
        if (field != nullptr && field == last) continue;
        last = field;
        changes->push_back({call, "field", field_view::name(field, offset), field_view::value(field, offset, a),
                            field_view::value(field, offset, b)});
    }
}

// Compares from the outside in: presence, result, record ID, then data. It stops where the next
// stage would compare unlike things.
void compare_call(const std::string& name, const Logged_Call* a, const Logged_Call* b, bool explained,
                  const ignore_list::List& left_out, std::vector<Change>* changes) {
    if (a == nullptr || b == nullptr) {
        // The pointers are equal here only when both are null, so a call absent from both sides
        // adds nothing.
        if (a != b) changes->push_back({name, "missing", "", a ? "present" : "none", b ? "present" : "none"});
        return;
    }
    const Call_Facts &ca = a->call, &cb = b->call;
    if (ca.result != cb.result) changes->push_back({name, "result", "", result_text(ca.result), result_text(cb.result)});
    const bool is_read = ca.function == trace_format::Function::etc_Read;
    // Data of a read is compared only if both reads delivered a record. A write or the init call
    // goes on whatever its result was.
    if (is_read && !(read_delivered(ca.result) && read_delivered(cb.result))) return;
    if (ca.message_id != cb.message_id) {
        // `explained` silences only this change, because a root cause already tells it. The return
        // applies either way: the data of two different messages has no common field layout.
        if (!explained) changes->push_back({name, "record", "", message_text(ca.message_id), message_text(cb.message_id)});
        return;
    }
    compare_data(name, ca.message_id, is_read ? fields::Direction::response : fields::Direction::request, *a, *b,
                 left_out, changes);
}

// Edits past which the middle of two runs is not aligned: its steps are
// then told as only in each side. Memory grows as its square (8 MB here).
constexpr std::size_t MAX_EDITS = 1000;

// Steps of both sides paired by their request's ID: the common head and
// tail, and between them the fewest steps of one side only (Myers' greedy
// walk, its memory bounded by MAX_EDITS).
std::vector<std::pair<int, int>> align(const Run& a, const Run& b, std::size_t na, std::size_t nb) {
    std::vector<std::pair<int, int>> pairs;  // indices, -1 for none
    std::size_t head = 0;
    while (head < na && head < nb && request_of(a.steps[head]) == request_of(b.steps[head])) ++head;
    // Bounded by what the head left over, so that no step is counted in both. Requests 1,2,3
    // against 1,3 give head 1 and tail 1, which leaves n = 1 and m = 0 for the walk.
    std::size_t tail = 0;
    while (tail < na - head && tail < nb - head &&
           request_of(a.steps[na - 1 - tail]) == request_of(b.steps[nb - 1 - tail]))
        ++tail;
    for (std::size_t i = 0; i < head; ++i) pairs.emplace_back(i, i);
    const long n = static_cast<long>(na - head - tail), m = static_cast<long>(nb - head - tail);
    auto same = [&](long x, long y) {
        return request_of(a.steps[head + static_cast<std::size_t>(x)]) ==
               request_of(b.steps[head + static_cast<std::size_t>(y)]);
    };
    // v[k]: the furthest x on diagonal k = x - y after d edits; one copy per d.
    const long max_d = std::min(n + m, static_cast<long>(MAX_EDITS));
    std::vector<std::vector<long>> trace;
    std::vector<long> v(static_cast<std::size_t>(2 * max_d + 3), 0);
    // Shifts diagonal k, which can be negative, to a valid index. The spare entry at each end is
    // needed even for max_d = 0, where the first pass reads v[off + 1] and gets its starting x of
    // 0 from it.
    const long off = max_d + 1;
    long found = -1;
    for (long d = 0; d <= max_d && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            // Coming from k + 1 keeps x and moves y on, a step only in b; coming from k - 1 moves
            // x on, a step only in a. The neighbour that got further wins, and at the outer
            // diagonals just one neighbour exists.
            long x = k == -d || (k != d && v[off + k - 1] < v[off + k + 1]) ? v[off + k + 1] : v[off + k - 1] + 1;
            long y = x - k;
            while (x < n && y < m && same(x, y)) ++x, ++y;
            v[off + k] = x;
            if (x >= n && y >= m) found = d;
        }
        // Keeps diagonals -d to d only, so diagonal k is at index k + d in this copy.
        trace.emplace_back(v.begin() + off - d, v.begin() + off + d + 1);
    }
    std::vector<std::pair<int, int>> middle;  // backwards
    auto at = [&](long x, long y) { return std::pair<int, int>(x < 0 ? -1 : static_cast<int>(head + x), y < 0 ? -1 : static_cast<int>(head + y)); };
    // The edit limit was reached first. Pushed backwards, b before a, so that after the reversal
    // all of a's steps come first and each side forms one run of steps.
    if (found < 0) {
        for (long y = m; y-- > 0;) middle.push_back(at(-1, y));
        for (long x = n; x-- > 0;) middle.push_back(at(x, -1));
    } else {
        // Walks back from the end to the start, making at each d the same choice as the forward
        // walk. For n = 1, m = 0 it finds d = 1 and pushes a's step alone; with the head and tail,
        // 1,2,3 against 1,3 pairs as (0,0), (1,-1), (2,1).
        long x = n, y = m;
        for (long d = found; d > 0; --d) {
            const std::vector<long>& before = trace[static_cast<std::size_t>(d - 1)];  // k from -(d-1)
            const long k = x - y;
            auto before_at = [&](long kk) { return before[static_cast<std::size_t>(kk + d - 1)]; };
            // Must stay the same test as in the forward walk, ties included, or the path back
            // would leave the one that was found.
            const bool down = k == -d || (k != d && before_at(k - 1) < before_at(k + 1));
            // The point the edit started from. The loop after it takes back the matched steps that
            // followed the edit, and stops just past the edit itself.
            const long pk = down ? k + 1 : k - 1, px = before_at(pk), py = px - pk;
            while (x > (down ? px : px + 1) && y > (down ? py + 1 : py)) middle.push_back(at(--x, --y));
            if (down)
                middle.push_back(at(-1, --y));
            else
                middle.push_back(at(--x, -1));
        }
        while (x > 0 && y > 0) middle.push_back(at(--x, --y));
    }
    pairs.insert(pairs.end(), middle.rbegin(), middle.rend());
    for (std::size_t k = 0; k < tail; ++k) pairs.emplace_back(na - tail + k, nb - tail + k);
    return pairs;
}

std::string step_name(const Step& step) {
    return "step " + std::to_string(step.number) + " (" + message_text(request_of(step)) + ")";
}

// `from` must be below the step count, since the text needs a first and a last lost step. It is an
// index, and so equals the number of steps before the loss, which the text prints as the last step
// with a link.
void add_link_lost(const Run& run, std::size_t from, const char* side, std::vector<Difference>* out) {
    Difference d{"link_lost", {}, {}, {}, {}, ""};
    std::vector<int>& steps = side[0] == 'a' ? d.steps_a : d.steps_b;
    for (std::size_t i = from; i < run.steps.size(); ++i) {
        steps.push_back(run.steps[i].number);
        d.ids.push_back(request_of(run.steps[i]));
    }
    d.text = std::string("link lost in ") + side + " after step " + std::to_string(from) + ": steps " +
             std::to_string(steps.front()) + ".." + std::to_string(steps.back()) + " (" +
             std::to_string(steps.size()) + " steps), every call " + result_text(result::CONNECTION_LOST);
    out->push_back(d);
}

void compare_steps(const Run& a, const Run& b, const ignore_list::List& left_out, Comparison* c) {
    // Taken over the whole runs, before any steps are cut off for a lost link.
    const Root_Causes causes_a = root_causes(a), causes_b = root_causes(b);
    compare_root_causes(causes_a, causes_b, &c->differences);
    // A lost link on one side only is one block; the steps it took are not
    // compared one by one.
    // Both sides play one list, so the steps a lost link took on one side
    // are those in the same places on the other.
    std::size_t lost_a = lost_from(a), lost_b = lost_from(b);
    // Both links went at the same place, or neither did: nothing is one-sided, so all steps are
    // compared.
    if (lost_a == lost_b && a.steps.size() == b.steps.size()) lost_a = lost_b = a.steps.size();
    if (lost_a == 0) lost_a = a.steps.size();  // no link from the first step: compared one by one
    if (lost_b == 0) lost_b = b.steps.size();
    std::size_t na = a.steps.size(), nb = b.steps.size();
    // If a has 100 steps and lost its link from index 60 while b kept its own, both sides are cut
    // to 60 steps. Steps 61 to 100 then appear only in the block for the lost link. When both
    // sides lost it at different places, the earlier loss sets the cut for both.
    if (lost_a < a.steps.size()) {
        na = lost_a;
        nb = std::min(nb, lost_a);
    }
    if (lost_b < b.steps.size()) {
        nb = std::min(nb, lost_b);
        na = std::min(na, lost_b);
    }
    for (const auto& [i, j] : align(a, b, na, nb)) {
        Difference d{"step", {}, {}, {}, {}, ""};
        const Step* sa = i >= 0 ? &a.steps[static_cast<std::size_t>(i)] : nullptr;
        const Step* sb = j >= 0 ? &b.steps[static_cast<std::size_t>(j)] : nullptr;
        if (sa != nullptr) d.steps_a.push_back(sa->number);
        if (sb != nullptr) d.steps_b.push_back(sb->number);
        d.ids.push_back(request_of(sa != nullptr ? *sa : *sb));
        if (sa == nullptr || sb == nullptr) {
            // Consecutive steps of one side only are one block.
            Difference* previous = c->differences.empty() ? nullptr : &c->differences.back();
            const int number = (sa ? sa : sb)->number;
            // The last difference may be of another kind or side, so both are checked before
            // back() is used. Its number must be directly before this one: a gap starts a new
            // block.
            if (previous != nullptr && previous->kind == "only_in" && previous->steps_a.empty() == (sa == nullptr) &&
                (sa ? previous->steps_a : previous->steps_b).back() + 1 == number) {
                (sa ? previous->steps_a : previous->steps_b).push_back(number);
                previous->ids.push_back(d.ids.front());
                previous->text += ", " + step_name(sa ? *sa : *sb);
                continue;
            }
            d.kind = "only_in";
            d.text = std::string("only in ") + (sa ? "a: " : "b: ") + step_name(sa ? *sa : *sb);
            c->differences.push_back(d);
            continue;
        }
        // One side is enough: a record out of place in either run makes the two records of this
        // pair differ.
        const bool explained = causes_a.explained.count(sa->number) + causes_b.explained.count(sb->number) != 0;
        compare_call("write", sa->write, sb->write, explained, left_out, &d.changes);
        compare_call("read", sa->read, sb->read, explained, left_out, &d.changes);
        // Timing is gathered apart from the differences, even for steps that are otherwise equal,
        // and does not count as one. Durations of 0.010 and 0.070 s are listed, being 0.060 s
        // apart.
        const std::pair<const Logged_Call*, const Logged_Call*> calls[] = {{sa->write, sb->write}, {sa->read, sb->read}};
        for (const auto& [ca, cb] : calls)
            if (ca != nullptr && cb != nullptr && std::fabs(ca->call.duration - cb->call.duration) >= TIMING_STEP_S)
                c->timing.push_back({sa->number, sb->number, trace_format::function_name(ca->call.function),
                                     request_of(*sa), ca->call.duration, cb->call.duration});
        if (d.changes.empty()) continue;
        // Consecutive steps with the same changes are one block.
        Difference* previous = c->differences.empty() ? nullptr : &c->differences.back();
        // The numbers must follow on both sides, so an equal step in between ends the block. The
        // changes are compared without the request, so steps with different requests can share a
        // block, and `ids` keeps the request of each.
        if (previous != nullptr && (previous->kind == "step" || previous->kind == "steps") &&
            previous->changes == d.changes && !previous->steps_a.empty() && !previous->steps_b.empty() &&
            previous->steps_a.back() + 1 == sa->number && previous->steps_b.back() + 1 == sb->number) {
            previous->kind = "steps";
            previous->steps_a.push_back(sa->number);
            previous->steps_b.push_back(sb->number);
            previous->ids.push_back(d.ids.front());
            continue;
        }
        // Set for a single step only. If later steps join the block, the heading is written again
        // after the loop, when its last step is known.
        d.text = step_name(*sa);
        c->differences.push_back(d);
    }
    for (Difference& d : c->differences)
        if (d.kind == "steps")
            d.text = "steps " + std::to_string(d.steps_a.front()) + ".." + std::to_string(d.steps_a.back()) + " (" +
                     std::to_string(d.steps_a.size()) + " steps)";
    if (lost_a < a.steps.size()) add_link_lost(a, lost_a, "a", &c->differences);
    if (lost_b < b.steps.size()) add_link_lost(b, lost_b, "b", &c->differences);
}

// Lists the facts whether they differ or not, and sets a single flag for all of them, so the unit
// counts as one difference at most.
void compare_unit(const Run& a, const Run& b, Comparison* c) {
    auto fact = [&](const char* name, bool known_a, const std::string& va, bool known_b, const std::string& vb) {
        // A value known on one side only counts as different, and the unknown side is shown as "".
        c->unit.push_back({name, known_a ? va : "", known_b ? vb : ""});
        if (known_a != known_b || va != vb) c->unit_differs = true;
    };
    fact("unit_serial", a.unit_named, a.serial, b.unit_named, b.serial);
    fact("unit_software", a.unit_named, a.software, b.unit_named, b.software);
    c->unit.push_back({"clock_offset_s", a.clock_known ? seconds_text(a.clock.seconds) : "",
                       b.clock_known ? seconds_text(b.clock.seconds) : "", true});
    // The window is shown for the reader but doesn't affect `unit_differs`; only the clock offset
    // does.
    c->unit.push_back({"clock_window_s", a.clock_known ? seconds_text(a.clock.window_seconds) : "",
                       b.clock_known ? seconds_text(b.clock.window_seconds) : "", true});
    // The limit itself still passes: offsets of +1.000 and +3.000 agree, while +1.000 and +3.500
    // differ.
    if (a.clock_known != b.clock_known ||
        (a.clock_known && std::fabs(a.clock.seconds - b.clock.seconds) > CLOCK_TOLERANCE_S))
        c->unit_differs = true;
}

// Describes each ignored range by the fields it covers, followed by its ID and offsets, as in
// "(2457:8-11)". The last offset belongs to the range.
void list_left_out(const ignore_list::List& list, Comparison* c) {
    for (std::size_t i = 0; i < list.count; ++i) {
        const ignore_list::Item& item = list.items[i];
        std::string names;
        const fields::Field* last = nullptr;
        for (std::size_t offset = item.first; offset <= item.last; ++offset) {
            // An ignore item names no direction, so the request's layout is tried first and the
            // response's only where that has no field.
            const fields::Field* field = fields::at(item.message_id, fields::Direction::request, offset);
            if (field == nullptr) field = fields::at(item.message_id, fields::Direction::response, offset);
            // A field spanning several bytes is named once.
            if (field == last) continue;
            last = field;
            names += (names.empty() ? "" : ", ") + field_view::name(field, offset);
        }
        c->left_out.push_back(names + " (" + std::to_string(item.message_id) + ":" + std::to_string(item.first) +
                              "-" + std::to_string(item.last) + ")");
    }
}

}  // namespace

// The differences come out as init, root causes, steps, lost links. Identity facts and the unit
// are kept in members of their own.
Comparison compare(const Run& a, const Run& b, const ignore_list::List& left_out) {
    Comparison c;
    for (const char* k : IDENTITY_KEYS)
        if (header_value(a, k) != header_value(b, k)) c.identity.push_back({k, header_value(a, k), header_value(b, k)});
    for (const char* k : INFORMATION_KEYS)
        if (header_value(a, k) != header_value(b, k))
            c.information.push_back({k, header_value(a, k), header_value(b, k)});
    compare_unit(a, b, &c);
    Difference init{"init", {}, {}, {}, {}, "etc_Init"};
    // No root cause can explain a difference at init, hence `explained` is false. A call missing
    // on one side is reported here too.
    compare_call("init", a.init, b.init, false, left_out, &init.changes);
    if (!init.changes.empty()) c.differences.push_back(init);
    compare_steps(a, b, left_out, &c);
    list_left_out(left_out, &c);
    return c;
}

}  // namespace wuk_log
