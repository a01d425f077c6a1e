/*
 * Reads numbered resources into the set of threshold matrices, one matrix per distinct resource
 * number, and records for each ink its matrix and its start offset. QZVSetDitherMatrix builds the
 * set: it resolves the numbers, directly or through a switch resource, and has
 * read_matrix_resource decode each matrix by its tag. QZVSetDitherOffsetRes may then replace the
 * offsets; it needs the finished set because it scales by the matrix sizes. QZVDeleteDitherMatrix
 * gives the blocks back to the memory manager. Resource bytes are used only between QZVGetResource
 * and QZVFreeResource, so everything needed later is copied out before the release.
 */
#include "gen-e/library/QzvDither.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvDitherLayout.h"

#include "common/ByteView.h"
#include "ubec/UbecLayout.h"

#include <cstring>

namespace hl::genE {

namespace {

using pd::ByteView;
namespace ul = hl::ubec::layout;
using namespace layout;

// For any count from 4 up, the first ink_count positions hold each of the inks 0 to ink_count - 1
// once, so no ink is missed or written twice. With 3 inks position 0 would name ink 3, which does
// not exist; hence the plain order below 4.
constexpr int32_t kEntryOrder[kDitherMaxInks] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9};

bool hasTag(ByteView r, const std::array<uint8_t, 4>& tag) {
    return r.has(kKindTag, 4) && std::memcmp(r.data() + kKindTag, tag.data(), 4) == 0;
}

// Where a version 2 dither resource keeps the offsets for one ink count: `at` is the byte position
// and `pairs` the number of h, v pairs of 16-bit words.
struct OffsetTable {
    int32_t inks;
    size_t at;
    int32_t pairs;
};
// Ten inks share the table of eight and take their last two offsets from kTenInkExtra. Counts 2, 3
// and 9 have no row, so a resource with tables is refused for them.
constexpr OffsetTable kOffsetTables[] = {{4, kDtTable4, 4}, {5, kDtTable6, 5}, {6, kDtTable6, 6}, {7, kDtTable7, 7},
                                         {8, kDtTable8, 8}, {10, kDtTable8, 8}};
constexpr HV_STRUCT_TAG kTenInkExtra[2] = {{100, 70}, {250, 110}};

// The size is worked out in 64 bits and checked before it is narrowed. The largest UBEC matrix,
// 0x8000 by 0x8000, would need 2^32 bytes, which would become 0 in 32 bits; it is refused here.
uint32_t* takeWords(MemManageBlock* memory, uint64_t words, int32_t* error) {
    if (words * 4 > 0x7FFFFFFFu) {
        *error = kQzvAllocFailed;
        return nullptr;
    }
    return static_cast<uint32_t*>(QZVMemAlloc(memory, static_cast<uint32_t>(words * 4), 1, error));
}

// Interleaves two rows so that the pixels (x, y) and (x, y + 1) of an even y are neighbours. At
// width 4, (1, 0) goes to 2, (1, 1) to 3 and (0, 2) to 8. The height must be even, or the last row
// would spread past the end of the matrix.
size_t rowPairIndex(int32_t x, int32_t y, int32_t width) {
    return static_cast<size_t>(y - y % 2) * width + 2 * static_cast<size_t>(x) + (y % 2);
}

// Decodes a UBEC matrix of version 1 or 2. Version 1 has no shifts and allows any block up to 4 by
// 4; version 2 is held to fixed block shapes. The cells lie block after block, and only RowPair
// mode turns them into pixel order.
int32_t readUbec(DITHER_MATRIX_INFO_STRUCT_TAG* m, ThreshSortMode mode, MemManageBlock* memory,
                 ByteView r) {
    if (!r.has(kUbVersion, 4)) {
        return kQzvBadUbec;
    }
    const uint32_t version = r.le32(kUbVersion);
    size_t data = 0;
    int64_t bw = 0, bh = 0, w = 0, h = 0, sx = 0, sy = 0;
    if (version == 1) {
        if (!r.has(0, kUbV1Data)) {
            return kQzvBadUbec;
        }
        bw = r.le32(kUbV1BlockWidth);
        bh = r.le32(kUbV1BlockHeight);
        w = r.le32(kUbV1Width);
        h = r.le32(kUbV1Height);
        data = kUbV1Data;
    } else if (version == 2) {
        if (!r.has(0, kUbV2PartStart)) {
            return kQzvBadUbec;
        }
        const uint64_t offset = r.le32(kUbV2DataOffset);
        const uint32_t cells = r.le32(kUbV2Cells);
        bw = r.le32(kUbV2BlockWidth);
        bh = r.le32(kUbV2BlockHeight);
        const uint32_t count = r.le32(kUbV2BlockCount);
        w = r.le32(kUbV2Width);
        h = r.le32(kUbV2Height);
        sx = static_cast<int32_t>(r.le32(kUbV2ShiftH));
        sy = static_cast<int32_t>(r.le32(kUbV2ShiftV));
        // The cell count has to agree with the block shape: 8 for 4 by 2 or 2 by 4, 16 for 4 by 4.
        // The block count must also fill the matrix exactly, so 64 by 32 pixels in blocks of 8
        // cells need 256 blocks. At most one of the two shifts may be positive.
        const bool shape = (cells == 8 && ((bw == 4 && bh == 2) || (bw == 2 && bh == 4))) ||
                           (cells == 16 && bw == 4 && bh == 4);
        if (offset != uint64_t{r.le32(kUbV2PartLength)} + kUbV2PartStart || !shape ||
            w % 2 != 0 || h % 2 != 0 || w == 0 || h == 0 ||
            uint64_t(count) * uint64_t(bw * bh) != uint64_t(w * h) ||
            r.le32(kUbV2FullScale) != kUbFullScale || (sx > 0 && sy > 0)) {
            return kQzvBadUbec;
        }
        data = static_cast<size_t>(offset);
    } else {
        return kQzvBadUbec;
    }
    // A block or matrix of size 0, or a matrix not cut into whole blocks, is refused.
    if (bw <= 0 || bh <= 0 || bw > 4 || bh > 4 || w <= 0 || h <= 0 || w % bw != 0 ||
        h % bh != 0 || w > 0x8000 || h > 0x8000) {
        return kQzvBadUbec;
    }
    const uint64_t cells = uint64_t(w * h);
    if (!r.has(data, cells * 2)) {
        return kQzvBadUbec;
    }
    int32_t error;
    m->thresholds = takeWords(memory, cells, &error);
    if (m->thresholds == nullptr) {
        return error;
    }
    m->ranks = takeWords(memory, cells, &error);
    if (m->ranks == nullptr) {
        return error;
    }
    m->width = static_cast<int32_t>(w);
    m->height = static_cast<int32_t>(h);
    m->shift_h = static_cast<int32_t>(sx);
    m->shift_v = static_cast<int32_t>(sy);
    m->block_width = static_cast<int32_t>(bw);
    m->block_height = static_cast<int32_t>(bh);
    m->blocks_across = static_cast<int32_t>(w / bw);
    m->blocks_down = static_cast<int32_t>(h / bh);
    // Each 16-bit cell holds a threshold in its low 12 bits and a rank in its top 4. 0x3A5C gives
    // threshold 0xA5C and rank 3.
    for (uint64_t i = 0; i < cells; ++i) {
        const uint16_t v = r.le16(data + 2 * i);
        m->thresholds[i] = v & 0x0FFFu;
        m->ranks[i] = v >> 12;
    }
    if (mode != ThreshSortMode::RowPair) {
        return kQzvOk;
    }
    // Version 1 can bring blocks 1 or 3 cells wide or high. Sides of 2 or 4 make the matrix width
    // and height even, as rowPairIndex needs.
    if ((bw != 2 && bw != 4) || (bh != 2 && bh != 4)) {
        return kQzvBadUbec;
    }
    uint32_t* pairs = takeWords(memory, cells + 2, &error);
    if (pairs == nullptr) {
        return error;
    }
    const int32_t block_cells = static_cast<int32_t>(bw * bh);
    // A rank picks one of its own block's thresholds, so cell k receives thresholds[ranks[k]]. In
    // a matrix 8 wide with blocks of 4 by 2, block 3 starts at (4, 2); its cell 5 is pixel (5, 3)
    // and goes to word 2 x 8 + 10 + 1 = 27.
    for (int32_t b = 0; b < m->blocks_across * m->blocks_down; ++b) {
        const uint32_t* thresholds = m->thresholds + static_cast<size_t>(b) * block_cells;
        const uint32_t* ranks = m->ranks + static_cast<size_t>(b) * block_cells;
        const int32_t x0 = (b % m->blocks_across) * m->block_width;
        const int32_t y0 = (b / m->blocks_across) * m->block_height;
        for (int32_t k = 0; k < block_cells; ++k) {
            // Four bits can hold ranks up to 15, but a 4 by 2 block has only 8 thresholds; a
            // larger rank would read from the next block or past the array.
            if (ranks[k] >= static_cast<uint32_t>(block_cells)) {
                return kQzvBadUbec; // a rank outside the block
            }
            pairs[rowPairIndex(x0 + k % m->block_width, y0 + k / m->block_width, m->width)] =
                thresholds[ranks[k]];
        }
    }
    pairs[cells] = pairs[0];
    pairs[cells + 1] = pairs[1];
    // The old arrays can go only now that the loop has finished with them. Both releases are tried
    // before either result is looked at, and the matrix already owns the new array when an error
    // is returned.
    int32_t rc = QZVMemFree(memory, m->thresholds);
    const int32_t rc2 = QZVMemFree(memory, m->ranks);
    m->thresholds = pairs;
    m->ranks = nullptr;
    return rc != kQzvOk ? rc : rc2;
}

// Decodes a dither matrix of version 2 or 3, whose thresholds are a packed bit stream in row
// order. Only version 2 can carry offset tables; without them `offsets` is left as the caller
// passed it.
int32_t readDither(DITHER_MATRIX_INFO_STRUCT_TAG* m, HV_STRUCT_TAG* offsets, int32_t ink_count,
                   ThreshSortMode mode, MemManageBlock* memory, ByteView r) {
    if (!hasTag(r, dither_rc_id) || !r.has(0, kDtHeader)) {
        return kQzvBadDither;
    }
    const uint8_t version = r.u8(kDtVersion);
    if ((version == 2 && r.u8(kDtV2Zero) != 0) || (version == 3 && r.u8(kDtV3Zero) != 0) ||
        (version != 2 && version != 3)) {
        return kQzvBadDither;
    }
    const int32_t w = r.le16(kDtWidth);
    const int32_t h = r.le16(kDtHeight);
    if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0) {
        return kQzvBadDither;
    }
    const int32_t shift = version == 2 ? r.u8(kDtShift) : r.le16(kDtShift);
    // One shift value serves one axis, chosen by the direction byte; the other axis gets 0.
    const bool horizontal = (version == 2 ? r.u8(kDtV2Direction) : r.u8(kDtV3Direction)) != 0;
    m->shift_h = horizontal ? shift : 0;
    m->shift_v = horizontal ? 0 : shift;
    if (version == 2) {
        const uint8_t tables = r.u8(kDtV2Tables);
        if (tables == kDtTablesPresent) {
            if (ink_count == 1) {
                offsets[0] = {0, 0};
            } else {
                const OffsetTable* table = nullptr;
                for (const OffsetTable& t : kOffsetTables) {
                    if (t.inks == ink_count) {
                        table = &t;
                    }
                }
                if (table == nullptr || !r.has(table->at, 4 * size_t(table->pairs))) {
                    return kQzvBadDither;
                }
                // The pairs here are in ink order, unlike the entries of the switch and offset
                // resources, which go through dither_entry_ink.
                for (int32_t i = 0; i < table->pairs; ++i) {
                    offsets[i] = {r.le16(table->at + 4 * i), r.le16(table->at + 4 * i + 2)};
                }
                if (ink_count == 10) {
                    offsets[8] = kTenInkExtra[0];
                    offsets[9] = kTenInkExtra[1];
                }
            }
        } else if (tables != 0) {
            return kQzvBadDither;
        }
    }
    // Bits per threshold, as whole bytes plus further bits: 1 and 2 make 10. More than 32 would
    // not fit a threshold word.
    const uint32_t bits = r.u8(kDtWholeBytes) * 8u + r.u8(kDtMoreBits);
    if (bits == 0 || bits > 32) {
        return kQzvBadDither;
    }
    const uint64_t cells = uint64_t(w) * uint64_t(h);
    const size_t data = r.le16(kDtDataOffset);
    // The stream is not padded between thresholds, only its end is rounded up to a byte: 2 by 2
    // cells of 9 bits are 36 bits, so 5 bytes.
    if (!r.has(data, (cells * bits + 7) / 8)) {
        return kQzvBadDither;
    }
    int32_t error;
    m->thresholds = takeWords(memory, cells + 2, &error);
    if (m->thresholds == nullptr) {
        return error;
    }
    m->width = w;
    m->height = h;
    m->ranks = nullptr;
    const uint8_t* stream = r.data() + data;
    for (uint64_t i = 0; i < cells; ++i) {
        uint64_t value = 0;
        // Bits are taken lowest first, within each byte and within the value. At 10 bits,
        // threshold 1 starts at bit 10: its low 6 bits are the upper bits of byte 1 and its high 4
        // bits the lower bits of byte 2.
        for (uint32_t b = 0; b < bits; ++b) {
            const uint64_t bit = i * bits + b;
            value |= uint64_t((stream[bit / 8] >> (bit % 8)) & 1u) << b;
        }
        const int32_t x = static_cast<int32_t>(i % w);
        const int32_t y = static_cast<int32_t>(i / w);
        const size_t at = mode == ThreshSortMode::RowPair ? rowPairIndex(x, y, w) : size_t(i);
        m->thresholds[at] = static_cast<uint32_t>(value);
    }
    if (mode == ThreshSortMode::RowPair) {
        m->thresholds[cells] = m->thresholds[0];
        m->thresholds[cells + 1] = m->thresholds[1];
    }
    return kQzvOk;
}

} // namespace

