/*
 * Turns a dot-size resource into rate tables with a weight for each size, and gives each output
 * colour the number of the table it uses. QZVSMBCreate drives the path: it allocates, fetches the
 * resource, lets qzv_read_smb_resource pick a reader by version, folds the result for one-bit
 * output and then releases the resource. The readers write into rate rows that must already exist,
 * so qzv_alloc_dot_rate has to run before them. QZVSetSmlTable is a separate later step that
 * rescales the tables in use to 4080 and leaves its source unchanged.
 */
#include "gen-e/library/QzvDotSize.h"

#include "gen-e/library/QzvCodes.h"

#include "common/ByteView.h"
#include "engine-b/halftone/DotSizeLayout.h"

#include <algorithm>
#include <cstring>

namespace hl::genE {

namespace {

using pd::ByteView;

namespace smb = hl::genB::smb;
// The digit at the end of these version-2 names is the table number in readV2: table 0 serves
// colour code 0, table 1 the other colours.
constexpr size_t kV2Count1 = smb::kV2SizeNumOther;
constexpr size_t kV2Count0 = smb::kV2SizeNumBlack;
constexpr size_t kV2Rows = smb::kRows;
constexpr size_t kV2Width1 = smb::kV2BytesOther;
constexpr size_t kV2Width0 = smb::kV2BytesBlack;
constexpr size_t kV2Data = smb::kHeaderBytes;
constexpr size_t kV3Sizes = smb::kSizeNum;
constexpr size_t kRows = smb::kRows;
constexpr size_t kBits = smb::kBits;
constexpr size_t kShift = smb::kShift;
constexpr size_t kScaleMode = smb::kForm;
constexpr size_t kV3Data = smb::kHeaderBytes;
constexpr size_t kV4Tables = smb::kV4TableNum;
constexpr size_t kV4Inks = smb::kV4ColourNum;
constexpr size_t kV4InkEntries = smb::kV4Colours;
constexpr size_t kV4InkEntryBytes = smb::kV4ColourBytes;
constexpr size_t kV4BlockSizes = smb::kV4BlockSizeNum;
constexpr size_t kV4BlockWeights = smb::kV4BlockDotSizes;
constexpr size_t kV4BlockRates = smb::kV4BlockBytes;
constexpr size_t kV5Directory = smb::kChunkDir;
constexpr size_t kV5Rows = smb::kSizeNum;
constexpr size_t kV5DotType = smb::kV5RcType;
constexpr int32_t kV5MaxDotType = 5;
constexpr uint8_t kNoIndexTable = 255;

constexpr size_t kTagAt = smb::kTag;
constexpr size_t kVersionAt = smb::kVersion;

// Level-major (every row holds all sizes) or size-major (all rows of size 0, then size 1...).
enum class Layout { LevelMajor, SizeMajor };

// Reads the rows of `sizes` values of `width` bytes from a table of `stored` levels: with the
// colour reader 256 rows (a stored count of 512 takes every second row), else the rows the
// list gives for that count, read consecutively. False when the values pass the end.
bool readRates(ByteView r, size_t at, int32_t stored, int32_t sizes, int32_t width, Layout layout,
               const SmbReaderList& list, SmbBasicInfo& t) {
    // The size limit matters because the loop below fills six-wide rate rows without a further
    // check. The length test covers the whole stored table, including the rows a 512-level table
    // skips.
    if ((width != 1 && width != 2) || sizes < 1 || sizes > kSmbSizes || stored < 1 ||
        !r.has(at, size_t(stored) * sizes * width)) {
        return false;
    }
    int32_t rows = kSmbLevels, step = 1;
    if (list.rows_of_levels == nullptr) {
        if (stored != 256 && stored != 512) {
            return false;
        }
        // 512 levels give a step of 2, so row 3 comes from stored row 6; 256 levels give a step of
        // 1.
        step = stored / kSmbLevels;
    } else {
        // The answer is held against the rows a table has room for, since the loop writes that
        // many; a refusal of -1 fails the same test.
        rows = list.rows_of_levels(stored);
        if (rows < 1 || rows > list.rows) {
            return false;
        }
    }
    auto value = [&](size_t index) -> uint32_t {
        return width == 1 ? r.u8(at + index) : r.le16(at + 2 * index);
    };
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t s = 0; s < sizes; ++s) {
            // For stored row 6, size 1 and 3 sizes, level-major reads value 6 x 3 + 1 = 19;
            // size-major with 512 stored levels reads value 1 x 512 + 6 = 518.
            const size_t stored_row = size_t(row) * step;
            t.rates[row][s] = layout == Layout::LevelMajor ? value(stored_row * sizes + s)
                                                           : value(size_t(s) * stored + stored_row);
        }
    }
    t.sizes = sizes;
    return true;
}

