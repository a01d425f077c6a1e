/*
 * Converts between a Pointer's values and the file's bytes in memory, both directions sharing the
 * header's offsets.
 */
#include "foundation/CalibInfoPrefFormat.h"

#include "foundation/ByteOrder.h"

#include <algorithm>

namespace hl::calibinfo {

std::vector<std::uint8_t> Encode(std::uint32_t apply, std::string_view colonPath) {
    // The extra zero-filled byte is the path's terminator: a 5-byte path gives 14 bytes with a
    // stored length of 6.
    std::vector<std::uint8_t> bytes(kPath + colonPath.size() + 1, 0);
    StoreBE32(bytes.data() + kApply, apply);
    StoreBE32(bytes.data() + kPathLength, static_cast<std::uint32_t>(colonPath.size() + 1));
    std::copy(colonPath.begin(), colonPath.end(), bytes.begin() + kPath);
    return bytes;
}

std::optional<Pointer> Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) {
        return std::nullopt;
    }
    // Held in 64 bits so that adding kPath to a length near 2^32 cannot wrap round and pass the
    // check.
    const std::uint64_t length = LoadBE32(bytes.data() + kPathLength);
    if (kPath + length > bytes.size()) {
        return std::nullopt;
    }
    Pointer p;
    p.apply = LoadBE32(bytes.data() + kApply);
    std::string_view text(reinterpret_cast<const char*>(bytes.data() + kPath),
                          static_cast<std::size_t>(length));
    p.path = std::string(text.substr(0, text.find('\0')));
    return p;
}

} // namespace hl::calibinfo