int32_t dither_entry_ink(int32_t entry, int32_t ink_count) {
    return ink_count < 4 ? entry : kEntryOrder[entry];
}

bool is_switch_resource(const uint8_t* bytes, size_t length) {
    return hasTag(ByteView(bytes, length), switch_rc_id);
}

int32_t read_matrix_resource(DITHER_MATRIX_INFO_STRUCT_TAG* matrix, HV_STRUCT_TAG* offsets,
                             int32_t ink_count, ThreshSortMode mode, MemManageBlock* memory,
                             const uint8_t* bytes, size_t length) {
    if (matrix == nullptr || offsets == nullptr || memory == nullptr || bytes == nullptr) {
        return kQzvBadArgument;
    }
    const ByteView r(bytes, length);
    int32_t rc;
    // Any tag other than the UBEC one goes to readDither, which refuses what it does not know. A
    // switch resource that names another switch therefore ends in kQzvBadDither.
    if (hasTag(r, ul::kMaskId)) {
        rc = readUbec(matrix, mode, memory, r);
        for (int32_t i = 0; i < kDitherMaxInks; ++i) {
            offsets[i] = {0, 0};
        }
    } else {
        rc = readDither(matrix, offsets, ink_count, mode, memory, r);
    }
    if (rc != kQzvOk) {
        return rc;
    }
    // Needed for both kinds, as readUbec lets odd sizes through in Resource mode: a 9 by 9 matrix
    // of 3 by 3 blocks is refused only here. The test against 0 also catches negative odd shifts,
    // whose remainder is -1.
    if (matrix->width % 2 != 0 || matrix->height % 2 != 0 || matrix->shift_h % 2 != 0 ||
        matrix->shift_v % 2 != 0) {
        return kQzvBadDither;
    }
    return kQzvOk;
}