// Derives the full scale from the shift: with a shift of 4, mode 0 gives 255 x 16 = 4080 and mode
// 1 gives 256 x 16 - 1 = 4095. Other modes are refused and leave the output unwritten.
bool fullScale(uint16_t mode, uint16_t shift, int32_t* out) {
    // At the limit of 16 the larger result is 256 x 65536 - 1 = 16777215, which still fits an
    // int32_t.
    if (shift > 16) {
        return false;
    }
    if (mode == 0) {
        *out = 255 << shift;
    } else if (mode == 1) {
        *out = (256 << shift) - 1;
    } else {
        return false;
    }
    return true;
}

// Reads two level-major tables, each with its own size count and value width. It sets no weights,
// so they stay at the zeros qzv_read_smb_resource put there.
int32_t readV2(SmbTotalInfo* t, ByteView r) {
    if (!r.has(0, kV2Data)) {
        return kQzvBadSmb;
    }
    const int32_t count1 = r.u8(kV2Count1);
    const int32_t count0 = r.u8(kV2Count0);
    const int32_t rows = r.le16(kV2Rows);
    const int32_t width1 = r.u8(kV2Width1);
    const int32_t width0 = r.u8(kV2Width0);
    if (count0 > count1) {
        return kQzvBadSmb;
    }
    t->table_count = 2;
    for (int32_t c = 0; c < t->colour_count; ++c) {
        t->colours[c].table = t->colours[c].colour == 0 ? 0 : 1;
    }
    // Table 1 is stored first and table 0 follows directly. With 256 rows of 3 one-byte values,
    // table 0 starts 768 bytes after the start of the data.
    const size_t table0 = kV2Data + size_t(rows) * count1 * width1;
    // The colour reader is passed here in place of the caller's list, so 256 rows are filled
    // whatever number the caller allocated.
    if (!readRates(r, kV2Data, rows, count1, width1, Layout::LevelMajor, kSmbColourReader,
                   t->tables[1]) ||
        !readRates(r, table0, rows, count0, width0, Layout::LevelMajor, kSmbColourReader,
                   t->tables[0])) {
        return kQzvBadSmb;
    }
    t->tables[1].full_scale = width1 == 1 ? 255 : 65535;
    t->tables[0].full_scale = width0 == 1 ? 255 : 65535;
    return kQzvOk;
}

// Reads a single table for all colours; their table number stays at the 0 set by
// qzv_read_smb_resource.
int32_t readV3(SmbTotalInfo* t, ByteView r, const SmbReaderList& list) {
    if (!r.has(0, kV3Data)) {
        return kQzvBadSmb;
    }
    const int32_t sizes = r.le16(kV3Sizes);
    const int32_t rows = r.le16(kRows);
    const int32_t bits = r.le16(kBits);
    SmbBasicInfo& table = t->tables[0];
    // readRates is what limits the size count to 1 to 6, so it has to pass before the weights loop
    // uses that count as an index range.
    if ((bits != 8 && bits != 16) ||
        !fullScale(r.le16(kScaleMode), r.le16(kShift), &table.full_scale) ||
        !readRates(r, kV3Data, rows, sizes, bits / 8, Layout::LevelMajor, list, table)) {
        return kQzvBadSmb;
    }
    // The weights follow the last rate after a fixed gap: 256 rows of 3 two-byte rates put them
    // 1536 bytes plus the gap after the data start.
    const size_t weights = kV3Data + size_t(rows) * sizes * (bits / 8) + smb::kV3SizesGap;
    if (!r.has(weights, 2 * size_t(sizes))) {
        return kQzvBadSmb;
    }
    for (int32_t s = 0; s < sizes; ++s) {
        // Taken as stored, while versions 4 and 5 divide their weights by 10.
        table.weights[s] = r.le16(weights + 2 * s);
    }
    t->table_count = 1;
    return kQzvOk;
}

