/*
 * Builds three kinds of binary resource, each a header followed by packed data, and derives the
 * block values that a mask carries. The writers allocate header and data together, fill in fields
 * and data, then put the kind identifier and the total size last. Negative counts and totals mean
 * "compute it"; other values are stored as given, even if they disagree with the data.
 * UbecValuesFromMask cuts a mask into blocks and passes each through UbecBlockValues, whose output
 * format is what UbecMaskRes::values expects.
 */
#include "reswriter/UbecWriter.h"

#include "ubec/UbecLayout.h"

#include <algorithm>
#include <numeric>

namespace hl::res {

namespace L = hl::ubec::layout;

namespace {

// Stores the low byte first and lengthens the buffer with zeros if the field would pass its end.
void put32(std::vector<uint8_t>& b, size_t off, int32_t v) {
    if (b.size() < off + 4) {
        b.resize(off + 4);
    }
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        b[off + i] = static_cast<uint8_t>(u >> (8 * i));
    }
}

// Unlike put32 this does not grow the buffer, which must already reach past the identifier.
void putId(std::vector<uint8_t>& b, const std::array<uint8_t, 4>& id) {
    std::copy(id.begin(), id.end(), b.begin() + L::kKindId);
}

} // namespace

std::vector<uint8_t> WriteUbecMask(const UbecMaskRes& m) {
    // A 4 x 2 block has 8 cells, so 24 values give 3 blocks. A cell count of zero or less gives 0
    // blocks instead of a division by zero.
    const int32_t cells = m.block_cells >= 0 ? m.block_cells : m.block_width * m.block_height;
    const int32_t count = m.block_count >= 0
                              ? m.block_count
                              : (cells > 0 ? static_cast<int32_t>(m.values.size()) / cells : 0);
    const size_t valuesAt = m.version == 2 ? static_cast<size_t>(m.header_size) : L::kV1Values;
    // For version 2 the buffer covers at least the minimum header, even if header_size is smaller.
    // The values still start at header_size.
    std::vector<uint8_t> b(std::max<size_t>(valuesAt, L::kV2MinHeader) + 2 * m.values.size());
    if (m.version != 2) {
        b.resize(L::kV1Values + 2 * m.values.size());
    }
    put32(b, L::kVersion, m.version);
    if (m.version == 2) {
        put32(b, L::kV2HeaderSize, m.header_size);
        put32(b, L::kV2BlockCells, cells);
        put32(b, L::kV2BlockWidth, m.block_width);
        put32(b, L::kV2BlockHeight, m.block_height);
        put32(b, L::kV2BlockCount, count);
        put32(b, L::kV2MaskWidth, m.mask_width);
        put32(b, L::kV2MaskHeight, m.mask_height);
        put32(b, L::kV2MaskMax, m.mask_max);
        put32(b, L::kV2ShiftX, m.shift_x);
        put32(b, L::kV2ShiftY, m.shift_y);
        put32(b, L::kV2Option, m.option);
    } else {
        put32(b, L::kV1BlockCells, cells);
        put32(b, L::kV1BlockWidth, m.block_width);
        put32(b, L::kV1BlockHeight, m.block_height);
        put32(b, L::kV1BlockCount, count);
        put32(b, L::kV1MaskWidth, m.mask_width);
        put32(b, L::kV1MaskHeight, m.mask_height);
    }
    for (size_t i = 0; i < m.values.size(); ++i) {
        b[valuesAt + 2 * i] = static_cast<uint8_t>(m.values[i]);
        b[valuesAt + 2 * i + 1] = static_cast<uint8_t>(m.values[i] >> 8);
    }
    putId(b, L::kMaskId);
    // In version 2 the size is counted from where the values start, so padding behind them is left
    // out.
    const size_t written = m.version == 2 ? valuesAt + 2 * m.values.size() : b.size();
    put32(b, L::kTotalSize, m.total >= 0 ? m.total : static_cast<int32_t>(written));
    return b;
}

std::vector<uint16_t> UbecBlockValues(const std::vector<uint16_t>& ascending,
                                      const std::vector<uint8_t>& rankOfCell) {
    std::vector<uint16_t> v(ascending.size());
    for (size_t s = 0; s < v.size(); ++s) {
        const uint16_t rank = s < rankOfCell.size() ? rankOfCell[s] : 0;
        // The shift binds tighter than the OR: threshold 0x123 with rank 5 gives 0x5123. Only
        // ranks 0 to 15 fit, and a cell without a rank gets 0.
        v[s] = static_cast<uint16_t>((ascending[s] & 0xFFF) | rank << 12);
    }
    return v;
}

