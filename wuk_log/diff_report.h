// A comparison of two runs told: as text for people, the last line the
// verdict, or as one JSON document of schema "wuk-log diff 1"
// (docs/wuk-log.md).
#ifndef WUK_LOG_DIFF_REPORT_H
#define WUK_LOG_DIFF_REPORT_H

#include <cstdio>

#include "diff.h"

namespace wuk_log {

void print_diff(const Run& a, const Run& b, const Comparison& c, std::FILE* out);
void print_diff_json(const Run& a, const Run& b, const Comparison& c, std::FILE* out);

}  // namespace wuk_log

#endif