// For every output colour the ink entry that feeds it; false when one has none.
bool mapInks(const SmbTotalInfo* t, const QzvColorInfo* colours, const LutColorCode* inks,
             int32_t ink_count, int32_t* entry_of_colour) {
    QZVOutputColorIdexArray(entry_of_colour, colours, inks, ink_count);
    for (int32_t c = 0; c < t->colour_count; ++c) {
        // Refusing a negative entry here lets readV4 and readV5 use the entries as array indices
        // without testing them again.
        if (entry_of_colour[c] < 0) {
            return false;
        }
    }
    return true;
}

// Goes from each colour to its ink entry and from there to a block with the sizes, weights and
// rates. Row count, value width and full scale come from the header and apply to every block.
int32_t readV4(SmbTotalInfo* t, ByteView r, const QzvColorInfo* colours,
               const SmbReaderList& list) {
    if (!r.has(0, kV4InkEntries)) {
        return kQzvBadSmb;
    }
    const int32_t rows = r.le16(kRows);
    const int32_t bits = r.le16(kBits);
    int32_t scale = 0;
    const int32_t tables = r.le16(kV4Tables);
    const int32_t inks = r.le16(kV4Inks);
    // The ink count is limited before the entries are read, because the local arrays hold
    // kMaxOutputColours of them.
    if ((bits != 8 && bits != 16) || !fullScale(r.le16(kScaleMode), r.le16(kShift), &scale) ||
        tables > kSmbTables || inks > kMaxOutputColours ||
        !r.has(kV4InkEntries, kV4InkEntryBytes * size_t(inks))) {
        return kQzvBadSmb;
    }
    LutColorCode codes[kMaxOutputColours];
    uint32_t blocks[kMaxOutputColours];
    for (int32_t i = 0; i < inks; ++i) {
        // An ink entry is a code byte followed by the 32-bit offset of its block, counted from the
        // start of the resource.
        const size_t e = kV4InkEntries + kV4InkEntryBytes * size_t(i);
        codes[i] = qzv_rc_ink_code_to_color_code(r.u8(e));
        blocks[i] = r.le32(e + 1);
    }
    int32_t entry[kMaxOutputColours];
    if (!mapInks(t, colours, codes, inks, entry)) {
        return kQzvBadSmb;
    }
    // Holds the block offset of each table read so far, so that colours with the same block share
    // a table. Offsets 900, 1400, 900 give tables 0, 1, 0 and two reads.
    uint32_t opened[kSmbTables];
    t->table_count = 0;
    for (int32_t c = 0; c < t->colour_count; ++c) {
        const uint32_t block = blocks[entry[c]];
        int32_t index = -1;
        for (int32_t k = 0; k < t->table_count; ++k) {
            if (opened[k] == block) {
                index = k;
            }
        }
        if (index == -1) {
            // Tested before the count grows, since both the offsets and the tables have room for
            // kSmbTables entries.
            if (t->table_count == kSmbTables || !r.has(block, kV4BlockRates)) {
                return kQzvBadSmb;
            }
            index = t->table_count++;
            opened[index] = block;
            SmbBasicInfo& table = t->tables[index];
            const int32_t sizes = r.le16(block + kV4BlockSizes);
            // This call also checks the size count, which the weights loop below relies on.
            if (!readRates(r, block + kV4BlockRates, rows, sizes, bits / 8, Layout::SizeMajor,
                           list, table)) {
                return kQzvBadSmb;
            }
            table.full_scale = scale;
            for (int32_t s = 0; s < sizes; ++s) {
                // Weights lie 4 bytes apart and their first two bytes are used. The division drops
                // the remainder, so 127 becomes 12.
                table.weights[s] = r.le16(block + kV4BlockWeights + 4 * size_t(s)) / 10;
            }
        }
        t->colours[c].table = index;
    }
    return kQzvOk;
}

// Where one kind of entry lies in a version-5 resource. A count of 0 is a section that is present
// but empty, so absence needs its own value.
struct Section {
    int32_t count = -1; // -1: absent
    size_t entries = 0; // where the entries start
    size_t entry_size = 0;
};

