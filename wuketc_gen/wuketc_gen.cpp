// The stand-in controller library: carries each record as one frame over TCP
// to the WuK unit (or its simulator). Its only state is the connection, one
// socket per port in the order etc_Init takes them (their roles: ports.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue.h"
#include "controller_link.h"
#include "frame.h"
#include "frame_reader.h"
#include "hex.h"
#include "link_waits.h"
#include "ports.h"
#include "results.h"
#include "socket_io.h"

namespace {

// The frame dump's switch: on while this names anything but "" or "0",
// as each etc_Init finds it.
constexpr char DEBUG_VARIABLE[] = "WUKETC_DEBUG";

enum class Link_State { never_connected, connected, lost };

struct Connection {
    io::Socket sockets[ports::COUNT];
    Link_State state;
    bool debug;  // frames dumped to stderr
};

Connection connection = {{io::NO_SOCKET, io::NO_SOCKET, io::NO_SOCKET, io::NO_SOCKET},
                         Link_State::never_connected, false};

bool debug_asked() {
    const char* value = std::getenv(DEBUG_VARIABLE);
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

void close_all(Link_State next) {
    for (io::Socket& s : connection.sockets) {
        io::close_socket(s);
        s = io::NO_SOCKET;
    }
    connection.state = next;
}

std::uint8_t not_connected_result() {
    return connection.state == Link_State::lost ? result::CONNECTION_LOST : result::NOT_CONNECTED;
}

// Frame dump to stderr, behind the WUKETC_DEBUG switch: the whole frame,
// header and `length` data bytes (the message's extent), sent bytes as
// [xx], received as <xx>. A received frame's header is written out again
// from what it said.
void trace(const char* direction, std::uint16_t id, const std::uint8_t* data, std::size_t length,
           const char* open, const char* close) {
    if (!connection.debug) return;
    std::uint8_t header[frame::HEADER_SIZE];
    frame::encode_header(header, id, static_cast<std::uint16_t>(length));
    std::fprintf(stderr, "wuketc_gen %s %u %s:", direction, static_cast<unsigned>(id),
                 catalogue::name(id));
    const auto dump = [open, close](std::uint8_t byte) {
        char pair[2];
        hex::write(&byte, 1, '\0', pair);
        std::fprintf(stderr, " %s%.2s%s", open, pair, close);
    };
    for (const std::uint8_t byte : header) dump(byte);
    for (std::size_t i = 0; i < length; ++i) dump(data[i]);
    std::fputc('\n', stderr);
}

// The record connection as the frame reader sees it. Until the first byte
// arrives the wait is link_wait::READ_MS; from then on each piece waits at
// most BYTE_MS, and never past FRAME_MS after the first byte.
struct Record_Stream {
    io::Socket socket;
    std::int64_t deadline_ms;
    std::int64_t frame_deadline_ms;  // 0 until the frame's first byte arrived
};

io::Status receive_from_unit(void* context, std::uint8_t* bytes, std::size_t size,
                             std::size_t* received) {
    auto* stream = static_cast<Record_Stream*>(context);
    const io::Status status =
        io::receive_some(stream->socket, bytes, size, stream->deadline_ms, received);
    if (status != io::Status::ok) return status;
    const std::int64_t now = io::now_ms();
    if (stream->frame_deadline_ms == 0) stream->frame_deadline_ms = now + link_wait::FRAME_MS;
    const std::int64_t next = now + link_wait::BYTE_MS;
    stream->deadline_ms = next < stream->frame_deadline_ms ? next : stream->frame_deadline_ms;
    return status;
}

}  // namespace

extern "C" {

WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t* address, int port1, int port2,
                                             int port3, int port4, int /*final_byte*/) {
    const int ports[ports::COUNT] = {port1, port2, port3, port4};
    if (address == nullptr) return result::BAD_ARGUMENT;
    for (const int port : ports)
        if (port < 1 || port > 0xFFFF) return result::BAD_ARGUMENT;

    close_all(Link_State::never_connected);
    connection.debug = debug_asked();
    const std::int64_t deadline = io::now_ms() + link_wait::CONNECT_MS;
    for (int i = 0; i < ports::COUNT; ++i) {
        const io::Status status = io::connect_to(address, static_cast<std::uint16_t>(ports[i]),
                                                 deadline, &connection.sockets[i]);
        if (status != io::Status::ok) {
            close_all(Link_State::never_connected);
            if (status == io::Status::timeout) return result::TIMEOUT;
            return status == io::Status::closed ? result::REFUSED : result::SYSTEM_ERROR;
        }
    }
    connection.state = Link_State::connected;
    return result::OK;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t* message_id,
                                              const std::uint8_t* data) {
    if (message_id == nullptr || data == nullptr) return result::BAD_ARGUMENT;
    if (connection.state != Link_State::connected) return not_connected_result();
    const int extent = catalogue::request_extent(*message_id, data);
    if (extent < 0) return result::UNKNOWN_MESSAGE;

    // A closed request connection means the unit has gone; a send into it
    // would still be taken by the socket layer once.
    const io::Socket s = connection.sockets[ports::REQUEST];
    if (io::peer_has_closed(s)) {
        close_all(Link_State::lost);
        return result::CONNECTION_LOST;
    }

    std::uint8_t bytes[frame::MAX_FRAME];
    const std::size_t size =
        frame::encode(bytes, *message_id, data, static_cast<std::size_t>(extent));
    trace("tx", *message_id, data, static_cast<std::size_t>(extent), "[", "]");

    const io::Status status = io::send_all(s, bytes, size, io::now_ms() + link_wait::WRITE_MS);
    if (status == io::Status::ok) return result::OK;
    // Part of a frame may have gone out: the stream is out of step.
    close_all(Link_State::lost);
    if (status == io::Status::timeout) return result::TIMEOUT;
    return status == io::Status::closed ? result::CONNECTION_LOST : result::SYSTEM_ERROR;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t* message_id, std::uint8_t* data) {
    if (message_id == nullptr || data == nullptr) return result::BAD_ARGUMENT;
    if (connection.state != Link_State::connected) return not_connected_result();

    Record_Stream stream{connection.sockets[ports::RECORD], io::now_ms() + link_wait::READ_MS, 0};
    std::size_t length = 0;
    const std::uint8_t status =
        read_frame(Byte_Source{receive_from_unit, &stream}, message_id, data, &length);
    if (status == result::OK) {
        trace("rx", *message_id, data, length, "<", ">");
        // A record too short to hold its message's answer (its result byte
        // among it) would read as zeros past its end: as success.
        const catalogue::Message_Info* message = catalogue::find(*message_id);
        if (message != nullptr && length < message->response_extent) return result::ANSWER_TOO_SHORT;
        return result::OK;
    }
    if (status == result::CONNECTION_LOST || status == result::FRAME_CUT_SHORT ||
        status == result::BAD_FRAME)
        close_all(Link_State::lost);
    if (connection.debug) std::fprintf(stderr, "wuketc_gen rx failed: %s\n", result::text(status));
    return status;
}

}  // extern "C"