// `numbers` needs room for ink_count entries, at most kDitherMaxInks. The resource may list more
// inks than asked for; the rest are ignored. With 4 inks, the entries 40, 41, 42, 43 give ink 3
// number 40 and inks 0 to 2 numbers 41 to 43.
int32_t read_dt_switch(int32_t* numbers, int32_t ink_count, const uint8_t* bytes, size_t length) {
    const ByteView r(bytes, length);
    const size_t need = kSwEntries + 2 * size_t(ink_count);
    if (!r.has(0, need) || r.le32(kSwSize) < need || r.u8(kSwOne) != 1 || r.u8(kSwCount) < ink_count) {
        return kQzvBadSwitch;
    }
    for (int32_t i = 0; i < ink_count; ++i) {
        numbers[dither_entry_ink(i, ink_count)] = r.le16(kSwEntries + 2 * size_t(i));
    }
    return kQzvOk;
}

int32_t get_all_dt_res_no(int32_t* numbers, const uint8_t* bytes, size_t length,
                          int32_t ink_count, int32_t number) {
    if (is_switch_resource(bytes, length)) {
        return read_dt_switch(numbers, ink_count, bytes, length);
    }
    for (int32_t i = 0; i < ink_count; ++i) {
        numbers[i] = number;
    }
    return kQzvOk;
}

