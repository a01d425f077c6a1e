// Record files and dictionaries for the record tests, written field by field
// at literal offsets so that they check the codec rather than repeat it.
#pragma once

#include "foundation/ByteOrder.h"
#include "foundation/Value.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace hl::test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t off, uint16_t v) {
    StoreLE16(b.data() + off, v);
}
inline void Put32(Bytes& b, size_t off, uint32_t v) {
    StoreLE32(b.data() + off, v);
}
inline void PutStr(Bytes& b, size_t off, std::string_view s) {
    std::memcpy(b.data() + off, s.data(), s.size());
}
inline void PutDate(Bytes& b, size_t off, std::initializer_list<uint16_t> six) {
    for (uint16_t v : six) {
        Put16(b, off, v);
        off += 2;
    }
}

// Sets the six numbers of the date group at the offset in a dictionary.
inline void SetDate(Value& d, size_t off, std::initializer_list<int> six) {
    char key[16];
    for (int v : six) {
        std::snprintf(key, sizeof key, "d2_%04zx", off);
        d[key] = v;
        off += 2;
    }
}

// The block every test record shares, in the current layout; dates are left
// to the caller (GMT words).
inline void PutBlock(Bytes& b, uint16_t status, uint32_t apply) {
    Put16(b, 0xa0, 512);
    PutStr(b, 0xa2, "SC-P7500");
    PutStr(b, 0xc4, "X4KE001234");
    Put16(b, 0xd0, status);
    Put32(b, 0xd2, apply);
    PutStr(b, 0xd6, "Eye-One");
    Put32(b, 0x130, 100213);
    Put16(b, 0x134, 23);
    Put16(b, 0x136, 45);
    PutStr(b, 0x138, "weekly");
}

// A measured record: header for `inks` inks and `patches` patches (ink codes
// 10, 11, ...), Lab value k = k / 4, table entry k of ink i = 16 k + i.
inline Bytes MeasuredRecord(uint32_t inks, uint32_t patches) {
    const uint32_t lab = 510 + 24 * patches;
    Bytes b(lab + 512 * inks, 0);
    Put32(b, 0x00, static_cast<uint32_t>(b.size()));
    Put32(b, 0x08, 400);
    Put32(b, 0x10, 256);
    Put32(b, 0x14, 12);
    Put32(b, 0x18, inks);
    for (uint32_t i = 0; i < inks; ++i) {
        Put32(b, 0x20 + 8 * i, lab + 512 * i);
        Put32(b, 0x24 + 8 * i, 10 + i);
    }
    PutBlock(b, 2, 0);
    Put32(b, 0x15c, patches);
    Put16(b, 0x160, 2);
    for (uint32_t k = 0; k < 3 * patches; ++k) {
        StoreLEF64(b.data() + 510 + 8 * k, k / 4.0);
    }
    for (uint32_t i = 0; i < inks; ++i) {
        for (uint32_t k = 0; k < 256; ++k) {
            Put16(b, lab + 512 * i + 2 * k, static_cast<uint16_t>(16 * k + i));
        }
    }
    return b;
}

// A record of the old layout (192-byte block, version 256, instrument "i1"):
// measured (status 2) with tables, or printed (status 1) and 352 bytes long.
inline Bytes OldRecord(bool measured, uint32_t inks, uint32_t patches) {
    const uint32_t lab = 352 + 24 * patches;
    Bytes b(measured ? lab + 512 * inks : 352, 0);
    if (measured) {
        Put32(b, 0x00, static_cast<uint32_t>(b.size()));
        Put32(b, 0x08, 400);
        Put32(b, 0x18, inks);
        for (uint32_t i = 0; i < inks; ++i) {
            Put32(b, 0x20 + 8 * i, lab + 512 * i);
            Put32(b, 0x24 + 8 * i, 10 + i);
        }
        for (size_t k = 352; k < b.size(); ++k) {
            b[k] = static_cast<uint8_t>(k * 7);
        }
    }
    Put16(b, 0xa0, 256);
    PutStr(b, 0xa2, "SC-P7500");
    PutStr(b, 0xc4, "X4KE001234");
    Put16(b, 0xd0, measured ? 2 : 1);
    PutStr(b, 0xd6, "i1");
    Put32(b, 0x130, 100213);
    Put32(b, 0x15c, measured ? patches : 0);
    return b;
}

} // namespace hl::test