// First walks the directory to locate the sections by kind, then follows offsets from colour to
// ink record, optional index table and rate table. Kinds 0 to 3 are required: inks, size sets, a
// single record that must start with 1, and rate tables. Kinds 4 and 5, level formats and index
// tables, are needed only by colours that name an index table.
int32_t readV5(SmbTotalInfo* t, ByteView r, const QzvColorInfo* colours) {
    if (!r.has(0, kV5DotType + 1) || r.le16(kV5Rows) != kSmbLevels ||
        r.u8(kV5DotType) > kV5MaxDotType) {
        return kQzvBadSmb;
    }
    t->dot_type = r.u8(kV5DotType);
    size_t p = r.le32(kV5Directory);
    if (!r.has(p, 1) || r.u8(p) < 4 || r.u8(p) > 6) {
        return kQzvBadSmb;
    }
    const int32_t count = r.u8(p++);
    Section sections[6];
    for (int32_t i = 0; i < count; ++i) {
        if (!r.has(p, 3)) {
            return kQzvBadSmb;
        }
        // A section is a 3-byte head (kind, entry count, entry size) with its entries directly
        // behind it, so a kind of 6 or more can be stepped over by its size.
        const int32_t kind = r.u8(p);
        const int32_t entries = r.u8(p + 1);
        const size_t size = r.u8(p + 2);
        p += 3;
        if (!r.has(p, size * entries)) {
            return kQzvBadSmb;
        }
        if (kind < 6) {
            // A repeated kind is refused. The fixed entry sizes guarantee that record finds a
            // whole 32-bit offset: 4 bytes, or 5 for kind 0 with its ink code in front.
            if (sections[kind].count != -1 || size != (kind == 0 ? 5u : 4u)) {
                return kQzvBadSmb;
            }
            sections[kind] = {entries, p, size};
        }
        p += size * entries;
    }
    for (int32_t kind = 0; kind < 4; ++kind) {
        if (sections[kind].count == -1) {
            return kQzvBadSmb;
        }
    }
    // The record of entry i of a section (kind 0 entries hold it after their ink byte).
    auto record = [&](int32_t kind, int32_t i) -> size_t {
        // The index must be below the section's count. Entry 2 of kind 0 has its offset at 5 x 2 +
        // 1 = 11 bytes into the entries.
        const Section& s = sections[kind];
        return r.le32(s.entries + s.entry_size * size_t(i) + (kind == 0 ? 1 : 0));
    };
    if (sections[2].count != 1 || !r.has(record(2, 0), 1) || r.u8(record(2, 0)) != 1) {
        return kQzvBadSmb;
    }
    const int32_t tables = sections[3].count;
    const int32_t inks = sections[0].count;
    if (tables > kSmbTables || inks > kMaxOutputColours) {
        return kQzvBadSmb;
    }
    LutColorCode codes[kMaxOutputColours];
    for (int32_t i = 0; i < inks; ++i) {
        codes[i] = qzv_rc_ink_code_to_color_code(r.u8(sections[0].entries + 5 * size_t(i)));
    }
    int32_t entry[kMaxOutputColours];
    if (!mapInks(t, colours, codes, inks, entry)) {
        return kQzvBadSmb;
    }
    for (int32_t c = 0; c < t->colour_count; ++c) {
        const size_t ink = record(0, entry[c]);
        if (!r.has(ink, 2) || r.u8(ink) >= tables) {
            return kQzvBadSmb;
        }
        t->colours[c].table = r.u8(ink);
        const uint8_t index_table = r.u8(ink + 1);
        // Without an index table the colour keeps the straight levels l x 256 set before the read.
        if (index_table == kNoIndexTable) {
            continue;
        }
        if (sections[5].count == -1 || index_table >= sections[5].count) {
            return kQzvBadSmb;
        }
        const size_t it = record(5, index_table);
        // An index table names the rate table it belongs to, and that must be the one this colour
        // uses.
        if (!r.has(it, 2 + 2 * kSmbLevels) || r.u8(it + 1) != t->colours[c].table ||
            sections[4].count == -1 || r.u8(it) >= sections[4].count) {
            return kQzvBadSmb;
        }
        const size_t format = record(4, r.u8(it));
        if (!r.has(format, 4) || r.u8(format + 2) != 2) {
            return kQzvBadSmb;
        }
        // The number of fraction bits in the stored levels, which the shift brings to 8. Level 2.5
        // is stored as 40 with 4 bits and as 2560 with 10 bits, and both become 640. The cap of 31
        // keeps the shift defined, as this byte can be as high as 255.
        const int32_t b = r.u8(format + 3);
        for (int32_t l = 0; l < kSmbLevels; ++l) {
            const uint32_t v = r.le16(it + 2 + 2 * size_t(l));
            t->colours[c].index[l] =
                static_cast<int32_t>(b < 8 ? v << (8 - b) : b > 8 ? v >> std::min(b - 8, 31) : v);
        }
    }
    t->table_count = tables;
    for (int32_t j = 0; j < tables; ++j) {
        const size_t rec = record(3, j);
        if (!r.has(rec, 6)) {
            return kQzvBadSmb;
        }
        const int32_t set_index = r.u8(rec + 2);
        const int32_t sizes = r.u8(rec + 3);
        // The length covers the rates and the index byte of each size behind them: 3 sizes need 2
        // x 256 x 3 + 3 = 1539 bytes after the 6-byte head.
        if (sizes < 1 || sizes > kSmbSizes || set_index >= sections[1].count ||
            !r.has(rec + 6, 2 * size_t(kSmbLevels) * sizes + sizes)) {
            return kQzvBadSmb;
        }
        const size_t set = record(1, set_index);
        if (!r.has(set, 4) || r.u8(set) != 2 || r.u8(set + 3) > kSmbSizes ||
            !r.has(set + 4, 6 * size_t(r.u8(set + 3)))) {
            return kQzvBadSmb;
        }
        // The set's entry count, at most 6, so an index below it is also a valid slot in the
        // table.
        const int32_t m = r.u8(set + 3);
        SmbBasicInfo& table = t->tables[j];
        table.sizes = sizes;
        table.full_scale = r.le16(set + 1);
        const size_t size_index = rec + 6 + 2 * size_t(kSmbLevels) * sizes;
        for (int32_t s = 0; s < sizes; ++s) {
            const int32_t k = r.u8(size_index + s);
            if (k >= m) {
                return kQzvBadSmb;
            }
            // With dot type 0 a size goes to the slot its index byte names, so bytes 2, 0, 1 put
            // the first stored size in slot 2. Other types keep the stored order. The weight comes
            // from set entry k either way.
            const int32_t slot = t->dot_type >= 1 ? s : k;
            table.weights[slot] = r.le16(set + 4 + 6 * size_t(k)) / 10;
            for (int32_t l = 0; l < kSmbLevels; ++l) {
                // The rates are size-major: all 256 levels of one size, then those of the next.
                table.rates[l][slot] = r.le16(rec + 6 + 2 * (size_t(s) * kSmbLevels + l));
            }
        }
    }
    return kQzvOk;
}

} // namespace

