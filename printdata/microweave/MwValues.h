// Bounds-checked view of a microweave resource as signed 16-bit little-endian values, over the
// print-data byte view.
#pragma once

#include "common/ByteView.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace hl::mw {

class MwValues {
public:
    MwValues() = default;
    explicit MwValues(std::span<const uint8_t> bytes) : m_bytes(bytes.data(), bytes.size()) {}

    // Whole values in the resource (a trailing odd byte is not a value).
    size_t count() const { return m_bytes.size() / 2; }
    // Values pos .. pos + n - 1 all lie in the resource.
    bool has(size_t pos, size_t n) const { return pos <= count() && n <= count() - pos; }
    // Value at `pos`; 0 outside the resource (callers check `has` first).
    int16_t at(size_t pos) const { return pos < count() ? m_bytes.le16s(2 * pos) : int16_t(0); }

private:
    hl::pd::ByteView m_bytes{nullptr, 0};
};

} // namespace hl::mw
