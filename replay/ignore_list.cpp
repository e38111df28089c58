/*
 * Parses the environment entry into a fixed table of offset ranges, one range per item, which
 * ignored() then searches for each lookup. load() has to run first, as the table starts out empty
 * and ignored() then answers false. Parsing is all or nothing: a fault in a later item also drops
 * the good ones before it.
 */
#include "ignore_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controller_link.h"
#include "decimal.h"

namespace ignore_list {
namespace {

struct Item {
    std::uint16_t message_id;
    std::size_t first;
    std::size_t last;
};

Item items[MAX_ITEMS];
std::size_t count = 0;

// Digits at `*at`, at most `max`; advances past them.
bool number(const char** at, unsigned long max, unsigned long* value) {
    std::uint64_t v = 0;
    // The end pointer handed over is the string's terminating zero; on failure `*at` stays put, so
    // load() can report where the number should have stood.
    const char* end = decimal::read(*at, std::strchr(*at, '\0'), max, &v);
    if (end == nullptr) return false;
    *at = end;
    *value = static_cast<unsigned long>(v);
    return true;
}

}  // namespace

void load() {
    count = 0;
    const char* entry = std::getenv(ENTRY);
    if (entry == nullptr) return;
    const char* at = entry;
    while (*at != '\0') {
        // Checked before an item is parsed, so exactly MAX_ITEMS items still fit and only one more
        // gives up.
        if (count == MAX_ITEMS) {
            std::fprintf(stderr,
                         "wuketc_gen replay: %s: more than %u items: every offset is compared\n",
                         ENTRY, static_cast<unsigned>(MAX_ITEMS));
            count = 0;
            return;
        }
        unsigned long id = 0, first = 0, last = 0;
        // The bound of 0xFFFF keeps the later cast to 16 bits lossless.
        bool good = number(&at, 0xFFFF, &id) && *at == ':';
        if (good) {
            ++at;
            good = number(&at, MESSAGE_DATA_SIZE - 1, &first);
            // An item without a dash covers one offset: "2457:8" gives first = last = 8.
            last = first;
        }
        if (good && *at == '-') {
            ++at;
            good = number(&at, MESSAGE_DATA_SIZE - 1, &last) && last >= first;
        }
        if (!good || (*at != ',' && *at != '\0')) {
            std::fprintf(stderr,
                         "wuketc_gen replay: %s: bad item at character %u (ID:FIRST-LAST, "
                         "comma-separated): every offset is compared\n",
                         ENTRY, static_cast<unsigned>(at - entry) + 1);
            count = 0;
            return;
        }
        items[count++] = {static_cast<std::uint16_t>(id), first, last};
        if (*at == ',') ++at;
    }
}

bool ignored(std::uint16_t message_id, std::size_t offset) {
    for (std::size_t i = 0; i < count; ++i)
        if (items[i].message_id == message_id && offset >= items[i].first && offset <= items[i].last)
            return true;
    return false;
}

}  // namespace ignore_list