// Only whole blocks are taken: with width 10 and block width 4, columns 8 and 9 are skipped. Block
// sides must be positive for the loops to advance, and a block may have at most 16 cells for its
// ranks to fit.
std::vector<uint16_t> UbecValuesFromMask(const std::vector<uint16_t>& rows, int32_t width,
                                         int32_t height, int32_t block_width,
                                         int32_t block_height) {
    std::vector<uint16_t> out;
    const int32_t cells = block_width * block_height;
    for (int32_t by = 0; by + block_height <= height; by += block_height) {
        for (int32_t bx = 0; bx + block_width <= width; bx += block_width) {
            std::vector<uint16_t> t(static_cast<size_t>(cells));
            for (int32_t s = 0; s < cells; ++s) {
                t[s] =
                    rows[static_cast<size_t>(by + s / block_width) * width + bx + s % block_width];
            }
            std::vector<int32_t> order(static_cast<size_t>(cells));
            std::iota(order.begin(), order.end(), 0);
            // Stability keeps equal thresholds in cell order, so ties always rank the same way.
            std::stable_sort(order.begin(), order.end(),
                             [&](int32_t a, int32_t b) { return t[a] < t[b]; });
            std::vector<uint16_t> ascending(static_cast<size_t>(cells));
            std::vector<uint8_t> rank(static_cast<size_t>(cells));
            // `order` maps rank to cell and `rank` is its inverse. Thresholds 30, 10, 20 give
            // order 1, 2, 0, ascending 10, 20, 30 and ranks 2, 0, 1.
            for (int32_t r = 0; r < cells; ++r) {
                ascending[r] = t[order[r]];
                rank[order[r]] = static_cast<uint8_t>(r);
            }
            const auto v = UbecBlockValues(ascending, rank);
            out.insert(out.end(), v.begin(), v.end());
        }
    }
    return out;
}

std::vector<uint8_t> WriteUbecOffsets(const UbecOffsetRes& o) {
    const size_t at = static_cast<size_t>(o.data_offset);
    // The buffer holds at least 20 bytes before the entries are counted, so the header fits even
    // with a smaller data_offset.
    std::vector<uint8_t> b(std::max<size_t>(at, 20) + L::kOffEntryBytes * o.entries.size());
    put32(b, L::kVersion, o.version);
    put32(b, L::kOffDataOffset, o.data_offset);
    put32(b, L::kOffCount, o.count >= 0 ? o.count : static_cast<int32_t>(o.entries.size()));
    for (size_t i = 0; i < o.entries.size(); ++i) {
        std::copy(o.entries[i].begin(), o.entries[i].end(), b.begin() + at + 6 * i);
    }
    putId(b, L::kOffsetId);
    put32(b, L::kTotalSize, o.total >= 0 ? o.total : static_cast<int32_t>(b.size()));
    return b;
}

std::vector<uint8_t> WriteUbecExtra(const UbecExtraRes& e) {
    const size_t at = static_cast<size_t>(e.data_offset);
    std::vector<uint8_t> b(std::max<size_t>(at, L::kExtHeader) + L::kExtWordBytes * e.words.size());
    put32(b, L::kVersion, e.version);
    put32(b, L::kExtDataOffset, e.data_offset);
    put32(b, L::kExtRankBits, e.rank_bits);
    // The loop stops at the total field, so a long list of counts cannot run into it.
    for (size_t q = 0; q < e.counts.size() && L::kExtCounts + q < L::kExtTotal; ++q) {
        b[L::kExtCounts + q] = e.counts[q];
    }
    const int32_t sum = std::accumulate(e.counts.begin(), e.counts.end(), 0);
    put32(b, L::kExtTotal, e.sum >= 0 ? e.sum : sum);
    for (size_t i = 0; i < e.words.size(); ++i) {
        for (size_t k = 0; k < L::kExtWordBytes; ++k) {
            // Words take three bytes, low byte first: 0x123456 becomes 56 34 12, and the top eight
            // bits are dropped.
            b[at + 3 * i + k] = static_cast<uint8_t>(e.words[i] >> (8 * k));
        }
    }
    putId(b, L::kExtraId);
    put32(b, L::kTotalSize, e.total >= 0 ? e.total : static_cast<int32_t>(b.size()));
    return b;
}

} // namespace hl::res