// A tagged resource too short to hold its version gives -10, not -1. The untagged form is
// recognised by three zero bytes and a fourth of at most 20.
int32_t get_smb_resource_version(const uint8_t* bytes, size_t length) {
    const ByteView r(bytes, length);
    if (r.has(kTagAt, 4) && std::memcmp(bytes + kTagAt, hl::genB::kSmbTag, 4) == 0) {
        return r.has(kVersionAt, 4) ? static_cast<int32_t>(r.le32(kVersionAt)) : -10;
    }
    if (r.has(0, 4) && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] <= 20) {
        return -1;
    }
    return -10;
}

LutColorCode qzv_rc_ink_code_to_color_code(int32_t ink) {
    const bool known = (ink >= 0 && ink <= 18) || (ink >= 128 && ink <= 133) ||
                       (ink >= 142 && ink <= 144);
    return known ? ink : kColourUnknown;
}

// Makes one allocation and gives each table a slice of it, so the rates cannot be freed table by
// table. With 256 rows of six 4-byte rates the block takes 61440 bytes, and table 3 starts at row
// 768.
int32_t qzv_alloc_dot_rate(SmbBasicInfo* tables, int32_t rows, MemManageBlock* manager) {
    if (tables == nullptr || manager == nullptr || rows < 1) {
        return kQzvBadArgument;
    }
    int32_t error;
    auto* block = static_cast<SmbRates*>(
        QZVMemAlloc(manager, static_cast<uint32_t>(sizeof(SmbRates) * rows * kSmbTables), 1, &error));
    if (block == nullptr) {
        return error;
    }
    for (int32_t t = 0; t < kSmbTables; ++t) {
        tables[t].rates = block + static_cast<size_t>(t) * rows;
    }
    return kQzvOk;
}

