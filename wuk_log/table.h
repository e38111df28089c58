// One row per run of many logs, sorted by start: as aligned text, as CSV
// (its header fixed), or as one JSON document of schema "wuk-log table 1"
// (docs/wuk-log.md).
#ifndef WUK_LOG_TABLE_H
#define WUK_LOG_TABLE_H

#include <string>
#include <vector>

namespace wuk_log {

enum class Table_Form { text, csv, json };

// Reads every log named in `paths` or found in the folders among them
// (`*.log` in any case, walked), prints the table on standard output and
// each log or run that cannot be read on standard error. 0, or 2 when one
// could not be read.
int table(const std::vector<std::string>& paths, Table_Form form);

}  // namespace wuk_log

#endif