int32_t check_offset_res_header(const uint8_t* bytes, size_t length, int32_t ink_count) {
    const ByteView r(bytes, length);
    return hasTag(r, ul::kOffsetId) && r.has(kOfCount, 4) &&
                   r.le32(kOfCount) >= uint32_t(ink_count) &&
                   r.has(kOfEntries, kOfEntryBytes * size_t(ink_count))
               ? 0
               : 1;
}

// Bytes 0 to 2 are numerator, denominator and addend for h, bytes 3 to 5 the same for v.
// Multiplying first keeps the precision: 3/8 of width 100 plus 4 is 300 / 8 + 4 = 41, while
// dividing first would give 40. The product fits in 32 bits for any matrix the readers accept.
HV_STRUCT_TAG calc_offset(const uint8_t* e, int32_t width, int32_t height) {
    HV_STRUCT_TAG o{e[2], e[5]};
    if (e[1] != 0) {
        o.h += e[0] * width / e[1];
    }
    if (e[4] != 0) {
        o.v += e[3] * height / e[4];
    }
    return o;
}

DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* QZVSetDitherMatrix(int32_t number, int32_t ink_count,
                                                        ThreshSortMode mode, MemManageBlock* memory,
                                                        ResManageInfo* resources, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr || resources == nullptr || ink_count < 1 || ink_count > kDitherMaxInks) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* set = static_cast<DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG*>(
        QZVMemAlloc(memory, sizeof(DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG), 1, error));
    if (set == nullptr) {
        return nullptr;
    }
    size_t length = 0;
    const uint8_t* bytes = QZVGetResource(resources, number, error, &length);
    if (bytes == nullptr) {
        return nullptr;
    }
    int32_t numbers[kDitherMaxInks] = {};
    *error = get_all_dt_res_no(numbers, bytes, length, ink_count, number);
    if (*error != kQzvOk) {
        return nullptr;
    }
    // Kept in a variable because the bytes are released before the second use of the answer.
    const bool switched = is_switch_resource(bytes, length);
    if (!switched) {
        *error = read_matrix_resource(&set->matrices[0], set->offsets, ink_count, mode, memory,
                                      bytes, length);
        if (*error != kQzvOk) {
            return nullptr;
        }
    }
    if ((*error = QZVFreeResource(resources)) != kQzvOk) {
        return nullptr;
    }
    int32_t first_number[kDitherMaxInks];
    set->matrix_count = 0;
    // Inks with the same resource number share one matrix: the numbers 40, 41, 40, 40 give two
    // matrices and the ink indices 0, 1, 0, 0. Without a switch all numbers are equal, so every
    // ink gets index 0, the matrix already read above.
    for (int32_t ink = 0; ink < ink_count; ++ink) {
        int32_t index = -1;
        for (int32_t m = 0; m < set->matrix_count; ++m) {
            if (first_number[m] == numbers[ink]) {
                index = m;
            }
        }
        if (index == -1) {
            index = set->matrix_count;
            first_number[set->matrix_count++] = numbers[ink];
        }
        set->matrix_of_ink[ink] = index;
    }
    if (set->matrix_count == 0) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    if (switched) {
        HV_STRUCT_TAG local[kDitherMaxInks] = {}; // cleared once for the whole set
        for (int32_t m = 0; m < set->matrix_count; ++m) {
            bytes = QZVGetResource(resources, first_number[m], error, &length);
            if (bytes == nullptr) {
                return nullptr;
            }
            *error = read_matrix_resource(&set->matrices[m], local, ink_count, mode, memory, bytes,
                                          length);
            if (*error != kQzvOk) {
                return nullptr;
            }
            if ((*error = QZVFreeResource(resources)) != kQzvOk) {
                return nullptr;
            }
            // A matrix resource fills offsets for all inks, but only the inks that use this matrix
            // take theirs.
            for (int32_t ink = 0; ink < ink_count; ++ink) {
                if (set->matrix_of_ink[ink] == m) {
                    set->offsets[ink] = local[ink];
                }
            }
        }
    }
    *error = kQzvOk;
    return set;
}

