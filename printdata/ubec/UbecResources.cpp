// Readers of the UBEC dither mask, dither offsets and extra table into the working record.
#include "common/Status.h"
#include "ubec/Ubec.h"
#include "ubec/UbecLayout.h"

#include <algorithm>
#include <cstring>

namespace hl::ubec {

using pd::ByteView;
using pd::kStatusBadResource;
using pd::kStatusOk;

namespace {

// The length test comes first, so a resource too short to hold the id is answered with false and
// std::equal never reads past its end.
bool hasKind(ByteView res, const std::array<uint8_t, 4>& id) {
    return res.has(layout::kKindId, 4) &&
           std::equal(id.begin(), id.end(), res.data() + layout::kKindId);
}

// A word of the header, read only when the resource holds it.
bool word(ByteView res, size_t off, int32_t* out) {
    // On failure *out keeps its old value, so a caller that ignores the result goes on with
    // whatever it had put there.
    if (!res.has(off, 4)) {
        return false;
    }
    *out = static_cast<int32_t>(res.le32(off));
    return true;
}

// v & (v - 1) clears the lowest set bit: 8 & 7 is 0, while 12 & 11 leaves 8. The v > 0 test runs
// first because 0 would pass the bit test and the lowest int32_t would overflow in v - 1.
bool isPowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

constexpr int32_t kMaxMaskSide = 32767; // the ink halftone reads the mask size as signed 16 bits
constexpr int32_t kMaxBlockSide = 255;  // and the block size as 8 bits

} // namespace

// Runs before the resource readers. A null extra_info makes ubec_x_initialize build its blocks
// without extra thresholds, and a null dither_offset makes it refuse the job. The mask reader sets
// mask_option for version 2 only, so with a version 1 mask the 0 from here stands.
int32_t ubec_info_initialize(UBEC_STRUCT_tag* ubec) {
    ubec->ubec_mode = 0;
    ubec->extra_info = nullptr;
    ubec->dither_offset = nullptr;
    ubec->mask_option = 0;
    ubec->max_level = kUbecLevels - 1;
    return kStatusOk;
}

// Collects the header of either version into locals, checks the geometry, and only then sizes the
// work slot and unpacks the values. Record fields are written along the way, so after a failure
// status the record may be partly filled and must not be used.
int32_t set_ubec_dither_mask(UBEC_STRUCT_tag* u, std::span<pd::WORK_STRUCT_tag> work,
                             ByteView res) {
    int32_t version = 0;
    if (!hasKind(res, layout::kMaskId) || !word(res, layout::kVersion, &version)) {
        return kStatusBadResource;
    }
    size_t valuesAt = 0;
    int32_t cells = 0, bw = 0, bh = 0, count = 0, mw = 0, mh = 0;
    if (version == 1) {
        if (!word(res, layout::kV1BlockCells, &cells) || !word(res, layout::kV1BlockWidth, &bw) ||
            !word(res, layout::kV1BlockHeight, &bh) || !word(res, layout::kV1BlockCount, &count) ||
            !word(res, layout::kV1MaskWidth, &mw) || !word(res, layout::kV1MaskHeight, &mh)) {
            return kStatusBadResource;
        }
        // These fields have no word in the version 1 branch, so they get fixed values; shifts of 0
        // also pass the common range check further down.
        u->mask_shift_x = 0;
        u->mask_shift_y = 0;
        u->mask_max = layout::kV1MaskMax;
        valuesAt = layout::kV1Values;
    } else if (version == 2) {
        int32_t header = 0, total = 0;
        // One length check stands in for the per-word checks of version 1, which is why the
        // results of the word() calls below are ignored.
        if (!res.has(0, layout::kV2MinHeader)) {
            return kStatusBadResource;
        }
        word(res, layout::kTotalSize, &total);
        word(res, layout::kV2HeaderSize, &header);
        word(res, layout::kV2BlockCells, &cells);
        word(res, layout::kV2BlockWidth, &bw);
        word(res, layout::kV2BlockHeight, &bh);
        word(res, layout::kV2BlockCount, &count);
        word(res, layout::kV2MaskWidth, &mw);
        word(res, layout::kV2MaskHeight, &mh);
        word(res, layout::kV2MaskMax, &u->mask_max);
        word(res, layout::kV2ShiftX, &u->mask_shift_x);
        word(res, layout::kV2ShiftY, &u->mask_shift_y);
        word(res, layout::kV2Option, &u->mask_option);
        // A mask may be shifted along one axis at most.
        if (u->mask_shift_x > 0 && u->mask_shift_y > 0) {
            return kStatusBadResource;
        }
        // Negative shifts would move the mask position below 0.
        if (u->mask_shift_x < 0 || u->mask_shift_y < 0 || header < 0 || cells <= 0 || count < 0) {
            return kStatusBadResource;
        }
        // Each value takes two bytes: a header of 64 with 4 blocks of 8 cells must give a total of
        // 128. In 64 bits even the largest count and cells stay below the overflow limit.
        const int64_t expected = int64_t{header} + 2 * int64_t{count} * int64_t{cells};
        if (int64_t{total} != expected) {
            return kStatusBadResource;
        }
        valuesAt = static_cast<size_t>(header);
    } else {
        return kStatusBadResource;
    }
    // Besides setting the upper limits, this rules out zero before bw, bh and cells are used as
    // divisors below.
    if (cells <= 0 || cells > kUbecMaxCells || bw <= 0 || bh <= 0 || bw > kMaxBlockSide ||
        bh > kMaxBlockSide || mw <= 0 || mh <= 0 || mw > kMaxMaskSide || mh > kMaxMaskSide) {
        return kStatusBadResource;
    }
    // A shift of a whole tile or more says nothing a smaller one does not, and would overflow the
    // position arithmetic of the ink halftone.
    if (u->mask_shift_x >= mw || u->mask_shift_y >= mh) {
        return kStatusBadResource;
    }
    u->block_cells = cells;
    u->block_width = bw;
    u->block_height = bh;
    u->block_count = count;
    u->mask_width = mw;
    u->mask_height = mh;
    // The bits needed to number the cells, at least 2. For 8 cells the loop runs once, at v = 4,
    // and gives 3; for 9 cells it also runs at v = 8 and gives 4.
    u->rank_bits = 2;
    for (int32_t v = 4; v < cells; v *= 2) {
        ++u->rank_bits;
    }
    // The division drops any remainder, which the product test below catches: a width of 18 with
    // blocks of 4 gives 4 per row, and 4 x 4 is not 18.
    u->blocks_per_row = mw / bw;
    // The stored count must agree with the geometry: a 16 x 8 mask in 4 x 2 blocks has 128 / 8 =
    // 16 blocks.
    if (int64_t{bw} * bh != cells || int64_t{count} != int64_t{mw} * mh / cells) {
        return kStatusBadResource;
    }
    // Whole blocks only: a partial block row or column would index past the stored blocks.
    if (!isPowerOfTwo(u->blocks_per_row) || u->blocks_per_row * bw != mw || mh % bh != 0 ||
        count <= 0) {
        return kStatusBadResource;
    }
    const size_t values = static_cast<size_t>(count) * static_cast<size_t>(cells);
    // Earlier checks compare header words with each other; this one compares them with the bytes
    // really present, before memory is requested.
    if (!res.has(valuesAt, 2 * values)) {
        return kStatusBadResource;
    }
    pd::WORK_STRUCT_tag* slot = &work[COLOR_WORK_UBEC_DITHER_MASK];
    // The size fits 32 bits: the checks above keep values within 32767 x 32767, so twice that is
    // about 2.15 billion.
    if (const int32_t rc = pd::get_work_mem(slot, static_cast<uint32_t>(2 * values), 0);
        rc != kStatusOk) {
        return rc;
    }
    u->dither_mask = static_cast<uint16_t*>(slot->address);
    // ubec_x_initialize later splits each value into a threshold (low 12 bits) and a rank (top 4
    // bits).
    for (size_t i = 0; i < values; ++i) {
        u->dither_mask[i] = res.le16(valuesAt + 2 * i);
    }
    return kStatusOk;
}

int32_t set_ubec_dither_offset(UBEC_STRUCT_tag* u, std::span<pd::WORK_STRUCT_tag> work,
                               ByteView res) {
    int32_t version = 0, total = 0, dataAt = 0, count = 0;
    if (!hasKind(res, layout::kOffsetId) || !word(res, layout::kVersion, &version) ||
        version != 1 || !word(res, layout::kTotalSize, &total) ||
        !word(res, layout::kOffDataOffset, &dataAt) || !word(res, layout::kOffCount, &count)) {
        return kStatusBadResource;
    }
    // ubec_x_initialize needs at least one entry per ink and compares its ink count with this
    // field.
    u->offset_count = count;
    const int64_t entries = int64_t{layout::kOffEntryBytes} * count;
    // The sign tests come before the casts to size_t, which would turn a negative number into a
    // huge one. Since entries cannot exceed the 32-bit total, the cast in the allocation below
    // loses nothing.
    if (count <= 0 || dataAt < 0 || int64_t{total} != int64_t{dataAt} + entries ||
        !res.has(static_cast<size_t>(dataAt), static_cast<size_t>(entries))) {
        return kStatusBadResource;
    }
    pd::WORK_STRUCT_tag* slot = &work[COLOR_WORK_UBEC_DITHER_OFFSET];
    if (const int32_t rc = pd::get_work_mem(slot, static_cast<uint32_t>(entries), 0);
        rc != kStatusOk) {
        return rc;
    }
    u->dither_offset = static_cast<uint8_t*>(slot->address);
    std::memcpy(u->dither_offset, res.data() + dataAt, static_cast<size_t>(entries));
    return kStatusOk;
}

// Must follow set_ubec_dither_mask, whose block_cells, block_count and rank_bits fix how much data
// is expected here.
int32_t set_ubec_x_extra_resource(UBEC_STRUCT_tag* u, std::span<pd::WORK_STRUCT_tag> work,
                                  ByteView res) {
    int32_t version = 0, total = 0, dataAt = 0, rankBits = 0, sumWord = 0;
    if (u->dither_mask == nullptr || !hasKind(res, layout::kExtraId) ||
        !word(res, layout::kVersion, &version) || version != 1 ||
        !word(res, layout::kTotalSize, &total) || !word(res, layout::kExtDataOffset, &dataAt) ||
        !res.has(0, layout::kExtHeader)) {
        return kStatusBadResource;
    }
    // The count bytes end where the sum word begins; the mask reader keeps block_cells within
    // both that and extra_count.
    const int32_t cells = u->block_cells;
    int64_t sum = 0;
    // Entry q is the number of extra thresholds that ubec_x_initialize spreads between threshold q
    // and the next one.
    for (int32_t q = 0; q < cells; ++q) {
        u->extra_count[q] = res.u8(layout::kExtCounts + static_cast<size_t>(q));
        sum += u->extra_count[q];
    }
    word(res, layout::kExtTotal, &sumWord);
    u->extra_total = sumWord;
    if (int64_t{sumWord} != sum) {
        return kStatusBadResource;
    }
    word(res, layout::kExtRankBits, &rankBits);
    if (rankBits != u->rank_bits) {
        return kStatusBadResource;
    }
    // A block has one permutation word per possible dot count: 8 cells and 4 extras give 12 words,
    // so 16 blocks give 192. With 8 cells of rank_bits bits, a stored word takes rank_bits bytes,
    // here 3, or 576 bytes in all.
    const int64_t words = (int64_t{cells} + u->extra_total) * u->block_count;
    if (dataAt < 0 || int64_t{total} != int64_t{dataAt} + words * u->rank_bits) {
        return kStatusBadResource;
    }
    pd::WORK_STRUCT_tag* slot = &work[COLOR_WORK_UBEC_EXTRA_INFO];
    if (const int32_t rc = pd::get_work_mem(slot, static_cast<uint32_t>(4 * words), 0);
        rc != kStatusOk) {
        return rc;
    }
    u->extra_info = static_cast<uint32_t*>(slot->address);
    // The loop below unpacks three-byte words, so no other rank width is accepted.
    if (u->rank_bits != 3 ||
        !res.has(static_cast<size_t>(dataAt), static_cast<size_t>(words) * layout::kExtWordBytes)) {
        return kStatusBadResource;
    }
    // Low byte first: the bytes 88 C6 FA (hex) become 0xFAC688, whose eight 3-bit fields hold the
    // ranks 0 to 7 in order.
    for (int64_t i = 0; i < words; ++i) {
        const size_t at = static_cast<size_t>(dataAt) + static_cast<size_t>(i) * 3;
        u->extra_info[i] =
            res.u8(at) | uint32_t{res.u8(at + 1)} << 8 | uint32_t{res.u8(at + 2)} << 16;
    }
    return kStatusOk;
}

// A negative resource number means absent. The rows demand the mask and the offsets and leave the
// extra table optional: numbers 5, -1 and 7 for mask, extra and offsets give {1, 0, 1, 0}, which
// matches the second row.
int32_t chk_ubec_resource_set(const UBEC_STRUCT_tag* ubec, UbecResourceNumbers numbers) {
    // Rows {dither mask, extra table, dither offsets, fourth flag}, ended by -1.
    static constexpr int32_t req_ubec_resource_set[][4] = {
        {1, 1, 1, 0}, {1, 0, 1, 0}, {-1, 0, 0, 0}};
    const int32_t flags[4] = {numbers.dither >= 0 ? 1 : 0, numbers.extra >= 0 ? 1 : 0,
                              numbers.offsets >= 0 ? 1 : 0, 0};
    if (ubec->ubec_mode != 0) {
        return kStatusBadResource;
    }
    for (const auto& row : req_ubec_resource_set) {
        // Tested before the comparison so that the end row is never taken for a permitted set.
        if (row[0] == -1) {
            break;
        }
        if (std::equal(std::begin(row), std::end(row), std::begin(flags))) {
            return kStatusOk;
        }
    }
    return kStatusBadResource;
}

} // namespace hl::ubec
