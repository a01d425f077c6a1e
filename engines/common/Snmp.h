// SNMPv1 messages for network printers.
//
// Settings queries travel to a network printer inside an SNMP GetRequest: the command bytes are
// sub-identifiers of the object identifier (CreateSNMPCommand), and the printer answers with a
// GetResponse whose value holds the reply text. Status and device ID are plain GetRequests of
// their object identifiers. Messages are BER encoded; the decoder reads untrusted datagrams and
// never reads outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hl::engine {

using Oid = std::vector<uint32_t>;

// The object identifier prefix that carries a command in its tail.
extern const Oid kSnmpCommandOid; // 1.3.6.1.4.1.6173.1.2.2.40.1.1.2
// The printer's status (text line, CR LF, status record) and IEEE 1284 device ID.
extern const Oid kSnmpStatusOid;   // 1.3.6.1.4.1.6173.1.2.2.40.1.1.1
extern const Oid kSnmpDeviceIdOid; // 1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1

inline constexpr uint8_t kSnmpGetRequest = 0xA0;
inline constexpr uint8_t kSnmpGetResponse = 0xA2;
inline constexpr uint8_t kBerInteger = 0x02;
inline constexpr uint8_t kBerOctetString = 0x04;
inline constexpr uint8_t kBerNull = 0x05;
inline constexpr uint8_t kBerOid = 0x06;
inline constexpr uint8_t kBerSequence = 0x30;
// The largest length a single length byte holds.
inline constexpr size_t kSnmpShortLength = 127;

// The encoded length of the command's tail of sub-identifiers: n + 4 values, each value of 128 or
// more taking two bytes.
size_t SnmpCommandTailLength(std::span<const uint8_t> command);

// The GetRequest that carries the command, written to out: its length, or 0 (nothing written)
// when the message would need a length above kSnmpShortLength, or does not fit outSize, or the
// community is empty or longer than the message allows. Every length of the message is one byte.
size_t CreateSNMPCommand(std::span<const uint8_t> command, std::string_view community, uint8_t* out,
                         size_t outSize);

// The command carried by a command identifier's tail, or nothing when the identifier is not one.
std::optional<std::vector<uint8_t>> CommandFromOid(const Oid& oid);

struct SnmpVarBind {
    Oid oid;
    uint8_t valueTag = kBerNull;
    std::vector<uint8_t> value;
};

struct SnmpMessage {
    int32_t version = 0;
    std::string community;
    uint8_t pduType = kSnmpGetRequest;
    int32_t requestId = 0;
    int32_t errorStatus = 0;
    int32_t errorIndex = 0;
    std::vector<SnmpVarBind> bindings;
};

// BER encoding of a whole message (long-form lengths where needed).
std::vector<uint8_t> EncodeSnmpMessage(const SnmpMessage& message);
// The message in the bytes, or nothing when they are not one well-formed message.
std::optional<SnmpMessage> DecodeSnmpMessage(std::span<const uint8_t> bytes);

} // namespace hl::engine
