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

// Where another generation's build of these tables differs, as named choices; only this
// generation's values are built.
enum class CountForm {
    FiveBitFields, // n in bits 0-4, d1..d5 in the 5-bit fields above it
};
enum class PastLimit {
    MergePairs, // keep pattern_limit slots, two neighbouring patterns sharing a slot
};
struct UbecTableRules {
    CountForm count;
    PastLimit pastLimit;
};
constexpr UbecTableRules kUbecRules{CountForm::FiveBitFields, PastLimit::MergePairs};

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

// One block of the mask, split for counting.
struct Block {
    uint32_t threshold[kCells]; // ascending
    uint32_t perm;              // field q: the rank of cell q
    const uint32_t* extraRow;   // permutation per count, or null
    uint32_t extra[kMaxCount];  // extra thresholds, ascending
    int32_t extraCount;
};

// Count code of one level: n and the number of cells per dot size.
uint32_t countCode(UbecKind kind, const Block& b, const std::array<uint32_t, 8>& a) {
    static_assert(kUbecRules.count == CountForm::FiveBitFields);
    uint32_t n = 0;
    uint32_t d[6] = {};
    for (int32_t q = 0; q < kCells; ++q) {
        const uint32_t t = b.threshold[q];
        if (t >= a[0]) {
            break;
        }
        ++n;
        int32_t size = 1;
        if (kind == UbecKind::ThreeSizes) {
            size = t < a[2] ? 3 : t < a[1] ? 2 : 1;
        } else if (kind == UbecKind::FiveSizes) {
            size = t < a[4] ? 5 : t < a[3] ? 4 : t < a[2] ? 3 : t < a[1] ? 2 : 1;
        }
        ++d[size];
    }
    for (int32_t e = 0; e < b.extraCount && b.extra[e] < a[0]; ++e) {
        ++n;
    }
    return n | d[1] << 5 | d[2] << 10 | d[3] << 15 | d[4] << 20 | d[5] << 25;
}

// The pattern word of a count code.
uint32_t patternOf(UbecKind kind, const Block& b, uint32_t code) {
    const uint32_t n = code & 31;
    const uint32_t perm = b.extraRow != nullptr ? b.extraRow[n - 1] : b.perm;
    auto field = [code](int32_t k) { return (code >> (5 * k)) & 31; };
    uint32_t word = 0;
    for (int32_t s = 0; s < kCells; ++s) {
        const uint32_t r = (perm >> (kRankBits * s)) & ((1u << kRankBits) - 1);
        uint32_t low = 0, high = 0;
        if (kind == UbecKind::OneSize) {
            word |= (r < field(1) ? 1u : 0u) << (7 - s);
            continue;
        }
        if (kind == UbecKind::ThreeSizes) {
            const uint32_t d3 = field(3), d2 = d3 + field(2), d1 = d2 + field(1);
            low = r < d3 ? 3 : r < d2 ? 2 : r < d1 ? 1 : 0;
        } else {
            const uint32_t d5 = field(5), d4 = d5 + field(4), d3 = d4 + field(3),
                           d2 = d3 + field(2), d1 = d2 + field(1);
            if (r < d5) {
                low = 3, high = 2;
            } else if (r < d4) {
                low = 3, high = 1;
            } else {
                low = r < d3 ? 3 : r < d2 ? 2 : r < d1 ? 1 : 0;
            }
        }
        word |= low << (14 - 2 * s) | high << (30 - 2 * s);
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

// Walks the levels two at a time, stepping back one level whenever the code has grown.
void scanLevels(UbecKind kind, const Block& b, const UbecSizeTable& table, int32_t maxLevel,
                Scan* out) {
    out->pattern[0] = 0;
    uint32_t last = 0, remembered = 0;
    ScanMode mode = ScanMode::Scanning;
    auto emit = [&](uint32_t code, int32_t start) {
        out->end[out->count - 1] = start - 1;
        out->pattern[out->count++] = patternOf(kind, b, code);
        last = code;
    };
    for (int32_t level = 2; level <= maxLevel;) {
        const uint32_t c = countCode(kind, b, table.amount[static_cast<size_t>(level)]);
        if (mode == ScanMode::Scanning) {
            if (c > last) {
                remembered = c;
                mode = ScanMode::LookingBack;
                --level;
                continue;
            }
        } else {
            if (c > last) {
                emit(c, level);
            } else if (mode == ScanMode::Final) {
                break;
            } else {
                ++level;
                emit(remembered, level);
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
bool writeRows(const UBEC_STRUCT_tag* u, const Scan& scan, int32_t limit, uint8_t* encode,
               uint32_t* decode) {
    int32_t slotEnd[kUbecLevels + 1];
    int32_t slots = scan.count;
    if (scan.count <= limit) {
        std::copy_n(scan.pattern, scan.count, decode);
        std::copy_n(scan.end, scan.count, slotEnd);
    } else {
        static_assert(kUbecRules.pastLimit == PastLimit::MergePairs);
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
            scanLevels(kind, b, smb.tables[t], maxLevel, &scan);
            if (!writeRows(u, scan, tab.pattern_limit,
                           tab.encode + static_cast<size_t>(bi) * kUbecLevels,
                           tab.decode + static_cast<size_t>(bi) * tab.decode_stride)) {
                return kStatusBadResource;
            }
        }
    }
    return kStatusOk;
}

} // namespace hl::ubec
