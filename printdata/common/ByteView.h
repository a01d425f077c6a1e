// Bounds-checked read view of one resource (the bytes stay owned by the caller).
#pragma once

#include "foundation/ByteOrder.h"

#include <cstddef>
#include <cstdint>

namespace hl::pd {

// A view of `len` bytes at `data`; a null `data` is an empty view. Readers check has(off, n)
// before they read n bytes at off; the accessors themselves do not check.
class ByteView {
public:
    ByteView(const uint8_t* data, size_t len) : m_data(data), m_len(data == nullptr ? 0 : len) {}
    size_t size() const { return m_len; }
    const uint8_t* data() const { return m_data; }
    bool has(size_t off, size_t n) const { return off <= m_len && n <= m_len - off; }
    uint8_t u8(size_t off) const { return m_data[off]; }
    int8_t s8(size_t off) const { return static_cast<int8_t>(m_data[off]); }
    uint32_t le32(size_t off) const { return hl::LoadLE32(m_data + off); }
    uint32_t be32(size_t off) const { return hl::LoadBE32(m_data + off); }
    int16_t le16s(size_t off) const { return hl::LoadLEI16(m_data + off); }
    uint16_t le16(size_t off) const { return hl::LoadLE16(m_data + off); }
    int16_t be16s(size_t off) const { return hl::LoadBEI16(m_data + off); }
    uint16_t be16(size_t off) const { return hl::LoadBE16(m_data + off); }

private:
    const uint8_t* m_data;
    size_t m_len;
};

} // namespace hl::pd
