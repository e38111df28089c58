#include "ignore_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controller_link.h"
#include "decimal.h"

namespace ignore_list {
namespace {

List entry_list;

// Digits at `*at`, at most `max`; advances past them.
bool number(const char** at, unsigned long max, unsigned long* value) {
    std::uint64_t v = 0;
    const char* end = decimal::read(*at, std::strchr(*at, '\0'), max, &v);
    if (end == nullptr) return false;
    *at = end;
    *value = static_cast<unsigned long>(v);
    return true;
}

}  // namespace

Parsed parse(const char* text, List* list, std::size_t* bad_at) {
    const std::size_t had = list->count;
    const char* at = text;
    while (*at != '\0') {
        if (list->count == MAX_ITEMS) {
            list->count = had;
            return Parsed::too_many;
        }
        unsigned long id = 0, first = 0, last = 0;
        bool good = number(&at, 0xFFFF, &id) && *at == ':';
        if (good) {
            ++at;
            good = number(&at, MESSAGE_DATA_SIZE - 1, &first);
            last = first;
        }
        if (good && *at == '-') {
            ++at;
            good = number(&at, MESSAGE_DATA_SIZE - 1, &last) && last >= first;
        }
        if (!good || (*at != ',' && *at != '\0')) {
            *bad_at = static_cast<std::size_t>(at - text);
            list->count = had;
            return Parsed::bad_item;
        }
        list->items[list->count++] = {static_cast<std::uint16_t>(id), first, last};
        if (*at == ',') ++at;
    }
    return Parsed::ok;
}

bool ignored(const List& list, std::uint16_t message_id, std::size_t offset) {
    for (std::size_t i = 0; i < list.count; ++i)
        if (list.items[i].message_id == message_id && offset >= list.items[i].first &&
            offset <= list.items[i].last)
            return true;
    return false;
}

void load() {
    entry_list.count = 0;
    const char* entry = std::getenv(ENTRY);
    if (entry == nullptr) return;
    std::size_t at = 0;
    switch (parse(entry, &entry_list, &at)) {
    case Parsed::ok:
        return;
    case Parsed::too_many:
        std::fprintf(stderr, "wuketc_gen replay: %s: more than %u items: every offset is compared\n",
                     ENTRY, static_cast<unsigned>(MAX_ITEMS));
        return;
    case Parsed::bad_item:
        std::fprintf(stderr,
                     "wuketc_gen replay: %s: bad item at character %u (ID:FIRST-LAST, "
                     "comma-separated): every offset is compared\n",
                     ENTRY, static_cast<unsigned>(at) + 1);
        return;
    }
}

bool ignored(std::uint16_t message_id, std::size_t offset) { return ignored(entry_list, message_id, offset); }

}  // namespace ignore_list
