// The log for the replay: the entries that name it and its run, read by the
// format's one strict reader (tracelog/run_reader.h), which hands out the
// run's calls in turn; a fault prints one line on standard error with the
// log's file name and line number and gives one of replay_result's codes
// (results.h).
#ifndef WUK_REPLAY_LOG_H
#define WUK_REPLAY_LOG_H

#include <cstdint>

#include "trace_format.h"

namespace replay_log {

constexpr char PATH_ENTRY[] = "WUKETC_REPLAY";     // the log's path
constexpr char RUN_ENTRY[] = "WUKETC_REPLAY_RUN";  // 1 for the log's first run; default: the last

// Opens the log named by WUKETC_REPLAY and positions it at the chosen run.
std::uint8_t open();

// The run's next call: its fields into `call`, its data area into `data`
// (MESSAGE_DATA_SIZE bytes). `number` is the program's call number, for the
// message when there is no such call.
std::uint8_t next(std::uint64_t number, trace_format::Call* call, std::uint8_t* data);

// Where the last call handed out stands, for messages: "name:line".
const char* file_name();
unsigned long line_number();

}  // namespace replay_log

#endif
