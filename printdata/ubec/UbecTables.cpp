// The once-per-job set-up of the UBEC pattern tables: for every dot-size table and every block
// of the mask, the levels at which the block's dot pattern changes (encode: level -> pattern
// index) and the patterns themselves (decode: pattern index -> pattern word).
#include "common/Status.h"
#include "ubec/Ubec.h"

#include <algorithm>
#include <limits>

namespace hl::ubec {

using pd::kStatusBadArgument;
using pd::kStatusBadResource;
using pd::kStatusOk;

namespace {

// The two generations' builds of these tables differ in how a level's cells are summed up and in
// what happens when a block has more patterns than its slots; both are named choices.
enum class CountForm {
    FiveBitFields, // n in bits 0-4, d1..d5 in the 5-bit fields above it
    Nibbles,       // one size: n; else n + sum of d(s) x 16^s
};
enum class PastLimit {
    MergePairs, // keep pattern_limit slots, two neighbouring patterns sharing a slot
    Refuse,     // the block cannot be built
};
struct UbecTableRules {
    CountForm count;
    PastLimit pastLimit;
};
constexpr UbecTableRules kUbecRulesD{CountForm::FiveBitFields, PastLimit::MergePairs};
constexpr UbecTableRules kUbecRulesE{CountForm::Nibbles, PastLimit::Refuse};

constexpr int32_t kBlockWidth = 4;
constexpr int32_t kBlockHeight = 2;
constexpr int32_t kCells = kBlockWidth * kBlockHeight;
constexpr int32_t kRankBits = 3;
constexpr int32_t kMaxCount = 31; // the widest count that fits a 5-bit field
constexpr int32_t kLastLevel = kUbecLevels - 1;

struct KindShape {
    int32_t sizes;
    UbecKind kind;
    int32_t stride;
    int32_t limit;
};
constexpr KindShape kShapes[] = {
    {3, UbecKind::ThreeSizes, 32, 32},
    {5, UbecKind::FiveSizes, 48, 48},
    {1, UbecKind::OneSize, 32, 32},
};
constexpr KindShape kShapesE[] = {
    {1, UbecKind::OneSize, 32, 32},
    {3, UbecKind::ThreeSizes, 32, 32},
    {5, UbecKind::FiveSizes, 48, 48},
    {6, UbecKind::SixSizes, 56, 56},
};

// One block of the mask, split for counting.
struct Block {
    uint32_t threshold[kCells]; // ascending
    uint32_t perm;              // field q: the rank of cell q
    const uint32_t* extraRow;   // permutation per count, or null
    uint32_t extra[kMaxCount];  // extra thresholds, ascending
    int32_t extraCount;
};

// The cells of one level: n dots in all, d[s] of size s.
struct Count {
    uint32_t n = 0;
    uint32_t d[7] = {};
};

int32_t sizesOf(UbecKind kind) {
    switch (kind) {
    case UbecKind::OneSize:
        return 1;
    case UbecKind::ThreeSizes:
        return 3;
    case UbecKind::FiveSizes:
        return 5;
    case UbecKind::SixSizes:
        return 6;
    }
    return 1;
}

// Every threshold below A0 gets the largest size s whose amount A(s - 1) it is below.
Count countOf(UbecKind kind, const Block& b, const std::array<uint32_t, 8>& a) {
    Count c;
    const int32_t sizes = sizesOf(kind);
    for (int32_t q = 0; q < kCells; ++q) {
        const uint32_t t = b.threshold[q];
        if (t >= a[0]) {
            break;
        }
        ++c.n;
        int32_t size = sizes;
        while (size > 1 && t >= a[static_cast<size_t>(size - 1)]) {
            --size;
        }
        ++c.d[size];
    }
    for (int32_t e = 0; e < b.extraCount && b.extra[e] < a[0]; ++e) {
        ++c.n;
    }
    return c;
}

// The number the scan compares: a rise in it is a change of pattern.
template <CountForm F>
uint32_t keyOf(UbecKind kind, const Count& c) {
    if constexpr (F == CountForm::FiveBitFields) {
        return c.n | c.d[1] << 5 | c.d[2] << 10 | c.d[3] << 15 | c.d[4] << 20 | c.d[5] << 25;
    } else {
        if (kind == UbecKind::OneSize) {
            return c.n;
        }
        uint32_t key = c.n;
        for (int32_t s = 1; s <= 6; ++s) {
            key += c.d[s] << (4 * s);
        }
        return key;
    }
}

// The pattern word of a count: ranks from 0 up get the largest size first.
uint32_t patternOf(UbecKind kind, const Block& b, const Count& c) {
    const uint32_t perm = b.extraRow != nullptr ? b.extraRow[c.n - 1] : b.perm;
    const int32_t sizes = sizesOf(kind);
    // Codes (low, high) of the six levels of a five- or six-size table.
    static constexpr uint32_t kLow[7] = {0, 1, 2, 3, 3, 3, 3};
    static constexpr uint32_t kHigh[7] = {0, 0, 0, 0, 1, 2, 3};
    uint32_t word = 0;
    for (int32_t s = 0; s < kCells; ++s) {
        const uint32_t r = (perm >> (kRankBits * s)) & ((1u << kRankBits) - 1);
        if (kind == UbecKind::OneSize) {
            word |= (r < c.d[1] ? 1u : 0u) << (7 - s);
            continue;
        }
        int32_t size = 0;
        uint32_t below = 0;
        for (int32_t k = sizes; k >= 1; --k) {
            below += c.d[k];
            if (r < below) {
                size = k;
                break;
            }
        }
        if (kind == UbecKind::ThreeSizes) {
            word |= static_cast<uint32_t>(size) << (14 - 2 * s);
        } else {
            word |= kLow[size] << (14 - 2 * s) | kHigh[size] << (30 - 2 * s);
        }
    }
    return word;
}

// The patterns of one block and where each ends (the last always at level 255).
struct Scan {
    uint32_t pattern[kUbecLevels + 1];
    int32_t end[kUbecLevels + 1];
    int32_t count = 1; // the empty pattern
};

enum class ScanMode { Scanning, LookingBack, Final };

// Walks the levels two at a time, stepping back one level whenever the count has grown; the
// level before the last is followed by the last.
template <CountForm F>
void scanLevels(UbecKind kind, const Block& b, const UbecSizeTable& table, int32_t maxLevel,
                Scan* out) {
    out->pattern[0] = 0;
    uint32_t last = 0;
    Count remembered;
    ScanMode mode = ScanMode::Scanning;
    auto emit = [&](const Count& c, uint32_t key, int32_t start) {
        out->end[out->count - 1] = start - 1;
        out->pattern[out->count++] = patternOf(kind, b, c);
        last = key;
    };
    for (int32_t level = 2; level <= maxLevel;) {
        const Count c = countOf(kind, b, table.amount[static_cast<size_t>(level)]);
        const uint32_t key = keyOf<F>(kind, c);
        if (mode == ScanMode::Scanning) {
            if (key > last) {
                remembered = c;
                mode = ScanMode::LookingBack;
                --level;
                continue;
            }
        } else {
            if (key > last) {
                emit(c, key, level);
            } else if (mode == ScanMode::Final) {
                break;
            } else {
                ++level;
                emit(remembered, keyOf<F>(kind, remembered), level);
            }
            mode = ScanMode::Scanning;
        }
        if (level == maxLevel - 1) {
            mode = ScanMode::Final;
            level = maxLevel;
        } else {
            level += 2;
        }
    }
    out->end[out->count - 1] = kLastLevel;
}

// The level between two end levels a and b, through the linear scale.
bool mergedEnd(const UBEC_STRUCT_tag* u, int32_t a, int32_t b, int32_t* out) {
    const uint64_t k = uint64_t{u->level_to_linear[a]} + u->level_to_linear[b] + 1;
    const uint64_t s = k >> 9;
    if (s >= static_cast<uint64_t>(kUbecLevels)) {
        return false;
    }
    const uint64_t f = (k >> 1) & 255;
    const UBEC_LINEAR_SEGMENT_tag& seg = u->linear_to_level[s];
    *out = static_cast<int32_t>((seg.base + ((f * seg.slope) >> 8) + 16) >> 5);
    return true;
}

// Writes one block's encode and decode rows; false when the patterns cannot be fitted.
template <PastLimit P>
bool writeRows(const UBEC_STRUCT_tag* u, const Scan& scan, int32_t limit, uint8_t* encode,
               uint32_t* decode) {
    int32_t slotEnd[kUbecLevels + 1];
    int32_t slots = scan.count;
    if (scan.count <= limit) {
        std::copy_n(scan.pattern, scan.count, decode);
        std::fill(decode + scan.count, decode + limit, 0u);
        std::copy_n(scan.end, scan.count, slotEnd);
    } else if constexpr (P == PastLimit::Refuse) {
        return false;
    } else {
        slots = limit;
        const int32_t singles = 2 * limit - scan.count - 1;
        if (singles < 0) {
            return false; // more than two patterns per slot would be needed
        }
        int32_t p = 0;
        for (int32_t k = 0; k < singles; ++k, ++p) {
            decode[k] = scan.pattern[p];
            slotEnd[k] = scan.end[p];
        }
        for (int32_t k = singles; k < limit - 1; ++k, p += 2) {
            decode[k] = scan.pattern[p];
            if (!mergedEnd(u, scan.end[p], scan.end[p + 1], &slotEnd[k])) {
                return false;
            }
        }
        decode[limit - 1] = scan.pattern[p];
        slotEnd[limit - 1] = kLastLevel;
    }
    // Every level gets a slot, even where a merged end falls outside its neighbours.
    int32_t level = 0;
    for (int32_t k = 0; k < slots && level <= kLastLevel; ++k) {
        const int32_t end = k == slots - 1 ? kLastLevel : std::min(slotEnd[k], kLastLevel);
        for (; level <= end; ++level) {
            encode[level] = static_cast<uint8_t>(k);
        }
    }
    return true;
}

const KindShape* shapeOfE(int32_t sizes) {
    const auto* shape = std::find_if(std::begin(kShapesE), std::end(kShapesE),
                                     [&](const auto& s) { return s.sizes == sizes; });
    return shape == std::end(kShapesE) ? nullptr : shape;
}

} // namespace

int32_t ubec_x_initialize(UBEC_STRUCT_tag* u, std::span<pd::WORK_STRUCT_tag> work,
                          const UbecDotSizeInfo& smb) {
    // The record has room for kUbecMaxTables tables and kUbecMaxInks inks.
    if (smb.tables.size() > static_cast<size_t>(kUbecMaxTables) ||
        smb.ink_table.size() > static_cast<size_t>(kUbecMaxInks)) {
        return kStatusBadResource;
    }
    u->table_count = static_cast<int32_t>(smb.tables.size());
    u->ink_count = static_cast<int32_t>(smb.ink_table.size());
    for (int32_t i = 0; i < u->ink_count; ++i) {
        if (smb.ink_table[i] < 0 || smb.ink_table[i] >= u->table_count) {
            return kStatusBadArgument;
        }
        u->ink[i].table_index = smb.ink_table[i];
    }
    uint64_t decodeWords = 0;
    for (int32_t t = 0; t < u->table_count; ++t) {
        const auto* shape =
            std::find_if(std::begin(kShapes), std::end(kShapes),
                         [&](const auto& s) { return s.sizes == smb.tables[t].sizes; });
        if (shape == std::end(kShapes)) {
            return kStatusBadArgument;
        }
        u->table[t].kind = static_cast<int32_t>(shape->kind);
        u->table[t].decode_stride = shape->stride;
        u->table[t].pattern_limit = shape->limit;
        decodeWords += uint64_t{static_cast<uint32_t>(u->block_count)} * shape->stride;
    }
    const uint64_t encodeBytes =
        uint64_t{static_cast<uint32_t>(u->block_count)} * kUbecLevels * u->table_count;
    if (encodeBytes > std::numeric_limits<int32_t>::max() ||
        4 * decodeWords > std::numeric_limits<int32_t>::max()) {
        return pd::kStatusAllocFailed;
    }
    if (u->table_count > 0) {
        pd::WORK_STRUCT_tag* enc = &work[COLOR_WORK_UBEC_ENCODE_TBL];
        pd::WORK_STRUCT_tag* dec = &work[COLOR_WORK_UBEC_DECODE_TBL];
        if (const int32_t rc = pd::get_work_mem(enc, static_cast<uint32_t>(encodeBytes), 1);
            rc != kStatusOk) {
            return rc;
        }
        if (const int32_t rc = pd::get_work_mem(dec, static_cast<uint32_t>(4 * decodeWords), 1);
            rc != kStatusOk) {
            return rc;
        }
        uint8_t* e = static_cast<uint8_t*>(enc->address);
        uint32_t* d = static_cast<uint32_t*>(dec->address);
        for (int32_t t = 0; t < u->table_count; ++t) {
            u->table[t].encode = e;
            u->table[t].decode = d;
            e += static_cast<size_t>(u->block_count) * kUbecLevels;
            d += static_cast<size_t>(u->block_count) *
                 static_cast<size_t>(u->table[t].decode_stride);
        }
    }
    if (u->ink_count > u->offset_count || u->dither_offset == nullptr) {
        return kStatusBadArgument;
    }
    bool onGrid = true;
    for (int32_t i = 0; i < u->ink_count; ++i) {
        const uint8_t* o = u->dither_offset + 6 * i;
        u->ink[i].offset_x = (o[1] != 0 ? o[0] * u->mask_width / o[1] : 0) + o[2];
        u->ink[i].offset_y = (o[4] != 0 ? o[3] * u->mask_height / o[4] : 0) + o[5];
        onGrid = onGrid && u->ink[i].offset_x % kBlockWidth == 0 &&
                 u->ink[i].offset_y % kBlockHeight == 0;
    }
    if (u->block_width != kBlockWidth || u->block_height != kBlockHeight || !onGrid ||
        u->ubec_mode != 0 || u->mask_option != 0 || u->extra_total > kMaxCount - u->block_cells ||
        u->extra_total < 0 || u->dither_mask == nullptr) {
        return kStatusBadResource;
    }
    // A rank of 8 or more would spill into the next cell's field of the permutation.
    const size_t values = static_cast<size_t>(u->block_count) * kCells;
    if (std::any_of(u->dither_mask, u->dither_mask + values,
                    [](uint16_t v) { return v >> 12 >= kCells; })) {
        return kStatusBadResource;
    }
    const int32_t rowWords = kCells + u->extra_total;
    const int32_t maxLevel = std::min(u->max_level, kLastLevel);
    for (int32_t t = 0; t < u->table_count; ++t) {
        const UBEC_TABLE_STRUCT_tag& tab = u->table[t];
        const auto kind = static_cast<UbecKind>(tab.kind);
        for (int32_t bi = 0; bi < u->block_count; ++bi) {
            Block b{};
            const uint16_t* v = u->dither_mask + static_cast<size_t>(bi) * kCells;
            for (int32_t q = 0; q < kCells; ++q) {
                b.threshold[q] = v[q] & 0xFFFu;
                b.perm |= static_cast<uint32_t>(v[q] >> 12) << (kRankBits * q);
            }
            if (u->extra_info != nullptr) {
                b.extraRow = u->extra_info + static_cast<size_t>(bi) * rowWords;
                for (int32_t q = 0; q < kCells; ++q) {
                    const int32_t m = u->extra_count[q];
                    const uint32_t lo = b.threshold[q];
                    const uint32_t hi = q + 1 < kCells ? b.threshold[q + 1]
                                                       : static_cast<uint32_t>(u->mask_max - 1);
                    for (int32_t k = 1; k <= m; ++k) {
                        b.extra[b.extraCount++] = ((m + 1 - k) * lo + k * hi) / (m + 1);
                    }
                }
            }
            Scan scan;
            scanLevels<kUbecRulesD.count>(kind, b, smb.tables[t], maxLevel, &scan);
            if (!writeRows<kUbecRulesD.pastLimit>(u, scan, tab.pattern_limit,
                           tab.encode + static_cast<size_t>(bi) * kUbecLevels,
                           tab.decode + static_cast<size_t>(bi) * tab.decode_stride)) {
                return kStatusBadResource;
            }
        }
    }
    return kStatusOk;
}

int32_t ubec_block_capacity(int32_t sizes) {
    const KindShape* shape = shapeOfE(sizes);
    return shape != nullptr ? shape->limit : -1;
}

int32_t ubec_build_block(const uint32_t* thresholds, const uint32_t* ranks,
                         const UbecSizeTable& table, uint8_t* level_row, uint32_t* patterns) {
    const KindShape* shape = shapeOfE(table.sizes);
    if (shape == nullptr) {
        return kStatusBadArgument;
    }
    Block b{};
    for (int32_t q = 0; q < kCells; ++q) {
        if (ranks[q] >= static_cast<uint32_t>(kCells)) {
            return kStatusBadArgument;
        }
        b.threshold[q] = thresholds[q];
        b.perm |= ranks[q] << (kRankBits * q);
    }
    Scan scan;
    scanLevels<kUbecRulesE.count>(shape->kind, b, table, kLastLevel, &scan);
    return writeRows<kUbecRulesE.pastLimit>(nullptr, scan, shape->limit, level_row, patterns)
               ? kStatusOk
               : kStatusBadArgument;
}

} // namespace hl::ubec
