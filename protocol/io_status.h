// How a bounded wait for bytes ended: the common ground of the library's
// socket layer, the simulator's and the frame reader's byte sources.
#ifndef WUK_PROTOCOL_IO_STATUS_H
#define WUK_PROTOCOL_IO_STATUS_H

namespace io {

enum class Status { ok, timeout, closed, failed };

}  // namespace io

#endif
