/*
 * Builds four generation-E resources as byte vectors: dither matrix, UBEC matrix, switch and
 * offsets. Each writer sizes a zero-filled buffer from its input, stamps the identifying tag and
 * fills in little-endian fields at offsets taken from the layout headers, then stores the payload.
 * Bytes that no step writes therefore stay zero. The writers share no state and do not validate
 * their input, so inconsistent dimensions or versions end up in the bytes as given.
 */
#include "reswriter/GenEWriter.h"

#include "gen-e/library/QzvDither.h"
#include "gen-e/library/QzvDitherLayout.h"

#include "foundation/ByteOrder.h"
#include "ubec/UbecLayout.h"

#include <algorithm>
#include <cstring>

namespace hl::res {

namespace {

namespace el = hl::genE::layout;

// Keeps only the low 16 bits, so a field of -1 is stored as 0xFFFF. There is no bounds check: the
// caller must have sized the buffer to cover both bytes.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    hl::StoreLE16(b.data() + at, static_cast<uint16_t>(v));
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    hl::StoreLE32(b.data() + at, v);
}
void tag(std::vector<uint8_t>& b, const std::array<uint8_t, 4>& id) {
    std::memcpy(b.data() + el::kKindTag, id.data(), 4);
}

} // namespace

std::vector<uint8_t> WriteGenEDither(const GenEDitherRes& d) {
    const size_t data = el::kDtTablesEnd;
    const size_t cells = static_cast<size_t>(d.width) * d.height;
    // The values form one continuous bit stream with no padding at row ends, and only the total is
    // rounded up to a byte: 3 cells of 12 bits make 36 bits, hence 5 bytes.
    std::vector<uint8_t> b(data + (cells * d.bits + 7) / 8, 0);
    tag(b, hl::genE::dither_rc_id);
    b[el::kDtVersion] = static_cast<uint8_t>(d.version);
    put16(b, el::kDtDataOffset, static_cast<uint32_t>(data));
    put16(b, el::kDtWidth, d.width);
    put16(b, el::kDtHeight, d.height);
    // The value width is split into whole bytes and remaining bits: 12 is written as 1 and 4, 16
    // as 2 and 0.
    b[el::kDtWholeBytes] = static_cast<uint8_t>(d.bits / 8);
    b[el::kDtMoreBits] = static_cast<uint8_t>(d.bits % 8);
    if (d.version == 2) {
        b[el::kDtShift] = static_cast<uint8_t>(d.shift);
        b[el::kDtV2Tables] = d.offset_tables ? el::kDtTablesPresent : 0;
        b[el::kDtV2Direction] = d.horizontal ? 1 : 0;
        // The four tables take their pairs from the front of the same array, and they are filled
        // even when offset_tables is false; that flag changes only the presence byte.
        const std::pair<size_t, int32_t> tables[] = {
            {el::kDtTable4, 4}, {el::kDtTable6, 6}, {el::kDtTable7, 7}, {el::kDtTable8, 8}};
        for (const auto& [at, pairs] : tables) {
            for (int32_t i = 0; i < pairs; ++i) {
                put16(b, at + 4 * i, d.pairs[i][0]);
                put16(b, at + 4 * i + 2, d.pairs[i][1]);
            }
        }
    } else {
        // In this branch the shift takes 16 bits at the offset where version 2 has a single byte,
        // and no start tables are written.
        put16(b, el::kDtShift, d.shift);
        b[el::kDtV3Direction] = d.horizontal ? 1 : 0;
    }
    // Bits go in lowest first. With 12-bit values, cell 1 starts at stream bit 12: its low four
    // bits fill the upper half of byte 1 and the other eight fill byte 2. Cells without a value
    // stay zero, and surplus values are ignored.
    for (size_t i = 0; i < cells && i < d.values.size(); ++i) {
        for (int32_t bit = 0; bit < d.bits; ++bit) {
            const size_t at = i * d.bits + bit;
            if ((uint64_t{d.values[i]} >> bit) & 1u) {
                b[data + at / 8] |= static_cast<uint8_t>(1u << (at % 8));
            }
        }
    }
    return b;
}

std::vector<uint8_t> WriteGenEUbec(const GenEUbecRes& u) {
    const size_t data = u.version == 1 ? el::kUbV1Data : el::kUbV2PartStart;
    std::vector<uint8_t> b(data + 2 * u.values.size(), 0);
    tag(b, hl::ubec::layout::kMaskId);
    put32(b, el::kUbVersion, u.version);
    if (u.version == 1) {
        put32(b, el::kUbV1BlockWidth, u.block_width);
        put32(b, el::kUbV1BlockHeight, u.block_height);
        put32(b, el::kUbV1Width, u.width);
        put32(b, el::kUbV1Height, u.height);
    } else {
        const int32_t cells = u.block_width * u.block_height;
        put32(b, el::kUbV2DataOffset, static_cast<uint32_t>(data));
        put32(b, el::kUbV2Cells, cells);
        put32(b, el::kUbV2BlockWidth, u.block_width);
        put32(b, el::kUbV2BlockHeight, u.block_height);
        // A count of 0 or more is written as given. Otherwise it is derived: 8 x 4 values in 4 x 2
        // blocks give 32 / 8 = 4. Empty blocks give 0, which avoids a division by zero.
        put32(b, el::kUbV2BlockCount,
              u.block_count >= 0 ? u.block_count : (cells == 0 ? 0 : u.width * u.height / cells));
        put32(b, el::kUbV2Width, u.width);
        put32(b, el::kUbV2Height, u.height);
        put32(b, el::kUbV2FullScale, u.full_scale);
        put32(b, el::kUbV2ShiftH, u.shift_h);
        put32(b, el::kUbV2ShiftV, u.shift_v);
        put32(b, el::kUbV2PartLength, 0);
    }
    for (size_t i = 0; i < u.values.size(); ++i) {
        put16(b, data + 2 * i, u.values[i]);
    }
    return b;
}

std::vector<uint8_t> WriteGenESwitch(const std::vector<uint16_t>& numbers) {
    std::vector<uint8_t> b(el::kSwEntries + 2 * numbers.size(), 0);
    // The size field covers the whole resource, header included. The entry count below has one
    // byte, so it can express at most 255 entries.
    put32(b, el::kSwSize, static_cast<uint32_t>(b.size()));
    tag(b, hl::genE::switch_rc_id);
    b[el::kSwOne] = 1;
    b[el::kSwCount] = static_cast<uint8_t>(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        put16(b, el::kSwEntries + 2 * i, numbers[i]);
    }
    return b;
}

std::vector<uint8_t> WriteGenEOffsets(const std::vector<std::array<uint8_t, 6>>& entries) {
    std::vector<uint8_t> b(el::kOfEntries + el::kOfEntryBytes * entries.size(), 0);
    put32(b, 0, static_cast<uint32_t>(b.size()));
    tag(b, hl::ubec::layout::kOffsetId);
    put32(b, el::kOfCount, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(b.data() + el::kOfEntries + el::kOfEntryBytes * i, entries[i].data(), 6);
    }
    return b;
}

} // namespace hl::res