int32_t qzv_read_smb_resource(SmbTotalInfo* t, const uint8_t* bytes, size_t length,
                              const QzvColorInfo* colours, const SmbReaderList& list) {
    if (t == nullptr || bytes == nullptr || colours == nullptr) {
        return kQzvBadSmb;
    }
    // Cleared up front because the version-2 reader leaves the weights alone and the others write
    // only the slots they use.
    for (SmbBasicInfo& table : t->tables) {
        std::memset(table.weights, 0, sizeof table.weights);
    }
    t->colour_count = std::min(QZVOutputColorNum(colours), kMaxOutputColours);
    t->dot_type = 0;
    for (int32_t c = 0; c < kMaxOutputColours; ++c) {
        for (int32_t l = 0; l < kSmbLevels; ++l) {
            // The straight mapping in 8.8 fixed point: level 128 becomes 32768. Only the version-5
            // reader replaces it.
            t->colours[c].index[l] = l * 256;
        }
        t->colours[c].colour = QZVOutputColorCode(colours, c);
        t->colours[c].table = 0;
    }
    const ByteView r(bytes, length);
    switch (get_smb_resource_version(bytes, length)) {
    case 2:
        return list.version2 ? readV2(t, r) : kQzvBadSmb;
    case 3:
        return readV3(t, r, list);
    case 4:
        return readV4(t, r, colours, list);
    case 5: {
        const int32_t rc = readV5(t, r, colours);
        // A version-5 read fills just 256 rows. Spreading them over a longer table waits for
        // success, when the size counts have been checked.
        if (rc == kQzvOk && list.expand_v5 != nullptr) {
            for (int32_t j = 0; j < t->table_count; ++j) {
                list.expand_v5(t->tables[j].rates, t->tables[j].sizes);
            }
        }
        return rc;
    }
    default:
        return kQzvBadSmb;
    }
}

int32_t qzv_trans_dotrate(SmbTotalInfo* t, int32_t output_bits, int32_t rows) {
    // Only the low four bits decide: 0x11 folds the tables, while 2 leaves them as they are and
    // still counts as done.
    if ((output_bits & 0xF) != 1) {
        return 1;
    }
    for (int32_t j = 0; j < t->table_count; ++j) {
        SmbBasicInfo& table = t->tables[j];
        if (table.sizes == 1) {
            continue;
        }
        // Two sizes, or more than three, are refused. Earlier tables may already be folded by
        // then, so on 0 the caller has to drop the whole set, as QZVSMBCreate does.
        if (table.sizes != 3) {
            return 0;
        }
        for (int32_t l = 0; l < rows; ++l) {
            // Slot 2 has to be copied before the next line clears it: rates 10, 20, 30 become 30,
            // 0, 0.
            table.rates[l][0] = table.rates[l][2];
            table.rates[l][1] = table.rates[l][2] = 0;
        }
        table.weights[0] = table.weights[2];
        table.weights[1] = table.weights[2] = 0;
        table.sizes = 1;
    }
    return 1;
}

