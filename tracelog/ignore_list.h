// Data offsets left out when a write is compared with the recorded one:
// comma-separated items ID:FIRST or ID:FIRST-LAST (data offsets, D0 = 0),
// e.g. "2457:8-11,2459:4-9" leaves out the BeaconId and SET Time's clock.
// The replay reads them from the WUKETC_REPLAY_IGNORE entry, wuk-log from
// its --ignore option.
#ifndef WUK_TRACELOG_IGNORE_LIST_H
#define WUK_TRACELOG_IGNORE_LIST_H

#include <cstddef>
#include <cstdint>

namespace ignore_list {

constexpr char ENTRY[] = "WUKETC_REPLAY_IGNORE";
constexpr std::size_t MAX_ITEMS = 64;

struct Item {
    std::uint16_t message_id;
    std::size_t first;
    std::size_t last;
};

struct List {
    Item items[MAX_ITEMS];
    std::size_t count = 0;
};

enum class Parsed { ok, too_many, bad_item };

// Appends the items of `text` to `list`. On a bad item, `*at` is its
// character's index from 0; on either fault `list` is left as it was.
Parsed parse(const char* text, List* list, std::size_t* at);

// True when `offset` of `message_id` is left out by `list`.
bool ignored(const List& list, std::uint16_t message_id, std::size_t offset);

// Reads the entry; a malformed one gives one line on standard error and
// leaves nothing out.
void load();

// True when `offset` of a write of `message_id` is left out by the entry.
bool ignored(std::uint16_t message_id, std::size_t offset);

}  // namespace ignore_list

#endif
