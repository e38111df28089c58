// A library that looks like a controller library but lacks etc_Read: the
// tracing library must refuse it as its real library.
#include "controller_link.h"

extern "C" {

WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t*, int, int, int, int, int) {
    return 0;
}
WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t*, const std::uint8_t*) {
    return 0;
}

}  // extern "C"
