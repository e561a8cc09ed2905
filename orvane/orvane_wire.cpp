/*
 * Packs typed fields into a flat body, carries that body over a packet socket in numbered-type
 * packets, and unpacks it at the other end. A sender fills a WireWriter and hands its body to
 * Wire_Send, which cuts it up; Wire_Receive joins the pieces again and a WireReader takes the
 * fields out. Fields carry no tags, so they must be read in the order and widths they were
 * written. Packets of one message must follow each other on the socket, so two sends on it must
 * not overlap.
 */
#include "orvane/orvane_wire.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace orvane {

namespace {

// A packet: its message type, whether more packets of the message follow,
// then up to PACKET_DATA bytes of the body. Socket buffers hold at least
// a few of these.
struct PacketHeader {
    uint32_t type;
    uint32_t more;
};
// Both ends must agree on this: the receiver's buffer is exactly this plus the header, and the
// kernel cuts off whatever of a packet does not fit.
constexpr size_t PACKET_DATA = 32768;

bool send_packet(int socket, const PacketHeader& header, const char* data, size_t length, int fd)
{
    iovec parts[2] = {{const_cast<PacketHeader*>(&header), sizeof header},
                      {const_cast<char*>(data), length}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = length > 0 ? 2 : 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        std::memset(control, 0, sizeof control);
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    for (;;) {
        // A packet socket takes a packet whole or not at all, so there is no partial send to
        // resume. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
        // would end the process.
        ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

}  // namespace

WireWriter& WireWriter::i32(int32_t value)
{
    // Shifting the unsigned value keeps the byte order fixed: 258 becomes 02 01 00 00, and -1 four
    // ff bytes.
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        body_ += static_cast<char>((v >> (8 * i)) & 0xff);
    return *this;
}

WireWriter& WireWriter::i64(int64_t value)
{
    uint64_t v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        body_ += static_cast<char>((v >> (8 * i)) & 0xff);
    return *this;
}

WireWriter& WireWriter::bytes(const char* data, size_t length)
{
    i64(static_cast<int64_t>(length));
    body_.append(data, length);
    return *this;
}

WireWriter& WireWriter::bytes(const std::string& value) { return bytes(value.data(), value.size()); }

int32_t WireReader::i32()
{
    // A failed read leaves the position alone, and the bad mark is never lifted, so callers can
    // read several fields and check good() once.
    if (at_ + 4 > body_.size()) {
        good_ = false;
        return 0;
    }
    uint32_t v = 0;
    // Without the unsigned char step, a byte of 0x80 or more would sign-extend and set all the
    // bits above it.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(body_[at_ + i])) << (8 * i);
    at_ += 4;
    return static_cast<int32_t>(v);
}

int64_t WireReader::i64()
{
    if (at_ + 8 > body_.size()) {
        good_ = false;
        return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(body_[at_ + i])) << (8 * i);
    at_ += 8;
    return static_cast<int64_t>(v);
}

std::string WireReader::bytes()
{
    int64_t length = i64();
    // The position never passes the body's end, so the subtraction can't wrap; adding the length
    // to the position instead could overflow on a huge prefix.
    if (!good_ || length < 0 || static_cast<uint64_t>(length) > body_.size() - at_) {
        good_ = false;
        return "";
    }
    std::string value = body_.substr(at_, static_cast<size_t>(length));
    at_ += static_cast<size_t>(length);
    return value;
}

bool Wire_Send(int socket, Wire type, const std::string& body, int fd)
{
    size_t at = 0;
    // Runs at least once, so an empty body still sends its header. A body of 70000 bytes goes as
    // 32768, 32768 and 4464, with the more flag 1, 1 and 0. The descriptor rides on the first
    // packet alone.
    do {
        size_t length = std::min(PACKET_DATA, body.size() - at);
        PacketHeader header{static_cast<uint32_t>(type), at + length < body.size() ? 1u : 0u};
        if (!send_packet(socket, header, body.data() + at, length, at == 0 ? fd : -1))
            return false;
        at += length;
    } while (at < body.size());
    return true;
}

bool Wire_Receive(int socket, WireMessage* message)
{
    message->body.clear();
    message->fd = -1;
    // Not zeroed: a page brings several small messages, and clearing a
    // packet's room for each cost more than reading them.
    constexpr size_t PACKET_BYTES = sizeof(PacketHeader) + PACKET_DATA;
    std::unique_ptr<char[]> packet(new char[PACKET_BYTES]);
    for (bool first = true;; first = false) {
        iovec part{packet.get(), PACKET_BYTES};
        msghdr m{};
        m.msg_iov = &part;
        m.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        ssize_t got = recvmsg(socket, &m, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        // Covers the end of the stream (0), an error (-1) and a packet too short for a header, and
        // keeps the body length below from going negative.
        if (got < static_cast<ssize_t>(sizeof(PacketHeader)))
            return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
                if (message->fd < 0)
                    message->fd = fd;
                else
                    close(fd);
            }
        PacketHeader header;
        std::memcpy(&header, packet.get(), sizeof header);
        if (first)
            message->type = static_cast<Wire>(header.type);
        else if (static_cast<Wire>(header.type) != message->type)
            return false;
        message->body.append(packet.get() + sizeof header, static_cast<size_t>(got) - sizeof header);
        if (!header.more)
            return true;
    }
}

std::map<std::string, int32_t> Wire_Read_Table(WireReader* reader)
{
    std::map<std::string, int32_t> table;
    int32_t count = reader->i32();
    // A negative count gives an empty table, and an overlarge one stops at the first failed read.
    for (int32_t i = 0; i < count && reader->good(); ++i) {
        // Read in its own statement because the right side of an assignment is evaluated first,
        // which would take the count before the name.
        std::string name = reader->bytes();
        table[name] = reader->i32();
    }
    return table;
}

}  // namespace orvane