// Replaces every offset in the set, including those from a dither matrix's own tables. ink_count
// must not exceed the count the set was built with, because matrix_of_ink is filled only that far.
int32_t QZVSetDitherOffsetRes(DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* set, int32_t number,
                              int32_t ink_count, ResManageInfo* resources) {
    if (set == nullptr || resources == nullptr || ink_count < 1 || ink_count > kDitherMaxInks) {
        return kQzvBadArgument;
    }
    int32_t error;
    size_t length = 0;
    const uint8_t* bytes = QZVGetResource(resources, number, &error, &length);
    if (bytes == nullptr) {
        return error;
    }
    if (check_offset_res_header(bytes, length, ink_count) != 0) {
        return kQzvBadOffsets;
    }
    // Done after the header check, so a refused resource leaves the old offsets in place. All ten
    // are cleared, which leaves 0 for inks beyond ink_count.
    for (HV_STRUCT_TAG& o : set->offsets) {
        o = {0, 0};
    }
    for (int32_t i = 0; i < ink_count; ++i) {
        const int32_t ink = dither_entry_ink(i, ink_count);
        const DITHER_MATRIX_INFO_STRUCT_TAG& m = set->matrices[set->matrix_of_ink[ink]];
        set->offsets[ink] =
            calc_offset(bytes + kOfEntries + kOfEntryBytes * size_t(i), m.width, m.height);
    }
    return QZVFreeResource(resources);
}

// The arrays are released before the set, since the set holds their pointers. A failed release
// does not stop the rest, and the first failure is the code returned. The set must not be used
// afterwards, whatever the result.
int32_t QZVDeleteDitherMatrix(DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* set, MemManageBlock* memory) {
    if (set == nullptr || memory == nullptr) {
        return kQzvBadArgument;
    }
    int32_t first = kQzvOk;
    for (int32_t m = 0; m < set->matrix_count && m < kDitherMaxInks; ++m) {
        for (uint32_t** array : {&set->matrices[m].thresholds, &set->matrices[m].ranks}) {
            const int32_t rc = QZVMemFree(memory, *array);
            *array = nullptr;
            if (first == kQzvOk) {
                first = rc;
            }
        }
    }
    const int32_t rc = QZVMemFree(memory, set);
    return first != kQzvOk ? first : rc;
}

} // namespace hl::genE
