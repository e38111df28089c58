// The tracing library's own result. Every other result is the real
// library's, passed through unchanged.
#ifndef WUK_TRACE_RESULT_H
#define WUK_TRACE_RESULT_H

#include <cstdint>

namespace trace_result {

// The real library cannot be used (its path is relative, it cannot be
// loaded, it is the tracing library itself, or it lacks one of the three
// functions): etc_Init and every later call return this. High in the byte's
// range, where a vendor's small codes are unlikely to reach; printed by the
// program as " Error!! 250 in etc_Init()".
constexpr std::uint8_t REAL_LIBRARY_REFUSED = 250;

}  // namespace trace_result

#endif
