#include "Snmp.h"

#include <cstring>

namespace hl::engine {

const Oid kSnmpCommandOid = {1, 3, 6, 1, 4, 1, 6173, 1, 2, 2, 40, 1, 1, 2};
const Oid kSnmpStatusOid = {1, 3, 6, 1, 4, 1, 6173, 1, 2, 2, 40, 1, 1, 1};
const Oid kSnmpDeviceIdOid = {1, 3, 6, 1, 4, 1, 2699, 1, 2, 1, 2, 1, 1, 3, 1};

namespace {

// The command object identifier's prefix as BER content bytes (14 bytes).
constexpr uint8_t kCommandOidPrefix[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xB0, 0x1D,
                                         0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02};
// The values in front of the command bytes: n + 3, 8, n >> 8, n & 0xFF.
constexpr size_t kTailHead = 4;
constexpr uint32_t kTailMarker = 8;
// Request id, error status and error index, each 02 01 v.
constexpr uint8_t kRequestFields[] = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};
constexpr uint8_t kVersion1[] = {0x02, 0x01, 0x00};

size_t encodedValueLength(uint32_t v) {
    return v >= 0x80 ? 2 : 1;
}

// ---- General BER ----

void putLength(std::vector<uint8_t>& out, size_t length) {
    if (length <= kSnmpShortLength) {
        out.push_back(static_cast<uint8_t>(length));
        return;
    }
    uint8_t bytes[sizeof(size_t)];
    size_t n = 0;
    for (size_t v = length; v != 0; v >>= 8) {
        bytes[n++] = static_cast<uint8_t>(v);
    }
    out.push_back(static_cast<uint8_t>(0x80 | n));
    while (n > 0) {
        out.push_back(bytes[--n]);
    }
}

void putTlv(std::vector<uint8_t>& out, uint8_t tag, std::span<const uint8_t> content) {
    out.push_back(tag);
    putLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

void putInteger(std::vector<uint8_t>& out, int32_t v) {
    uint8_t bytes[4];
    size_t n = 4;
    for (size_t i = 0; i < 4; ++i) {
        bytes[3 - i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    }
    size_t first = 0;
    // Drop leading bytes that only repeat the sign.
    while (n - first > 1 && ((bytes[first] == 0x00 && (bytes[first + 1] & 0x80) == 0) ||
                             (bytes[first] == 0xFF && (bytes[first + 1] & 0x80) != 0))) {
        ++first;
    }
    putTlv(out, kBerInteger, std::span<const uint8_t>(bytes + first, n - first));
}

std::vector<uint8_t> oidContent(const Oid& oid) {
    std::vector<uint8_t> out;
    if (oid.size() < 2) {
        return out;
    }
    auto putSub = [&](uint32_t v) {
        uint8_t bytes[5];
        size_t n = 0;
        do {
            bytes[n++] = static_cast<uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n > 1) {
            out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
        }
        out.push_back(bytes[0]);
    };
    putSub(oid[0] * 40 + oid[1]);
    for (size_t i = 2; i < oid.size(); ++i) {
        putSub(oid[i]);
    }
    return out;
}

// A bounded reader of BER elements.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;

    bool element(uint8_t& tag, std::span<const uint8_t>& content) {
        if (bytes.size() - at < 2) {
            return false;
        }
        tag = bytes[at++];
        size_t length = bytes[at++];
        if (length & 0x80) {
            const size_t n = length & 0x7F;
            if (n == 0 || n > 4 || bytes.size() - at < n) {
                return false;
            }
            length = 0;
            for (size_t i = 0; i < n; ++i) {
                length = (length << 8) | bytes[at++];
            }
        }
        if (bytes.size() - at < length) {
            return false;
        }
        content = bytes.subspan(at, length);
        at += length;
        return true;
    }
    bool expect(uint8_t wanted, std::span<const uint8_t>& content) {
        uint8_t tag = 0;
        return element(tag, content) && tag == wanted;
    }
    bool done() const { return at == bytes.size(); }
};

bool readInteger(std::span<const uint8_t> content, int32_t& v) {
    if (content.empty() || content.size() > 4) {
        return false;
    }
    uint32_t u = (content[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (uint8_t b : content) {
        u = (u << 8) | b;
    }
    v = static_cast<int32_t>(u);
    return true;
}

bool readOid(std::span<const uint8_t> content, Oid& oid) {
    oid.clear();
    uint64_t v = 0;
    bool first = true;
    size_t digits = 0;
    for (uint8_t b : content) {
        v = (v << 7) | (b & 0x7F);
        if (++digits > 5 || v > 0xFFFFFFFFu) {
            return false;
        }
        if (b & 0x80) {
            continue;
        }
        if (first) {
            const uint32_t head = static_cast<uint32_t>(v);
            oid.push_back(head < 80 ? head / 40 : 2);
            oid.push_back(head < 80 ? head % 40 : head - 80);
            first = false;
        } else {
            oid.push_back(static_cast<uint32_t>(v));
        }
        v = 0;
        digits = 0;
    }
    return digits == 0 && !oid.empty();
}

} // namespace

size_t SnmpCommandTailLength(std::span<const uint8_t> command) {
    const size_t n = command.size();
    size_t t = encodedValueLength(static_cast<uint32_t>(n + 3)) + encodedValueLength(kTailMarker) +
               encodedValueLength(static_cast<uint32_t>((n >> 8) & 0xFF)) +
               encodedValueLength(static_cast<uint32_t>(n & 0xFF));
    for (uint8_t b : command) {
        t += encodedValueLength(b);
    }
    return t;
}

size_t CreateSNMPCommand(std::span<const uint8_t> command, std::string_view community, uint8_t* out,
                         size_t outSize) {
    const size_t n = command.size();
    // Every tail value must be one byte wide before encoding, every length one byte.
    if (out == nullptr || community.empty() || n + 3 > 0xFF) {
        return 0;
    }
    const size_t t = SnmpCommandTailLength(command);
    const size_t oidLength = sizeof(kCommandOidPrefix) + t;
    const size_t bindLength = 2 + oidLength + 2;
    const size_t listLength = 2 + bindLength;
    const size_t pduLength = sizeof(kRequestFields) + 2 + listLength;
    const size_t messageLength = sizeof(kVersion1) + 2 + community.size() + 2 + pduLength;
    if (messageLength > kSnmpShortLength || 2 + messageLength > outSize) {
        return 0;
    }
    size_t at = 0;
    auto put = [&](uint8_t b) { out[at++] = b; };
    auto putBytes = [&](const void* p, size_t len) {
        std::memcpy(out + at, p, len);
        at += len;
    };
    auto putValue = [&](uint32_t v) {
        if (v >= 0x80) {
            put(0x81);
            put(static_cast<uint8_t>(v - 0x80));
        } else {
            put(static_cast<uint8_t>(v));
        }
    };
    put(kBerSequence);
    put(static_cast<uint8_t>(messageLength));
    putBytes(kVersion1, sizeof(kVersion1));
    put(kBerOctetString);
    put(static_cast<uint8_t>(community.size()));
    putBytes(community.data(), community.size());
    put(kSnmpGetRequest);
    put(static_cast<uint8_t>(pduLength));
    putBytes(kRequestFields, sizeof(kRequestFields));
    put(kBerSequence);
    put(static_cast<uint8_t>(listLength));
    put(kBerSequence);
    put(static_cast<uint8_t>(bindLength));
    put(kBerOid);
    put(static_cast<uint8_t>(oidLength));
    putBytes(kCommandOidPrefix, sizeof(kCommandOidPrefix));
    putValue(static_cast<uint32_t>(n + 3));
    putValue(kTailMarker);
    putValue(static_cast<uint32_t>((n >> 8) & 0xFF));
    putValue(static_cast<uint32_t>(n & 0xFF));
    for (uint8_t b : command) {
        putValue(b);
    }
    put(kBerNull);
    put(0x00);
    return at;
}

std::optional<std::vector<uint8_t>> CommandFromOid(const Oid& oid) {
    const size_t prefix = kSnmpCommandOid.size();
    if (oid.size() < prefix + kTailHead ||
        !std::equal(kSnmpCommandOid.begin(), kSnmpCommandOid.end(), oid.begin())) {
        return std::nullopt;
    }
    const size_t n = oid.size() - prefix - kTailHead;
    if (oid[prefix] != n + 3 || oid[prefix + 1] != kTailMarker || oid[prefix + 2] != (n >> 8) ||
        oid[prefix + 3] != (n & 0xFF)) {
        return std::nullopt;
    }
    std::vector<uint8_t> command;
    for (size_t i = prefix + kTailHead; i < oid.size(); ++i) {
        if (oid[i] > 0xFF) {
            return std::nullopt;
        }
        command.push_back(static_cast<uint8_t>(oid[i]));
    }
    return command;
}

std::vector<uint8_t> EncodeSnmpMessage(const SnmpMessage& message) {
    std::vector<uint8_t> list;
    for (const SnmpVarBind& b : message.bindings) {
        std::vector<uint8_t> bind;
        putTlv(bind, kBerOid, oidContent(b.oid));
        putTlv(bind, b.valueTag, b.value);
        putTlv(list, kBerSequence, bind);
    }
    std::vector<uint8_t> pdu;
    putInteger(pdu, message.requestId);
    putInteger(pdu, message.errorStatus);
    putInteger(pdu, message.errorIndex);
    putTlv(pdu, kBerSequence, list);
    std::vector<uint8_t> body;
    putInteger(body, message.version);
    putTlv(body, kBerOctetString,
           std::span(reinterpret_cast<const uint8_t*>(message.community.data()),
                     message.community.size()));
    putTlv(body, message.pduType, pdu);
    std::vector<uint8_t> out;
    putTlv(out, kBerSequence, body);
    return out;
}

std::optional<SnmpMessage> DecodeSnmpMessage(std::span<const uint8_t> bytes) {
    Reader top{bytes};
    std::span<const uint8_t> body;
    if (!top.expect(kBerSequence, body) || !top.done()) {
        return std::nullopt;
    }
    SnmpMessage m;
    Reader r{body};
    std::span<const uint8_t> c;
    if (!r.expect(kBerInteger, c) || !readInteger(c, m.version)) {
        return std::nullopt;
    }
    if (!r.expect(kBerOctetString, c)) {
        return std::nullopt;
    }
    m.community.assign(reinterpret_cast<const char*>(c.data()), c.size());
    std::span<const uint8_t> pdu;
    if (!r.element(m.pduType, pdu) || !r.done()) {
        return std::nullopt;
    }
    Reader p{pdu};
    if (!p.expect(kBerInteger, c) || !readInteger(c, m.requestId) || !p.expect(kBerInteger, c) ||
        !readInteger(c, m.errorStatus) || !p.expect(kBerInteger, c) ||
        !readInteger(c, m.errorIndex)) {
        return std::nullopt;
    }
    std::span<const uint8_t> list;
    if (!p.expect(kBerSequence, list) || !p.done()) {
        return std::nullopt;
    }
    Reader l{list};
    while (!l.done()) {
        std::span<const uint8_t> bind;
        if (!l.expect(kBerSequence, bind)) {
            return std::nullopt;
        }
        Reader b{bind};
        SnmpVarBind vb;
        std::span<const uint8_t> value;
        if (!b.expect(kBerOid, c) || !readOid(c, vb.oid) || !b.element(vb.valueTag, value) ||
            !b.done()) {
            return std::nullopt;
        }
        vb.value.assign(value.begin(), value.end());
        m.bindings.push_back(std::move(vb));
    }
    return m;
}

} // namespace hl::engine
