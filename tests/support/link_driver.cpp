// Drives a controller library through a script of calls given as arguments,
// as the program would, and prints each call's result:
//   link_driver LIBRARY STEP...
//   STEP: init | write:ID[:full|gaps|zero] | read | quiet
// One line per step: "etc_Init R", "etc_Write R", or
// "etc_Read R id=ID data=HEX" with the whole data area in hex. Before each
// read the record holds ID 48879 (0xbeef) and 0x5a in every byte, so a read
// that fills nothing shows. After "quiet" nothing more is printed (for
// timing the calls alone).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controller_link.h"
#include "library_loader.h"
#include "ports.h"
#include "vendor_fill.h"

namespace {

using Init = std::uint8_t(WUKETC_CALL*)(const std::uint8_t*, int, int, int, int, int);
using Write = std::uint8_t(WUKETC_CALL*)(const std::uint16_t*, const std::uint8_t*);
using Read = std::uint8_t(WUKETC_CALL*)(std::uint16_t*, std::uint8_t*);

constexpr std::uint16_t UNREAD_ID = 0xbeef;
constexpr std::uint8_t UNREAD_BYTE = 0x5a;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: link_driver LIBRARY STEP...\n");
        return 2;
    }
    const char* reason = "";
    void* library = library_loader::load(argv[1], &reason);
    if (library == nullptr) {
        std::fprintf(stderr, "link_driver: %s: %s\n", argv[1], reason);
        return 2;
    }
    // The names of the build's calling convention.
    const auto init = reinterpret_cast<Init>(library_loader::find(library, INIT_NAME));
    const auto write = reinterpret_cast<Write>(library_loader::find(library, WRITE_NAME));
    const auto read = reinterpret_cast<Read>(library_loader::find(library, READ_NAME));
    if (init == nullptr || write == nullptr || read == nullptr) {
        std::fprintf(stderr, "link_driver: %s lacks a function\n", argv[1]);
        return 2;
    }
    static Message_Record record;
    const std::uint8_t address[4] = {127, 0, 0, 1};
    bool quiet = false;
    for (int i = 2; i < argc; ++i) {
        const char* step = argv[i];
        if (std::strcmp(step, "quiet") == 0) {
            quiet = true;
        } else if (quiet && std::strncmp(step, "write:", 6) == 0) {
            record.message_id = static_cast<std::uint16_t>(std::strtoul(step + 6, nullptr, 10));
            vendor_fill::fill(vendor_fill::Kind::gaps, record.data);
            write(&record.message_id, record.data);
        } else if (quiet && std::strcmp(step, "read") == 0) {
            read(&record.message_id, record.data);
        } else if (std::strcmp(step, "init") == 0) {
            std::printf("etc_Init %u\n", init(address, ports::UNIT_DEFAULTS[0], ports::UNIT_DEFAULTS[1],
                                                 ports::UNIT_DEFAULTS[2], ports::UNIT_DEFAULTS[3], 0));
        } else if (std::strncmp(step, "write:", 6) == 0) {
            char* end = nullptr;
            record.message_id = static_cast<std::uint16_t>(std::strtoul(step + 6, &end, 10));
            vendor_fill::Kind kind = vendor_fill::Kind::zero;
            if (std::strcmp(end, ":full") == 0) kind = vendor_fill::Kind::full;
            if (std::strcmp(end, ":gaps") == 0) kind = vendor_fill::Kind::gaps;
            vendor_fill::fill(kind, record.data);
            std::printf("etc_Write %u\n", write(&record.message_id, record.data));
        } else if (std::strcmp(step, "read") == 0) {
            record.message_id = UNREAD_ID;
            std::memset(record.data, UNREAD_BYTE, sizeof record.data);
            const unsigned result = read(&record.message_id, record.data);
            std::printf("etc_Read %u id=%u data=", result, static_cast<unsigned>(record.message_id));
            for (const std::uint8_t b : record.data) std::printf("%02x", b);
            std::printf("\n");
        } else {
            std::fprintf(stderr, "link_driver: unknown step %s\n", step);
            return 2;
        }
    }
    return 0;
}
