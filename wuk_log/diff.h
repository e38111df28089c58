// Two runs compared by meaning, in the order a desk engineer reads them:
// who ran (identity), the unit, etc_Init, the root causes (records the unit
// sent unasked, a lost link), each step, timing. What always differs
// (the BeaconId, both clocks) is left out unless asked for.
#ifndef WUK_LOG_DIFF_H
#define WUK_LOG_DIFF_H

#include <string>
#include <vector>

#include "ignore_list.h"
#include "run.h"

namespace wuk_log {

// What is left out by default: the BeaconId and both clocks, in the
// replay's ignore syntax.
constexpr char LEFT_OUT_BY_DEFAULT[] = "2457:8-11,2459:4-9,2460:4-9";

// One header fact, both sides' values ("" where absent).
struct Fact {
    std::string key;
    std::string a, b;
    bool number = false;  // seconds, shown with a sign
};

struct Change {
    std::string call;   // "init", "write", "read"
    std::string what;   // "result", "field", "record", "missing"
    std::string field;  // for a field: "unit_result", "bst.beacon_id", "D17"
    std::string a, b;   // as shown
    bool operator==(const Change& o) const {
        return call == o.call && what == o.what && field == o.field && a == o.a && b == o.b;
    }
};

struct Difference {
    std::string kind;  // init, unsolicited, late, step, steps, link_lost, only_in
    std::vector<int> steps_a, steps_b;          // step numbers on each side
    std::vector<unsigned> ids;                  // message IDs
    std::vector<Change> changes;
    std::string text;  // the block's heading in words
};

struct Timing {
    int step_a, step_b;
    std::string call;
    unsigned id;  // the step's request
    double a, b;  // seconds
};

struct Comparison {
    std::vector<Fact> identity;     // differences
    std::vector<Fact> information;  // shown, never a difference
    std::vector<Fact> unit;         // unit facts; `unit_differs` says whether they count
    bool unit_differs = false;
    std::vector<Difference> differences;
    std::vector<Timing> timing;
    std::vector<std::string> left_out;  // "bst.beacon_id (2457 D8..D11)"
    // The differences told: each identity fact, the unit, each block.
    std::size_t count() const { return identity.size() + (unit_differs ? 1 : 0) + differences.size(); }
    bool same() const { return count() == 0; }
};

Comparison compare(const Run& a, const Run& b, const ignore_list::List& left_out);

}  // namespace wuk_log

#endif
