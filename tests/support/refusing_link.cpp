// Another build of the controller library, preloaded in place of the
// stand-in to show that the program takes whichever library it finds at run
// time: it refuses every connection with result 42.
#include "controller_link.h"

extern "C" {

WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t*, int, int, int, int, int) {
    return 42;
}
WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t*, const std::uint8_t*) {
    return 42;
}
WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t*, std::uint8_t*) { return 42; }

}  // extern "C"
