// Dot-size tables: resource reader, output adaptations, lookups and halftone thresholds.
#include "engine-b/halftone/DotSize.h"

#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/colour/CmInternal.h"
#include "engine-b/halftone/ColorHalftone.h"

#include <algorithm>
#include <cstring>

namespace hl::genB {

namespace {

// Reads a dot-size resource of one of several layouts into a single SmbTotalInfo, adapts it to the
// output and builds the halftone threshold tables from it. Colour records in cc2smb carry a colour
// code, a level curve and the index of a shared rate table in dot_rate, so several colours can use
// one table. get_smb_from_resource must run first, because the trans_ functions change its result
// in place. alt_set_color_smb_tbl comes last and matches colour codes exactly, so a catch-all
// record has to be expanded by trans_other_color before it. The readers return 0 on success, while
// read_dot_rate_body and the trans_ functions return 1.
constexpr int32_t kBad = kStatusBadResource;

// Largest shift s for which both full-scale forms (255 << s, (256 << s) - 1) fit 32 bits.
constexpr int32_t kMaxShift = 22;

// With shift 4, form 0 gives 255 << 4 = 4080 and form 1 gives (256 << 4) - 1 = 4095. The shift
// must already be checked against kMaxShift, or the result overflows.
int32_t fullScale(int32_t shift, int32_t form) {
    return form == 0 ? (255 << shift) : ((256 << shift) - 1);
}

// Gives each record the identity curve: a code is a table row times 256 plus a fraction, so level
// 10 becomes 2560, exactly row 10. Dot sizes go to zero because the untagged and version 2 layouts
// store none.
void resetCodes(SmbTotalInfo* info) {
    for (CC2SmbData& cc : info->cc2smb) {
        for (int32_t l = 0; l < kSmbLevels; ++l) {
            cc.level_code[l] = static_cast<uint16_t>(l * 256);
        }
    }
    for (SmbDotRateData& t : info->dot_rate) {
        std::fill(std::begin(t.dot_size), std::end(t.dot_size), 0);
    }
}

// Leaves level_code alone, so the record keeps the identity curve unless a version 5 code table
// replaces it.
void setRecord(SmbTotalInfo* info, int32_t i, int32_t code, int32_t table) {
    info->cc2smb[i].code = code;
    info->cc2smb[i].table = table;
}

// Descriptor of rates starting at `off`; an offset past the end gives an empty descriptor
// (the read then fails).
SmbRcRdInfo rates(const ByteView& b, size_t off, int32_t kind, int32_t value_bytes) {
    // The pointer stays within or just past the buffer and the length is 0, so the length test in
    // read_dot_rate_body refuses a table with at least one size.
    if (off > b.size()) {
        return {kind, value_bytes, b.data() + b.size(), 0};
    }
    return {kind, value_bytes, b.data() + off, b.size() - off};
}

// There is no header: the rates start at byte 0, 256 rows of three one-byte values, 768 bytes in
// all. The four bytes tested by get_smb_resource_version are therefore row 0 and the first rate of
// row 1.
int readUntagged(SmbTotalInfo* info, const ByteView& b) {
    info->table_num = info->cc_num = 1;
    setRecord(info, 0, kSmbOtherColours, 0);
    info->dot_rate[0].size_num = 3;
    info->dot_rate[0].max_value = 255;
    const SmbRcRdInfo d = rates(b, 0, 0, 1);
    return read_dot_rate_body(info, &d, 256) ? 0 : kBad;
}

int readV0V3(SmbTotalInfo* info, const ByteView& b, int32_t version) {
    if (!b.has(smb::kSizeNum, 10)) {
        return kBad;
    }
    const int32_t size_num = b.le16(smb::kSizeNum);
    const int32_t rows = b.le16(smb::kRows);
    if (size_num < 1 || size_num > 7 || (rows != 256 && rows != 512)) {
        return kBad;
    }
    // Version 0 keeps these defaults; only version 3 states its own value width and full scale.
    int32_t bytes = 1;
    int32_t max_value = 255;
    if (version == 3) {
        bytes = b.le16(smb::kBits) / 8;
        const int32_t shift = b.u8(smb::kShift);
        const int32_t form = b.le16(smb::kForm);
        if ((bytes != 1 && bytes != 2) || shift > kMaxShift || (form != 0 && form != 1)) {
            return kBad;
        }
        max_value = fullScale(shift, form);
    }
    // table_num and size_num must be set before read_dot_rate_body, which takes the number of
    // tables and the row width from info rather than from the descriptor.
    info->table_num = info->cc_num = 1;
    setRecord(info, 0, kSmbOtherColours, 0);
    SmbDotRateData& t = info->dot_rate[0];
    t.size_num = size_num;
    t.max_value = max_value;
    const SmbRcRdInfo d = rates(b, smb::kHeaderBytes, 0, bytes);
    if (!read_dot_rate_body(info, &d, rows)) {
        return kBad;
    }
    // The dot sizes lie behind the rates and a fixed gap, so their place depends on the table's
    // shape: 256 rows of 3 one-byte rates put them 768 bytes plus the gap after the header.
    const size_t sizes =
        smb::kHeaderBytes + size_t(rows) * size_t(size_num) * size_t(bytes) + smb::kV3SizesGap;
    if (!b.has(sizes, 2 * size_t(size_num))) {
        return kBad;
    }
    for (int32_t k = 0; k < size_num; ++k) {
        t.dot_size[k] = b.le16(sizes + 2 * k);
    }
    return 0;
}

int readV2(SmbTotalInfo* info, const ByteView& b) {
    if (!b.has(smb::kV2SizeNumOther, 6)) {
        return kBad;
    }
    const int32_t size1 = b.u8(smb::kV2SizeNumOther), size0 = b.u8(smb::kV2SizeNumBlack);
    const int32_t rows = b.le16(smb::kRows);
    const int32_t bytes1 = b.u8(smb::kV2BytesOther), bytes0 = b.u8(smb::kV2BytesBlack);
    // The three comparisons together hold both counts to 1..7, since size0 is at least 1 and no
    // larger than size1, which is at most 7.
    if (size1 < size0 || size0 < 1 || size1 > 7 || (rows != 256 && rows != 512)) {
        return kBad;
    }
    if ((bytes1 != 1 && bytes1 != 2) || (bytes0 != 1 && bytes0 != 2)) {
        return kBad;
    }
    info->table_num = info->cc_num = 2;
    // Code 0 gets a table of its own and all remaining colours share table 1. The catch-all stands
    // last because GetCC2SmbInfo stops at it.
    setRecord(info, 0, 0, 0);
    setRecord(info, 1, kSmbOtherColours, 1);
    info->dot_rate[1].size_num = size1;
    info->dot_rate[1].max_value = bytes1 == 1 ? 255 : 65535;
    info->dot_rate[0].size_num = size0;
    info->dot_rate[0].max_value = bytes0 == 1 ? 255 : 65535;
    // The resource stores table 1 first and table 0 behind it, so the descriptors below are in
    // table order, not in stored order. With 256 rows, 3 sizes and 2 bytes, table 0 starts 1536
    // bytes after the header.
    const size_t second = smb::kHeaderBytes + size_t(rows) * size_t(size1) * size_t(bytes1);
    const SmbRcRdInfo d[2] = {rates(b, second, 0, bytes0), rates(b, smb::kHeaderBytes, 0, bytes1)};
    return read_dot_rate_body(info, d, rows) ? 0 : kBad;
}

int readV4(SmbTotalInfo* info, const ByteView& b, const SmbGeneration& gen) {
    if (!b.has(smb::kSizeNum, 20)) {
        return kBad;
    }
    const int32_t rows = b.le16(smb::kRows);
    const int32_t bits = b.le16(smb::kBits);
    const int32_t shift = b.u8(smb::kShift);
    const int32_t form = b.le16(smb::kForm);
    const int32_t table_num = b.le16(smb::kV4TableNum);
    const int32_t cc_num = b.le16(smb::kV4ColourNum);
    if ((rows != 256 && rows != 512) || (bits != 8 && bits != 16) || shift > kMaxShift ||
        (form != 0 && form != 1) || table_num > 15) {
        return kBad;
    }
    // One slot stays free for the closing record that serves the other colours.
    if (cc_num < 1 || cc_num > kSmbMaxRecords - 1 ||
        !b.has(smb::kV4Colours, smb::kV4ColourBytes * size_t(cc_num))) {
        return kBad;
    }
    const int32_t bytes = bits / 8;
    uint32_t block_of_table[kSmbMaxTables] = {};
    SmbRcRdInfo d[kSmbMaxTables] = {};
    int32_t tables = 0;
    // Colours naming the same block offset share one table. Blocks 100, 200, 100 give tables 0, 1,
    // 0, and the header must then announce exactly two tables.
    for (int32_t i = 0; i < cc_num; ++i) {
        const size_t colour = smb::kV4Colours + smb::kV4ColourBytes * size_t(i);
        const uint32_t block = b.le32(colour + smb::kV4ColourBlock);
        int32_t t = 0;
        while (t < tables && block_of_table[t] != block) {
            ++t;
        }
        if (t == tables) {
            // Refusing a new block once table_num tables exist also keeps t inside the local
            // arrays. A table_num of 0 fails here at the first colour.
            if (tables == table_num || !b.has(block, smb::kV4BlockBytes)) {
                return kBad;
            }
            const int32_t size_num = b.le16(block + smb::kV4BlockSizeNum);
            if (size_num < 1 || size_num > 7) {
                return kBad;
            }
            SmbDotRateData& r = info->dot_rate[t];
            r.size_num = size_num;
            r.max_value = fullScale(shift, form);
            for (int32_t k = 0; k < size_num; ++k) {
                r.dot_size[k] =
                    b.le16(block + smb::kV4BlockDotSizes + smb::kV4BlockDotSizeStride * size_t(k));
            }
            // Kind 1: a block holds all rows of one dot size, then all rows of the next. The
            // descriptor is only collected here; the rates are read once every table is known.
            d[t] = rates(b, size_t(block) + smb::kV4BlockBytes, 1, bytes);
            block_of_table[t] = block;
            ++tables;
        }
        setRecord(info, i, rc_ink_code_to_enum_color(b.u8(colour), gen), t);
    }
    // Fewer distinct blocks than announced is an error too, as read_dot_rate_body would go on to
    // tables without a descriptor.
    if (tables != table_num) {
        return kBad;
    }
    info->table_num = table_num;
    info->cc_num = cc_num;
    // This record is not counted in cc_num. GetCC2SmbInfo finds it because it scans the whole
    // array, while loops bounded by cc_num pass it by.
    setRecord(info, cc_num, kSmbOtherColours, 0);
    return read_dot_rate_body(info, d, rows) ? 0 : kBad;
}

// Version 5: chunk directory of colours, value formats, target, tables, code formats and code
// tables.
struct Chunk {
    int32_t count = -1; // -1: absent
    // Absolute offset of the first element in the resource; size is the byte length of one
    // element.
    size_t elements = 0;
    int32_t size = 0;
};

// References run from a colour to its rate table and optional code table, from a rate table to its
// value format, and from a code table to its code format. Each index is checked against its
// chunk's count and each offset against the resource before use.
int readV5(SmbTotalInfo* info, const ByteView& b, const SmbGeneration& gen) {
    if (!b.has(smb::kChunkDir, 7)) {
        return kBad;
    }
    const uint32_t dir = b.le32(smb::kChunkDir);
    if (b.le16(smb::kSizeNum) != 256 || b.u8(smb::kV5RcType) > gen.last_index_mode ||
        !b.has(dir, 1)) {
        return kBad;
    }
    info->rc_type = b.u8(smb::kV5RcType);
    const int32_t n = b.u8(dir);
    // Chunks 0 to 3 are required, 4 and 5 optional.
    if (n > 6 || n < 4) {
        return kBad;
    }
    Chunk chunk[6];
    size_t pos = size_t(dir) + 1;
    for (int32_t c = 0; c < n; ++c) {
        if (!b.has(pos, 3)) {
            return kBad;
        }
        const int32_t id = b.u8(pos), count = b.u8(pos + 1), size = b.u8(pos + 2);
        pos += 3;
        if (!b.has(pos, size_t(count) * size_t(size))) {
            return kBad;
        }
        // A chunk with a higher id is stepped over by its stated size. A known id must have the
        // expected element size, 5 for colours (ink code and offset) and 4 otherwise, and may
        // appear only once.
        if (id <= 5) {
            if (size != (id == 0 ? 5 : 4) || chunk[id].count >= 0) {
                return kBad;
            }
            chunk[id] = {count, pos, size};
        }
        pos += size_t(count) * size_t(size);
    }
    for (int32_t id = 0; id < 4; ++id) {
        if (chunk[id].count < 0) {
            return kBad;
        }
    }
    // An absent chunk counts as empty, so a colour that names a code table is then refused by the
    // range check.
    const int32_t code_formats = std::max(chunk[4].count, 0);
    const int32_t code_tables = std::max(chunk[5].count, 0);
    // Returns the offset stored in element i, skipping the ink code of a colour: colour 2 is read
    // at elements + 11. It checks neither i nor the returned offset; callers must do both.
    auto element = [&](int32_t id, int32_t i) -> uint32_t {
        return b.le32(chunk[id].elements + size_t(i) * size_t(chunk[id].size) + (id == 0 ? 1 : 0));
    };
    if (chunk[2].count != 1 || !b.has(element(2, 0), 1) || b.u8(element(2, 0)) != 1) {
        return kBad;
    }
    if (chunk[3].count > kSmbMaxTables || chunk[0].count > kSmbMaxTables) {
        return kBad;
    }
    info->table_num = chunk[3].count;
    info->cc_num = chunk[0].count;

    for (int32_t t = 0; t < info->table_num; ++t) {
        const uint32_t off = element(3, t);
        if (!b.has(off, 6)) {
            return kBad;
        }
        const int32_t format = b.u8(off + 2), size_num = b.u8(off + 3), target = b.u8(off + 4);
        if (format >= chunk[1].count || size_num > 7 || target >= chunk[2].count) {
            return kBad;
        }
        const uint32_t vf = element(1, format);
        if (!b.has(vf, 4) || b.u8(vf) != 2) {
            return kBad;
        }
        const int32_t entries = b.u8(vf + 3);
        if (entries > 7 || !b.has(vf + 4, 6 * size_t(entries))) {
            return kBad;
        }
        // Behind the 6-byte head come size_num planes of 256 two-byte rates, then one index byte
        // per plane. With three sizes the planes take 1536 bytes and the indices start at off +
        // 1542.
        const size_t planes = size_t(off) + 6;
        const size_t indices = planes + size_t(size_num) * 256 * 2;
        if (!b.has(planes, size_t(size_num) * 256 * 2 + size_t(size_num))) {
            return kBad;
        }
        SmbDotRateData& r = info->dot_rate[t];
        r.size_num = size_num;
        r.max_value = b.le16(vf + 1);
        for (int32_t j = 0; j < size_num; ++j) {
            const int32_t k = b.u8(indices + j);
            if (k >= entries) {
                return kBad;
            }
            // With rc_type 0 a plane goes to the slot its index names, otherwise to its place in
            // storage. Indices 2, 0 fill slots 2 and 0 in the first case, 0 and 1 in the second;
            // the dot size follows its rates either way.
            const int32_t slot = info->rc_type == 0 ? k : j;
            r.dot_size[slot] = b.le16(vf + 4 + 6 * size_t(k));
            for (int32_t row = 0; row < kSmbLevels; ++row) {
                r.rate[row][slot] = b.le16(planes + (size_t(j) * 256 + size_t(row)) * 2);
            }
        }
    }

    for (int32_t i = 0; i < info->cc_num; ++i) {
        const size_t el = chunk[0].elements + 5 * size_t(i);
        const uint32_t off = element(0, i);
        if (!b.has(off, 2)) {
            return kBad;
        }
        const int32_t table = b.u8(off), code_table = b.u8(off + 1);
        if (table >= info->table_num) {
            return kBad;
        }
        setRecord(info, i, rc_ink_code_to_enum_color(b.u8(el), gen), table);
        // 255 means no code table, and the identity curve from resetCodes stays.
        if (code_table == 255) {
            continue;
        }
        if (code_table >= code_tables) {
            return kBad;
        }
        const uint32_t ct = element(5, code_table);
        if (!b.has(ct, 2 + 2 * 256)) {
            return kBad;
        }
        const int32_t format = b.u8(ct);
        // The code table names the rate table it belongs to, which must be the one this colour
        // uses.
        if (format >= code_formats || b.u8(ct + 1) != table) {
            return kBad;
        }
        const uint32_t cf = element(4, format);
        if (!b.has(cf, 4) || b.u8(cf + 2) != 2 || b.u8(cf + 3) != 8) {
            return kBad;
        }
        for (int32_t l = 0; l < kSmbLevels; ++l) {
            info->cc2smb[i].level_code[l] = b.le16(ct + 2 + 2 * size_t(l));
        }
    }
    return 0;
}

} // namespace

int32_t rc_ink_code_to_enum_color(int32_t ink_code) {
    return rc_ink_code_to_enum_color(ink_code, kSmbGenerationB);
}

// Codes outside the generation's range all become the catch-all code, so more than one record may
// carry it; trans_other_color refuses that.
int32_t rc_ink_code_to_enum_color(int32_t ink_code, const SmbGeneration& gen) {
    return ink_code >= 0 && ink_code <= gen.last_ink_code ? ink_code : kSmbOtherColours;
}

// Returns the stored version when the tag is present, -1 for data that looks like an untagged
// table and -10 for anything else, including a tagged resource too short to hold a version.
int32_t get_smb_resource_version(const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    if (b.has(smb::kTag, 4) && std::memcmp(res + smb::kTag, kSmbTag, 4) == 0) {
        return b.has(smb::kVersion, 4) ? static_cast<int32_t>(b.le32(smb::kVersion)) : -10;
    }
    if (b.has(0, 4) && res[0] == 0 && res[1] == 0 && res[2] == 0 && res[3] <= 20) {
        return -1;
    }
    return -10;
}

int get_smb_from_resource(SmbTotalInfo* info, const uint8_t* res, size_t len) {
    return get_smb_from_resource(info, res, len, kSmbGenerationB);
}

int get_smb_from_resource(SmbTotalInfo* info, const uint8_t* res, size_t len,
                          const SmbGeneration& gen) {
    if (info == nullptr || res == nullptr) {
        return kBad;
    }
    const int32_t version = get_smb_resource_version(res, len);
    // An unsupported version has its own status and leaves info untouched. A failure further on
    // returns kBad and may leave info partly filled.
    if (version == 1 || version < -1 || version > 5) {
        return kStatusSmbForm;
    }
    resetCodes(info);
    const ByteView b(res, len);
    switch (version) {
    case -1:
        return readUntagged(info, b);
    case 0:
    case 3:
        return readV0V3(info, b, version);
    case 2:
        return readV2(info, b);
    case 4:
        return readV4(info, b, gen);
    default:
        return readV5(info, b, gen);
    }
}

// Returns 1 on success and 0 on failure. `tables` needs one descriptor for each of the info's
// tables, in the same order.
int read_dot_rate_body(SmbTotalInfo* info, const SmbRcRdInfo* tables, int32_t rows) {
    if (info == nullptr || tables == nullptr || (rows != 256 && rows != 512)) {
        return 0;
    }
    const int32_t step = rows / 256; // 2: every second stored row is skipped
    for (int32_t l = 0; l < info->table_num && l < kSmbMaxTables; ++l) {
        const SmbRcRdInfo& d = tables[l];
        SmbDotRateData& t = info->dot_rate[l];
        if (d.data == nullptr || (d.kind != 0 && d.kind != 1) ||
            (d.value_bytes != 1 && d.value_bytes != 2) || t.size_num < 0 ||
            t.size_num > kSmbRateSlots) {
            return 0;
        }
        const size_t n = size_t(t.size_num);
        // This single check covers every index formed below, so value() needs no test of its own.
        if (size_t(rows) * n * size_t(d.value_bytes) > d.length) {
            return 0;
        }
        auto value = [&](size_t i) -> int32_t {
            const uint8_t* p = d.data + i * size_t(d.value_bytes);
            return d.value_bytes == 1 ? p[0] : int32_t(hl::LoadLE16(p));
        };
        for (int32_t r = 0; r < kSmbLevels; ++r) {
            for (size_t k = 0; k < n; ++k) {
                // Kind 0 stores the sizes of a row together, kind 1 the rows of a size. With 512
                // rows, 3 sizes, r = 10 and k = 1, the index is 10 * 2 * 3 + 1 = 61 or 512 + 20 =
                // 532.
                t.rate[r][k] = d.kind == 0 ? value(size_t(r) * step * n + k)
                                           : value(k * size_t(rows) + size_t(r) * step);
            }
        }
    }
    return 1;
}

// For one-bit output a three-size table is reduced to its third size, moved to slot 0, the slot
// alt_set_color_smb_tbl uses for one bit. A table with one size is left as it is, so a second call
// changes nothing.
int trans_dotrate_to_output_bit_per_color(SmbTotalInfo* info, int32_t out_bits) {
    if (info == nullptr) {
        return 0;
    }
    if (out_bits != 1 || info->rc_type == 5) {
        return 1;
    }
    for (int32_t l = 0; l < info->table_num && l < kSmbMaxTables; ++l) {
        SmbDotRateData& t = info->dot_rate[l];
        if (t.size_num == 1) {
            continue;
        }
        if (t.size_num != 3) {
            return 0;
        }
        for (auto& row : t.rate) {
            row[0] = row[2];
            row[1] = row[2] = 0;
        }
        t.dot_size[0] = t.dot_size[2];
        t.dot_size[1] = t.dot_size[2] = 0;
        t.size_num = 1;
    }
    return 1;
}

int trans_other_color(SmbTotalInfo* info, int32_t output_type) {
    return trans_other_color(info, output_type, kSmbGenerationB);
}

// Replaces the catch-all by a record for each colour of the output type that has none. With codes
// 0 and catch-all and a list of 0, 1, 2, 3, the catch-all becomes 1, and copies for 2 and 3 are
// appended. The copies share its table and curve. If no colour is missing, the catch-all stays.
int trans_other_color(SmbTotalInfo* info, int32_t output_type, const SmbGeneration& gen) {
    if (info == nullptr || output_type < 0 || output_type >= gen.output_types ||
        output_type >= kSmbOutputTypes || info->cc_num < 0 || info->cc_num > kSmbMaxRecords) {
        return 0;
    }
    int32_t other = -1;
    for (int32_t i = 0; i < info->cc_num; ++i) {
        if (info->cc2smb[i].code != kSmbOtherColours) {
            continue;
        }
        if (other >= 0) {
            return 0;
        }
        other = i;
    }
    if (other < 0) {
        return 1;
    }
    const CC2SmbData proto = info->cc2smb[other];
    bool first = true;
    const int32_t* list = OutputType2ColorInfoGV[output_type];
    for (int32_t c = 0; c < list[0]; ++c) {
        const int32_t code = list[1 + c];
        bool has = false;
        for (int32_t i = 0; i < info->cc_num && !has; ++i) {
            has = info->cc2smb[i].code == code;
        }
        if (has) {
            continue;
        }
        if (first) {
            info->cc2smb[other].code = code;
            first = false;
            continue;
        }
        if (info->cc_num >= kSmbMaxRecords) {
            return 0;
        }
        info->cc2smb[info->cc_num] = proto;
        info->cc2smb[info->cc_num].code = code;
        ++info->cc_num;
    }
    return 1;
}

int trans_smb_info(SmbTotalInfo* info, int32_t /*ignored*/, int32_t new_max) {
    if (info == nullptr || new_max < 1) {
        return 0;
    }
    for (int32_t l = 0; l < info->table_num && l < kSmbMaxTables; ++l) {
        SmbDotRateData& t = info->dot_rate[l];
        if (t.max_value < 1) {
            return 0;
        }
        for (auto& row : t.rate) {
            for (int32_t& v : row) {
                // Rounds to nearest in 64 bits: 128 of 255 rescaled to 1023 is (130944 + 127) /
                // 255 = 514, where plain division gives 513.
                const int64_t s = (int64_t(v) * new_max + t.max_value / 2) / t.max_value;
                if (s > INT32_MAX || s < INT32_MIN) {
                    return 0;
                }
                v = static_cast<int32_t>(s);
            }
        }
        // max_value must change with the rates, as alt_set_color_smb_tbl divides by it.
        t.max_value = new_max;
    }
    return 1;
}

CC2SmbData* GetCC2SmbInfo(SmbTotalInfo* info, int32_t code) {
    return GetCC2SmbInfo(info, code, kSmbGenerationB);
}

// Record order matters: the catch-all ends the search, so a record behind it is never reached. For
// codes 12 and 13 some generations prefer the code 0 record, provided it stands before the
// catch-all.
CC2SmbData* GetCC2SmbInfo(SmbTotalInfo* info, int32_t code, const SmbGeneration& gen) {
    if (info == nullptr) {
        return nullptr;
    }
    int32_t zero = -1;
    for (int32_t i = 0; i < kSmbMaxRecords; ++i) {
        CC2SmbData& cc = info->cc2smb[i];
        if (cc.code == code) {
            return &cc;
        }
        if (cc.code == kSmbOtherColours) {
            if (gen.black_serves_12_13 && (code == 12 || code == 13) && zero >= 0) {
                return &info->cc2smb[zero];
            }
            return &cc;
        }
        if (cc.code == 0) {
            zero = i;
        }
    }
    return nullptr;
}

SmbDotRateData* GetSmbInfo(SmbTotalInfo* info, int32_t code) {
    return GetSmbInfo(info, code, kSmbGenerationB);
}

// The result points into info, so changes through it affect every colour sharing the table. It is
// null when no record serves the code or the record's table index is out of range.
SmbDotRateData* GetSmbInfo(SmbTotalInfo* info, int32_t code, const SmbGeneration& gen) {
    const CC2SmbData* cc = GetCC2SmbInfo(info, code, gen);
    if (cc == nullptr || cc->table < 0 || cc->table >= kSmbMaxTables) {
        return nullptr;
    }
    return &info->dot_rate[cc->table];
}

// For each output colour, copies its table into the plane, bends it by the level curve, scales it
// to 4080 and derives the thresholds. `smb_info` must point to an SmbTotalInfo. Only index 1 of
// the middle dimension of `smb` is written.
int32_t alt_set_color_smb_tbl(SMB_STRUCT_tag (*smb)[3][512], uint32_t (*dot_rate)[256][8],
                              const void* smb_info, int32_t output_type, int32_t out_bits) {
    const auto* info = static_cast<const SmbTotalInfo*>(smb_info);
    if (smb == nullptr || dot_rate == nullptr || info == nullptr || output_type < 0) {
        return kStatusBadArgument;
    }
    if (out_bits != 1 && out_bits != 2) {
        return kStatusBadArgument;
    }
    const int32_t count = HalftoneOutColorNum(static_cast<uint32_t>(output_type));
    int32_t codes[kDotRatePlanes] = {};
    if (count > kDotRatePlanes ||
        GetHtOutColor(codes, kDotRatePlanes, static_cast<uint32_t>(output_type)) != count ||
        count <= 0) {
        return kStatusBadArgument;
    }
    void* handle = nullptr;
    int32_t err = 0;
    // Scratch for the new rates: the curve may read any row for any level, so writing straight
    // into the plane would spoil rows still to be read. From here on errors go through `result`,
    // so that the memory is freed at the end.
    auto* work = static_cast<int32_t(*)[3]>(
        HhtLocalAlloc(&handle, &err, static_cast<int32_t>(sizeof(int32_t) * 3 * kSmbLevels), 1));
    if (work == nullptr) {
        return err != 0 ? err : kStatusAllocFailed;
    }
    int result = 0;
    for (int32_t c = 0; c < count && result == 0; ++c) {
        const int32_t code = codes[c];
        int32_t plane = -1;
        // Several codes share a plane. A code without a case, such as 12, keeps plane at -1 and
        // fails below.
        switch (code) {
        case 0:
        case 1:
        case 2:
        case 3:
            plane = code;
            break;
        case 4:
        case 8:
            plane = 4;
            break;
        case 5:
        case 9:
            plane = 5;
            break;
        case 6:
        case 7:
        case 10:
            plane = 6;
            break;
        case 11:
        case 13:
            plane = 7;
            break;
        default:
            break;
        }
        const CC2SmbData* cc = nullptr;
        for (int32_t i = 0; i < info->cc_num && i < kSmbMaxRecords && cc == nullptr; ++i) {
            if (info->cc2smb[i].code == code) {
                cc = &info->cc2smb[i];
            }
        }
        if (plane < 0 || cc == nullptr || cc->table < 0 || cc->table >= kSmbMaxTables) {
            result = kStatusBadResource;
            break;
        }
        const SmbDotRateData& t = info->dot_rate[cc->table];
        if (t.max_value < 1 || t.size_num < 0 || t.size_num > kSmbRateSlots) {
            result = kStatusBadResource;
            break;
        }
        auto& rows = dot_rate[plane];
        for (int32_t r = 0; r < kSmbLevels; ++r) {
            for (int32_t k = 0; k < kSmbRateSlots; ++k) {
                // Slots past size_num are cleared because the interpolation below reads three
                // slots whatever the table's size count.
                rows[r][k] = k < t.size_num ? static_cast<uint32_t>(t.rate[r][k]) : 0;
            }
        }
        for (int32_t L = 0; L < kSmbLevels; ++L) {
            // Code 2688 is row 10 with fraction 128. Rates 40 and 44 in rows 10 and 11 then give
            // 40 + ((4 * 128 + 127) >> 8) = 42.
            const int32_t c16 = cc->level_code[L];
            const int32_t row = c16 / 256, f = c16 % 256;
            for (int32_t k = 0; k < 3; ++k) {
                const int64_t lo = static_cast<int32_t>(rows[row][k]);
                int64_t v = lo;
                // Row 255 has no successor, so its fraction is ignored.
                if (row <= 254 && f != 0) {
                    const int64_t hi = static_cast<int32_t>(rows[row + 1][k]);
                    v = lo + (((hi - lo) * f + 127) >> 8);
                }
                if (t.max_value != 4080) {
                    // Scaling follows the interpolation, which has already rounded to the table's
                    // own steps. A rate of 42 of 255 becomes (127 + 42 * 4080) / 255 = 672.
                    v = (t.max_value / 2 + v * 4080) / t.max_value;
                }
                work[L][k] = static_cast<int32_t>(v);
            }
        }
        for (int32_t L = 0; L < kSmbLevels; ++L) {
            for (int32_t k = 0; k < kSmbRateSlots; ++k) {
                // The plane now holds rates by input level on the 4080 scale, no longer the
                // resource's rows.
                rows[L][k] = k < 3 ? static_cast<uint32_t>(work[L][k]) : 0;
            }
            const int32_t s = work[L][0], m = work[L][1], bg = work[L][2];
            // Two-bit output uses all three rates, one-bit output only slot 0.
            const SMB_STRUCT_tag e = out_bits == 2 ? CumulativeRates(s, m, bg) : SingleRate(s);
            // Each level fills two neighbouring entries of the 512: level 100 goes to 200 and 201.
            smb[plane][1][2 * L] = e;
            smb[plane][1][2 * L + 1] = e;
        }
    }
    const int32_t freed = HhtLocalFree(handle);
    // An error from the loop takes precedence over the status of the release.
    return result != 0 ? result : freed;
}

} // namespace hl::genB