// A failure gives null with its code in the error argument; a null error pointer gives null alone.
SmbTotalInfo* QZVSMBCreate(int32_t number, const QzvColorInfo* colours, int32_t output_bits,
                           MemManageBlock* memory, ResManageInfo* resources, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (colours == nullptr || memory == nullptr || resources == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* t = static_cast<SmbTotalInfo*>(QZVMemAlloc(memory, sizeof(SmbTotalInfo), 1, error));
    if (t == nullptr || (*error = qzv_alloc_dot_rate(t->tables, kSmbLevels, memory)) != kQzvOk) {
        return nullptr;
    }
    size_t length = 0;
    const uint8_t* bytes = QZVGetResource(resources, number, error, &length);
    if (bytes == nullptr) {
        return nullptr;
    }
    if ((*error = qzv_read_smb_resource(t, bytes, length, colours)) != kQzvOk) {
        return nullptr;
    }
    if (qzv_trans_dotrate(t, output_bits) == 0) {
        *error = kQzvBadSmb;
        return nullptr;
    }
    *error = QZVFreeResource(resources);
    // The tables hold copies of the resource's values, so they outlive its release. A failed
    // release also gives null.
    return *error == kQzvOk ? t : nullptr;
}

// Keeps only the tables some colour uses, renumbered in order of first use: colours on tables 4,
// 1, 4 give sources 4, 1 and colour entries 0, 1, 0.
SML_TABLE_INFO_STRUCT_TAG* QZVSetSmlTable(const SmbTotalInfo* t, int32_t mode,
                                          MemManageBlock* memory, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (t == nullptr || memory == nullptr || (mode != 1 && mode != 2) || t->colour_count < 0 ||
        t->colour_count > kMaxOutputColours) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* sml = static_cast<SML_TABLE_INFO_STRUCT_TAG*>(
        QZVMemAlloc(memory, sizeof(SML_TABLE_INFO_STRUCT_TAG), 1, error));
    if (sml == nullptr) {
        return nullptr;
    }
    int32_t source[kSmbTables];
    for (int32_t c = 0; c < t->colour_count; ++c) {
        const int32_t index = t->colours[c].table;
        int32_t at = -1;
        for (int32_t k = 0; k < sml->table_count; ++k) {
            if (source[k] == index) {
                at = k;
            }
        }
        if (at == -1) {
            at = sml->table_count++;
            source[at] = index;
        }
        sml->colour_table[c] = at;
    }
    for (int32_t k = 0; k < sml->table_count; ++k) {
        // The index is tested first because the other tests read through it. A positive full scale
        // also rules out a division by zero below.
        if (source[k] < 0 || source[k] >= kSmbTables || t->tables[source[k]].rates == nullptr ||
            t->tables[source[k]].full_scale <= 0 || t->tables[source[k]].sizes > kSmbSizes) {
            *error = kQzvBadArgument;
            return nullptr;
        }
        const SmbBasicInfo& from = t->tables[source[k]];
        SmlTable& to = sml->tables[k];
        const uint64_t scale = static_cast<uint64_t>(from.full_scale);
        for (int32_t l = 0; l < kSmbLevels; ++l) {
            uint32_t* row = to.rates[l];
            for (int32_t s = 0; s < kSmbSizes; ++s) {
                // Rounds to the nearest step: on a scale of 255, a rate of 100 gives (408000 +
                // 127) / 255 = 1600. A table already on 4080 is copied as it is.
                row[s] = scale == kSmlFullScale
                             ? from.rates[l][s]
                             : static_cast<uint32_t>((from.rates[l][s] * uint64_t{kSmlFullScale} +
                                                      scale / 2) / scale);
            }
            // Two rates 10, 20 become 30, 20, 0, and a single rate 10 becomes 10, 10, 10. Three or
            // more sizes are not accumulated in this mode.
            if (mode == 1) {
                if (from.sizes == 1) {
                    row[1] = row[2] = row[0];
                } else if (from.sizes == 2) {
                    row[0] += row[1];
                    row[2] = 0;
                }
            } else {
                // Going down from the second largest size makes each slot the sum of its own rate
                // and those of all larger sizes: 10, 20, 30 becomes 60, 50, 30. A single size
                // needs no step.
                for (int32_t s = from.sizes - 2; s >= 0; --s) {
                    row[s] += row[s + 1];
                }
            }
        }
        // The source's count is kept even where mode 1 has filled three slots.
        to.sizes = from.sizes;
    }
    *error = kQzvOk;
    return sml;
}

// The tables lie inside the one structure, so a single free releases them all.
int32_t QZVDeleteSmbTable(SML_TABLE_INFO_STRUCT_TAG* table, MemManageBlock* memory) {
    if (table == nullptr || memory == nullptr) {
        return kQzvBadArgument;
    }
    return QZVMemFree(memory, table);
}

// The order counts: records with codes 0, 1 do not match the list 1, 0.
int32_t QZVCheckSmlColor(const SmbTotalInfo* t, int32_t count, const LutColorCode* codes) {
    if (t == nullptr || codes == nullptr || count != t->colour_count) {
        return kQzvBadArgument;
    }
    for (int32_t c = 0; c < count; ++c) {
        if (t->colours[c].colour != codes[c]) {
            return kQzvBadArgument;
        }
    }
    return kQzvOk;
}

} // namespace hl::genE
