// Data offsets that the replay leaves out when it compares a write with the
// recorded one, from the WUKETC_REPLAY_IGNORE entry: comma-separated items
// ID:FIRST or ID:FIRST-LAST (data offsets, D0 = 0), e.g.
// "2457:8-11,2459:4-9" leaves out the BeaconId and SET Time's clock.
#ifndef WUK_REPLAY_IGNORE_LIST_H
#define WUK_REPLAY_IGNORE_LIST_H

#include <cstddef>
#include <cstdint>

namespace ignore_list {

constexpr char ENTRY[] = "WUKETC_REPLAY_IGNORE";
constexpr std::size_t MAX_ITEMS = 64;

// Reads the entry; a malformed one gives one line on standard error and
// leaves nothing out.
void load();

// True when `offset` of a write of `message_id` is left out.
bool ignored(std::uint16_t message_id, std::size_t offset);

}  // namespace ignore_list

#endif
