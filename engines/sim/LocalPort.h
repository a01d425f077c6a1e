// The simulator's local port: a locally attached printer served on a Unix-domain socket in the
// user's private temporary folder, with the IEEE 1284.4 channel a USB connection of the printer
// offers. The I/O module reaches it with the address data "sim:socket=<name>".
//
// The socket is SOCK_SEQPACKET. Each request is one packet, an operation byte and its bytes; each
// answer is one packet, a LocalResult byte and its bytes:
//   Open, Close, Cancel                 begin a job; end it (complete); drop it
//   Data + job bytes                    Ok, or Dropped / PanelCancel when the connection must drop
//   Replies + 32-bit LE capacity        Ok + up to that many bytes of query answers
//   Status, DeviceId                    Ok + the status text and record / the IEEE 1284 device ID
//   Snmp + request                      Ok + the response, or NoAnswer
//   Channel + record                    Ok: a record on the IEEE 1284.4 channel
//   Info                                Ok + one byte, 1 when the IEEE 1284.4 channel is offered
// A job piece travels in packets of at most kLocalPacket bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hl::sim {

enum class LocalOp : uint8_t {
    Open = 'O',
    Close = 'C',
    Cancel = 'K',
    Data = 'D',
    Replies = 'R',
    Status = 'S',
    DeviceId = 'I',
    Snmp = 'N',
    Channel = 'X',
    Info = 'Q',
};

enum class LocalResult : uint8_t { Ok = 0, Dropped = 1, PanelCancel = 2, NoAnswer = 3, Bad = 4 };

inline constexpr size_t kLocalPacket = 64 * 1024;
// Room for the largest packet with its operation or result byte.
inline constexpr size_t kLocalPacketBuffer = kLocalPacket + 8;

// The socket of the local port `name` in the private temporary folder; nothing when the name is
// not a safe path component or the folder cannot be had.
std::optional<std::filesystem::path> LocalPortPath(std::string_view name);

} // namespace hl::sim
