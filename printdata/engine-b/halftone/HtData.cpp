// Halftone-data block of the colour halftone engine: the export of a set-up engine as one block
// of tagged records, the block reader, the rebuilding of an engine from a block and the page
// geometry that makes such an engine usable, plus the kernel entries that are not part of this
// version.
#include "common/MemoryManager.h"
#include "common/WorkMem.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/HtDataLayout.h"
#include "foundation/ByteOrder.h"

#include <cstring>
#include <limits>
#include <span>

namespace hl::genB {

// Slot 0 is stored under a kind's base + 3, slots 1 to 3 under base + 0 to 2, and slots 4 to 7
// keep their number. RefGetHtData writes with this table, slotOfKind searches it for the way back,
// and buildFromBlock indexes the start positions with it, so an edit here changes the stored
// format and the import together.
const int32_t ItfHeaderColorOrder[8] = {3, 0, 1, 2, 4, 5, 6, 7};

namespace {

using namespace htdata;

// Levels per axis of the colour table, which makes 64 x 64 x 64 = 262144 entries. The export
// refuses other grids and so does the import, whose end-point test uses the literal index 63 and
// must change along with this value.
constexpr int32_t kItfGrid = 64;
// Upper bound for the page width. It keeps the 32-bit size sums in RefSetRRhHtDataWith small: at 1
// << 24 the ink buffer takes (2^22 + 8 x 2^23) x 4 = 285212672 bytes.
constexpr int32_t kMaxWidth = 1 << 24;

// Only the low 16 bits are stored; higher bits of the value are dropped without a report.
void put16(uint8_t* p, uint32_t v) {
    hl::StoreLE16(p, static_cast<uint16_t>(v));
}

void put32(uint8_t* p, uint32_t v) {
    hl::StoreLE32(p, v);
}

// The colour slot whose kind is `base` + ItfHeaderColorOrder[slot]; -1 for none.
int32_t slotOfKind(uint32_t kind, uint32_t base) {
    // With base kKindDotRate, kind 0x10004 is base + 3 and gives slot 0, while 0x10001 gives slot
    // 1.
    for (int32_t k = 0; k < 8; ++k) {
        if (kind == base + static_cast<uint32_t>(ItfHeaderColorOrder[k])) {
            return k;
        }
    }
    return -1;
}

// A power of two shares no bit with its predecessor: 8 & 7 is 0, but 12 & 11 is 8. The v > 0 test
// is needed because 0 would pass the bit test too.
bool isPowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

std::span<WORK_STRUCT_tag> slots(HT_STRUCT_tag* ht) {
    return {ht->work, static_cast<size_t>(kColourWorkSlots)};
}

// Allocates a cleared block for `slot`; only on success is the slot's previous block freed.
int32_t replaceSlot(WORK_STRUCT_tag* slot, uint32_t size) {
    // The new block goes into a local entry first, so a failed allocation returns with the slot
    // still holding its old block.
    WORK_STRUCT_tag fresh{};
    const int32_t rc = get_work_mem(&fresh, size, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    if (slot->handle != nullptr) {
        WORK_STRUCT_tag old = *slot;
        free_all_work_mem({&old, 1});
    }
    *slot = fresh;
    return kStatusOk;
}

// The slots lie inside the engine block, and the colour state is itself one of the slot blocks.
// They therefore have to be freed before the engine block, and neither ht nor ht->color_ht may be
// used afterwards.
void releaseEngine(HT_STRUCT_tag* ht) {
    free_all_work_mem(slots(ht));
    HhtLocalFree(ht->self_handle);
}

} // namespace

// --- Block reader ------------------------------------------------------------------------------

void read_smb_data(SlutSml* sml, const uint8_t* data, size_t len) {
    // The length test comes first so that the field reads after it stay inside the record. A
    // record that fails is dropped without a status: its count stays 0, and ReadE3Slut turns that
    // into kStatusBadResource at the end.
    if (len < kRateValues || LoadLE32(data + kRecordVersion) != kRecordVersionValue ||
        data[kRateBytes] != 2 || data[kRateZero] != 0 ||
        LoadLE16(data + kRateFullScale) != kFullScale) {
        return;
    }
    const int32_t rows = LoadLE16(data + kRateRows);
    const int32_t size_num = data[kRateSizeNum];
    // The available bytes are divided rather than the product doubled; the largest product is 512
    // x 255 = 130560 values. A size_num of 0 gets through here and is refused later by
    // buildFromBlock, which takes only 1 or 3.
    if ((rows != 256 && rows != 512) ||
        (len - kRateValues) / 2 < static_cast<size_t>(rows) * static_cast<size_t>(size_num)) {
        return;
    }
    // A second valid record for the same slot raises the count to 2, which ReadE3Slut refuses, so
    // a duplicate never quietly replaces the first.
    ++sml->count;
    sml->size_num = size_num;
    sml->rows = rows;
    sml->data = data + kRateValues;
}

// Follows the same scheme as read_smb_data: a short record or a wrong version word leaves the
// count untouched and so fails the whole block in the closing checks of ReadE3Slut.
void read_dt_offset(SlutDtColorOffs* offs, const uint8_t* data, size_t len) {
    if (len < kStartBytes || LoadLE32(data + kRecordVersion) != kRecordVersionValue) {
        return;
    }
    ++offs->count;
    offs->h = LoadLE16(data + kStartH);
    offs->v = LoadLE16(data + kStartV);
}

// Makes one pass over the records, noting fields and counting what was seen, then checks the
// counts. Nothing is copied: the table, rate, grid and mask pointers in `out` point into `block`,
// which must stay alive and unchanged while `out` is in use. On failure `out` may be partly
// filled.
int32_t ReadE3Slut(SlutData* out, const uint8_t* block, size_t len) {
    if (out == nullptr || block == nullptr) {
        return kStatusBadArgument;
    }
    *out = SlutData{};
    const int32_t walked = walk_itf_records(block, len, [out](uint32_t kind, const uint8_t* data,
                                                              size_t size) {
        int32_t slot = -1;
        // Both table kinds share one counter, so a block holding one of each is refused. A block
        // with just the monochrome photo table passes here, but buildFromBlock accepts kKindColour
        // only.
        if (kind == kKindColour || kind == kKindMonoPhoto) {
            if (size < kTableEntries) {
                return kStatusBadResource;
            }
            ++out->lut_count;
            out->kind = static_cast<int32_t>(kind);
            out->entry_bytes = data[kTableEntryBytes];
            out->lut_byte5 = data[kTableOutputType];
            out->grid_points = LoadLE16(data + kTableGrid);
            out->lut_data = data + kTableEntries;
            out->lut_data_bytes = size - kTableEntries;
        } else if ((slot = slotOfKind(kind, kKindDotRate)) >= 0) {
            read_smb_data(&out->sml[slot], data, size);
        } else if (kind == kKindGrid) {
            // The size test must precede the count test, since size - kGridLevels is unsigned and
            // would wrap for a record under six bytes.
            if (size < kGridLevels || LoadLE16(data + kGridCount) > size - kGridLevels) {
                return kStatusBadResource;
            }
            ++out->grid_count;
            out->grid_num = LoadLE16(data + kGridCount);
            out->grid = data + kGridLevels;
        } else if (kind == kKindMask) {
            if (size < kMaskValues) {
                return kStatusBadResource;
            }
            ++out->mask_count;
            out->mask_w = LoadLE16(data + kMaskWidth);
            out->mask_h = LoadLE16(data + kMaskHeight);
            out->mask_byte8 = data[kMaskByte8];
            out->mask_layout = data[kMaskLayout];
            out->mask_word10 = LoadLE16(data + kMaskWord10);
            out->mask = data + kMaskValues;
            out->mask_bytes = size - kMaskValues;
        } else if ((slot = slotOfKind(kind, kKindStart)) >= 0) {
            read_dt_offset(&out->offs[slot], data, size);
        }
        // Kinds that match no branch also end up here and are skipped, so an unknown record does
        // not make a block unreadable.
        return kStatusOk;
    });
    if (walked != kStatusOk) {
        return walked;
    }
    if (out->lut_count != 1 || out->grid_count != 1 || out->mask_count != 1) {
        return kStatusBadResource;
    }
    // All eight slots must have their rates and their start cell exactly once. An export with
    // fewer than eight colours therefore does not pass this reader.
    for (int32_t k = 0; k < 8; ++k) {
        if (out->sml[k].count != 1 || out->offs[k].count != 1) {
            return kStatusBadResource;
        }
    }
    return kStatusOk;
}

// --- Export ------------------------------------------------------------------------------------

void write_itf_header(uint8_t* at, uint32_t kind, uint32_t length) {
    put32(at + kHeadKind, kind);
    put32(at + kHeadLength, length);
}

// Adds 3 and clears the two low bits: 70 becomes 73, then 72, and 72 stays 72. Sums above
// 0xFFFFFFFF would wrap, so callers must pass sizes well below that.
uint32_t align4_size(uint32_t bytes) {
    return (bytes + 3u) & ~3u;
}

// Adds up the size of every record first, makes one allocation, then writes the records in
// sequence through `p`. The block belongs to the engine's COLOR_WORK_ITF_DATA slot, so the caller
// must not free it, and it lasts no longer than that slot. Each refusal returns null and, if
// `size` is given, leaves it at 0; a second call is refused as well rather than handed the first
// block again.
const void* RefGetHtData(HT_STRUCT_tag* ht, uint32_t* size) {
    if (size == nullptr) {
        return nullptr;
    }
    *size = 0;
    if (ht == nullptr || ht->color_ht == nullptr) {
        return nullptr;
    }
    const COLOR_HT_STRUCT_tag* state = ht->color_ht;
    const int32_t bits = ht->ht_info.word[kHtBitsPerDot];
    // The number of non-zero dot sizes: one bit per dot has 1, two bits have 3. Any other depth
    // gives 0 and is refused below.
    const uint32_t r = bits == 1 ? 1 : bits == 2 ? 3 : 0;
    // One export per engine; the colour table must carry eight channels per entry.
    if (r == 0 || ht->work[COLOR_WORK_ITF_DATA].handle != nullptr || state->lut_entry_bytes != 8 ||
        state->dither_mask == nullptr) {
        return nullptr;
    }
    // The upper limit of 8 matches the length of ItfHeaderColorOrder, which the record loops index
    // with the colour number.
    const int32_t n = HalftoneOutColorNum(static_cast<uint32_t>(ht->ht_info.word[kHtOutputType]));
    if (n <= 0 || n > 8) {
        return nullptr;
    }
    const uint64_t g = static_cast<uint64_t>(ht->lut[0].grid_r);
    const uint64_t cells = static_cast<uint64_t>(state->dither_prop.mask_w) *
                           static_cast<uint64_t>(state->dither_prop.mask_h);
    if (g != kItfGrid) {
        return nullptr;
    }
    // Sizes are summed in 64 bits so that the limit check sees the true total. For eight colours,
    // three dot sizes and a 256 x 256 mask: rates 8 x 1560, grid 80, mask 131096, starts 8 x 16,
    // table 2097176 and end head 8 make 2240968 bytes. A change to a record's length must be made
    // here too, or the writes below no longer fit the allocation.
    const uint64_t rate_len = kRateValues + 512 * r;
    const uint64_t grid_len = align4_size(static_cast<uint32_t>(kGridLevels + g));
    const uint64_t mask_len = (kMaskValues + 2 * cells + 3) & ~uint64_t{3};
    const uint64_t table_len = kTableEntries + 8 * g * g * g;
    const uint64_t total = static_cast<uint64_t>(n) * (kHeadBytes + rate_len) +
                           (kHeadBytes + grid_len) + (kHeadBytes + mask_len) +
                           static_cast<uint64_t>(n) * (kHeadBytes + kStartBytes) +
                           (kHeadBytes + table_len) + kHeadBytes;
    if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return nullptr;
    }
    WORK_STRUCT_tag* slot = &ht->work[COLOR_WORK_ITF_DATA];
    // The last argument asks for a cleared block, and the code below counts on it: fields such as
    // kRateZero, which read_smb_data requires to be 0, and the padding are never written.
    if (get_work_mem(slot, static_cast<uint32_t>(total), 1) != kStatusOk) {
        return nullptr;
    }
    auto* out = static_cast<uint8_t*>(slot->address);
    uint8_t* p = out;

    for (int32_t i = 0; i < n; ++i) {
        write_itf_header(p, kKindDotRate + static_cast<uint32_t>(ItfHeaderColorOrder[i]),
                         static_cast<uint32_t>(rate_len));
        uint8_t* d = p + kHeadBytes;
        put32(d + kRecordVersion, kRecordVersionValue);
        d[kRateSizeNum] = static_cast<uint8_t>(r);
        d[kRateBytes] = 2;
        put16(d + kRateFullScale, kFullScale);
        put16(d + kRateRows, 256);
        for (uint32_t level = 0; level < 256; ++level) {
            for (uint32_t j = 0; j < r; ++j) {
                // Values run level by level with the dot sizes together: with r = 3, level 2 and
                // size 1 is value 7, at offset 16 + 14 = 30. Only the low 16 bits of a rate are
                // kept.
                put16(d + kRateValues + 2 * (level * r + j),
                      state->dot_rate[i][level][j] & 0xFFFFu);
            }
        }
        p += kHeadBytes + rate_len;
    }

    write_itf_header(p, kKindGrid, static_cast<uint32_t>(grid_len));
    uint8_t* d = p + kHeadBytes;
    put32(d + kRecordVersion, kRecordVersionValue);
    put16(d + kGridCount, static_cast<uint32_t>(g));
    std::memcpy(d + kGridLevels, ht->lut[0].axis_r, g);
    p += kHeadBytes + grid_len;

    const DITHER_MASK_PROPERTY_STRUCT_tag& prop = state->dither_prop;
    write_itf_header(p, kKindMask, static_cast<uint32_t>(mask_len));
    d = p + kHeadBytes;
    put32(d + kRecordVersion, kRecordVersionValue);
    put16(d + kMaskWidth, static_cast<uint32_t>(prop.mask_w));
    put16(d + kMaskHeight, static_cast<uint32_t>(prop.mask_h));
    d[kMaskByte8] = 1;
    d[kMaskLayout] = prop.flag_b != 0 ? 1 : 0;
    // buildFromBlock accepts only 2 in this word, so a mask with another flag_b can be exported
    // but not read back by it.
    put16(d + kMaskWord10, static_cast<uint32_t>(prop.flag_b));
    for (uint64_t i = 0; i < cells; ++i) {
        put16(d + kMaskValues + 2 * i, static_cast<uint16_t>(state->dither_mask[i]));
    }
    p += kHeadBytes + mask_len;

    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = ItfHeaderColorOrder[i];
        write_itf_header(p, kKindStart + static_cast<uint32_t>(c), kStartBytes);
        // With fewer colours the start records keep their head but their data stay zero. Their
        // version word is then 0, which read_dt_offset does not accept.
        if (n == 8) {
            d = p + kHeadBytes;
            put32(d + kRecordVersion, kRecordVersionValue);
            put16(d + kStartH, static_cast<uint32_t>(prop.start[c].h));
            put16(d + kStartV, static_cast<uint32_t>(prop.start[c].v));
        }
        p += kHeadBytes + kStartBytes;
    }

    write_itf_header(p, kKindColour, static_cast<uint32_t>(table_len));
    d = p + kHeadBytes;
    put32(d + kRecordVersion, kRecordVersionValue);
    d[kTableEntryBytes] = 8;
    d[kTableOutputType] = static_cast<uint8_t>(ht->ht_info.word[kHtOutputType]);
    put16(d + kTableGrid, static_cast<uint32_t>(g));
    uint8_t* e = d + kTableEntries;
    // A four-ink table holds one word per entry; its second word reads as zero.
    const bool one_word = state->ink_num == 4;
    for (uint64_t i = 0; i < g * g * g; ++i, e += 8) {
        const uint32_t w0 = one_word ? state->lut[0][i] : state->lut[0][2 * i];
        const uint32_t w1 = one_word ? 0 : state->lut[0][2 * i + 1];
        const uint8_t c[8] = {uint8_t(w0), uint8_t(w0 >> 8), uint8_t(w0 >> 16), uint8_t(w0 >> 24),
                              uint8_t(w1), uint8_t(w1 >> 8), uint8_t(w1 >> 16), uint8_t(w1 >> 24)};
        // With w0 = 0x44332211 and w1 = 0x88776655 the stored bytes are 44 33 22 11 77 88 66 55
        // (hex). The second half is not a plain reversal: c6 and c7 stand in rising order ahead of
        // c5 and c4. The unpacking in buildFromBlock is the exact inverse, so the two must be
        // changed together.
        const uint8_t stored[8] = {c[3], c[2], c[1], c[0], c[6], c[7], c[5], c[4]};
        std::memcpy(e, stored, 8);
    }
    p += kHeadBytes + table_len;
    write_itf_header(p, kKindEnd, 0);
    *size = static_cast<uint32_t>(total);
    return out;
}

// --- Import ------------------------------------------------------------------------------------

namespace {

// Fills a fresh engine section by section, checking each part of the block just before using it.
// It expects ht->color_ht to be set and the work slots to be initialised. It returns at the first
// problem and leaves what it has allocated in the slots, where RefInitFromHtData releases it. The
// page buffers are not made here; RefSetRRhHtDataWith adds them.
int32_t buildFromBlock(HT_STRUCT_tag* ht, const SlutData& d) {
    COLOR_HT_STRUCT_tag* state = ht->color_ht;
    // Colour table.
    const size_t entries = static_cast<size_t>(kLutGridEntries);
    if (d.kind != static_cast<int32_t>(kKindColour) || d.entry_bytes != 8 ||
        d.grid_points != kItfGrid || d.lut_data == nullptr || d.lut_data_bytes / 8 < entries) {
        return kStatusBadResource;
    }
    int32_t rc = get_work_mem(&ht->work[COLOR_WORK_LUT], kLutSlotBytes, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* lut = static_cast<uint32_t*>(ht->work[COLOR_WORK_LUT].address);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* s = d.lut_data + 8 * i;
        // Stored c3 c2 c1 c0 c6 c7 c5 c4.
        const uint8_t c[8] = {s[3], s[2], s[1], s[0], s[7], s[6], s[4], s[5]};
        lut[2 * i] =
            uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
        lut[2 * i + 1] =
            uint32_t(c[4]) | uint32_t(c[5]) << 8 | uint32_t(c[6]) << 16 | uint32_t(c[7]) << 24;
    }
    // Both entries refer to the same table, which the COLOR_WORK_LUT slot owns once; a write
    // through one shows through the other.
    state->lut[0] = lut;
    state->lut[1] = lut;
    state->lut_entry_bytes = 8;
    state->ink_num = 8;
    ht->ht_info.word[kHtOutputType] = d.lut_byte5;

    // Dither mask.
    const int32_t w = d.mask_w;
    const int32_t h = d.mask_h;
    // The sides come from 16-bit fields, so a power of two is at most 32768 and 2 x cells + 4
    // still fits in 32 bits. With h of at least 2 there are at least two cells, which the copy of
    // mask[1] below needs.
    if (d.mask_layout > 1 || d.mask_word10 != 2 || !isPowerOfTwo(w) || !isPowerOfTwo(h) || h < 2 ||
        d.mask == nullptr) {
        return kStatusBadResource;
    }
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (d.mask_bytes / 2 < cells) {
        return kStatusBadResource;
    }
    rc = get_work_mem(&ht->work[COLOR_WORK_DITHER_MASK], static_cast<uint32_t>(2 * cells + 4), 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* mask = static_cast<int16_t*>(ht->work[COLOR_WORK_DITHER_MASK].address);
    for (size_t i = 0; i < cells; ++i) {
        mask[i] = color_le_to_int16(d.mask + 2 * i);
    }
    // Repeats the first two values behind the last one, so a read of neighbouring values that runs
    // up to two past the end continues at the start. The 4 extra bytes in the allocation are for
    // these.
    mask[cells] = mask[0];
    mask[cells + 1] = mask[1];
    state->dither_mask = mask;
    state->dither_prop.mask_w = w;
    state->dither_prop.mask_h = h;

    // Dot rates and their cumulative thresholds.
    const int32_t count = d.sml[0].size_num;
    if (count != 1 && count != 3) {
        return kStatusBadResource;
    }
    for (int32_t k = 0; k < 8; ++k) {
        const SlutSml& sml = d.sml[k];
        if (sml.size_num != count || sml.data == nullptr) {
            return kStatusBadResource;
        }
        for (int32_t level = 0; level < 256; ++level) {
            int32_t rate[3] = {0, 0, 0};
            for (int32_t j = 0; j < count; ++j) {
                rate[j] = LoadLE16(sml.data + 2 * static_cast<size_t>(level * count + j));
                state->dot_rate[k][level][j] = static_cast<uint32_t>(rate[j]);
            }
            const SMB_STRUCT_tag entry = count == 3 ? CumulativeRates(rate[0], rate[1], rate[2])
                                                    : SingleRate(rate[0]);
            // Each level fills two neighbouring entries of the threshold table, so level 5 sets
            // entries 10 and 11 and the 256 levels cover 512 entries.
            state->smb[k][1][2 * level] = entry;
            state->smb[k][1][2 * level + 1] = entry;
        }
    }
    // The reverse of the export's mapping: one rate per level means one bit per dot, three mean
    // two bits.
    const int32_t bits = count == 1 ? 1 : 2;
    ht->ht_type = color_halftone_new_select_halftone_type(bits);
    if (ht->ht_type < 0) {
        return kStatusBadResource;
    }
    state->out_bits = bits;
    ht->ht_info.word[kHtBitsPerDot] = bits;

    // Grid levels.
    if (d.grid_num != kItfGrid || d.grid == nullptr || d.grid[0] != 0 || d.grid[63] != 255) {
        return kStatusBadResource;
    }
    for (int32_t i = 1; i < kItfGrid; ++i) {
        if (d.grid[i] < d.grid[i - 1]) {
            return kStatusBadResource;
        }
    }
    set_color_pre_tbl_thresh(state->pre_tbl_thresh, d.grid);
    LUT_STRUCT& rec = ht->lut[0];
    rec.outputs = 8;
    // A block carries a single level list, so all three axes receive the same one.
    rec.grid_r = rec.grid_g = rec.grid_b = kItfGrid;
    std::memcpy(rec.axis_r, d.grid, kItfGrid);
    std::memcpy(rec.axis_g, d.grid, kItfGrid);
    std::memcpy(rec.axis_b, d.grid, kItfGrid);

    // Start positions.
    for (int32_t k = 0; k < 8; ++k) {
        // Reader slot 0 holds the record of kind kKindStart + 3 and so sets start[3], the same
        // element the export took it from.
        HV_STRUCT_tag& start = state->dither_prop.start[ItfHeaderColorOrder[k]];
        start.h = d.offs[k].h;
        start.v = d.offs[k].v;
    }
    return kStatusOk;
}

} // namespace

// On success the caller owns the new engine; on failure *engine is null and everything allocated
// so far has been freed. The engine still needs RefSetRRhHtData for its page buffers and geometry.
int32_t RefInitFromHtData(HT_STRUCT_tag** engine, const SlutData* data) {
    if (engine == nullptr) {
        return kStatusBadArgument;
    }
    *engine = nullptr;
    if (data == nullptr) {
        return kStatusBadArgument;
    }
    void* handle = nullptr;
    int32_t err = 0;
    auto* ht = static_cast<HT_STRUCT_tag*>(
        HhtLocalAlloc(&handle, &err, static_cast<int32_t>(sizeof(HT_STRUCT_tag)), 1));
    if (ht == nullptr) {
        // Falls back to a general allocation status, so that a null result never goes out as
        // success even if no error code was set.
        return err != kStatusOk ? err : kStatusAllocFailed;
    }
    // Stored before anything else can fail, because releaseEngine frees the engine through this
    // handle.
    ht->self_handle = handle;
    ht->lut_num = 1;
    // Every slot is initialised before the first allocation, since a later failure makes
    // releaseEngine pass all of them to the free routine, used or not.
    for (auto& slot : ht->work) {
        init_workstruct(&slot);
    }
    int32_t rc =
        get_work_mem(&ht->work[COLOR_WORK_COLOR_HT_STRUCT], sizeof(COLOR_HT_STRUCT_tag), 1);
    if (rc == kStatusOk) {
        ht->color_ht =
            static_cast<COLOR_HT_STRUCT_tag*>(ht->work[COLOR_WORK_COLOR_HT_STRUCT].address);
        rc = buildFromBlock(ht, *data);
    }
    if (rc != kStatusOk) {
        releaseEngine(ht);
        return rc;
    }
    *engine = ht;
    return kStatusOk;
}

int32_t RefSetRRhHtData(HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res, int32_t expansion,
                        int32_t /*unused1*/, int32_t max_width, int32_t method, int32_t /*unused2*/,
                        int32_t input_type) {
    return RefSetRRhHtDataWith(Refine_HalftonePageEnd, ht, h_res, v_res, expansion, max_width,
                               method, input_type);
}

// Sizes the page buffers for the width, records the geometry, then lets `page_end` reset the
// engine before the border records are initialised. The engine must already have its out_bits,
// which the adapted thresholds depend on. It can be called again for another width, as replaceSlot
// frees the earlier buffers.
int32_t RefSetRRhHtDataWith(int32_t (*page_end)(void* engine), HT_STRUCT_tag* ht, int32_t h_res,
                            int32_t v_res, int32_t expansion, int32_t max_width, int32_t method,
                            int32_t input_type) {
    if (ht == nullptr || ht->color_ht == nullptr) {
        return kStatusBadArgument;
    }
    // Must come before the conversion to unsigned, where a negative width would turn into a huge
    // one.
    if (max_width < 0 || max_width > kMaxWidth) {
        return kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* state = ht->color_ht;
    const uint32_t width = static_cast<uint32_t>(max_width);
    // The row length counts 32-bit values, not bytes, with a margin on both sides of the line; the
    // byte size follows from the factor 4 below.
    const uint32_t stride = align4_size(width + 2 * COLOR_ED_SIDE_MARGIN);
    int32_t rc = replaceSlot(&ht->work[COLOR_WORK_ERROR_BUFFER], stride * ED_COL_N * 4);
    if (rc != kStatusOk) {
        return rc;
    }
    const uint32_t flag_words = (width + 3) / 4;
    const uint32_t line_words = (width + 1) / 2;
    // For a width of 10 there are 3 flag words and 5 words per ink, so ink k starts at word 3 + 5k
    // and the buffer has 43 words, or 172 bytes.
    rc = replaceSlot(&ht->work[COLOR_INK_BUFFER], (flag_words + 8 * line_words) * 4);
    if (rc != kStatusOk) {
        return rc;
    }
    state->dot_mode = get_mode(h_res, v_res);
    state->method = method;
    state->dual_out = 0;
    state->h_conv_mode = expansion;
    state->input_type = input_type;
    state->width = max_width;
    ht->ht_info.word[kHtMethod] = method;
    ht->ht_info.word[kHtHRes] = h_res;
    ht->ht_info.word[kHtVRes] = v_res;
    ht->ht_info.word[kHtExpansion] = expansion;
    ht->ht_info.word[kHtMaxWidth] = max_width;
    ht->ht_info.word[kHtInputType] = input_type;

    state->ebuf = ht->work[COLOR_WORK_ERROR_BUFFER].address;
    state->ebuf_size = ht->work[COLOR_WORK_ERROR_BUFFER].size;
    auto* rows = static_cast<int32_t*>(state->ebuf);
    for (uint32_t k = 0; k < 8; ++k) {
        // Each colour has two adjacent rows, 2k and 2k + 1. The pointers start past the left
        // margin, so indexes down to -COLOR_ED_SIDE_MARGIN remain inside the row.
        state->ebuf_even[k] = rows + COLOR_ED_SIDE_MARGIN + 2 * k * stride;
        state->ebuf_odd[k] = rows + COLOR_ED_SIDE_MARGIN + (2 * k + 1) * stride;
    }
    auto* ink = static_cast<uint32_t*>(ht->work[COLOR_INK_BUFFER].address);
    state->edge_flags = ink;
    for (uint32_t k = 0; k < 8; ++k) {
        state->ink_cells[k] = ink + flag_words + k * line_words;
    }
    // Comes after dot_mode is set above, since the thresholds are derived from it and from the
    // depth chosen at set-up.
    set_color_adapted_thresh(state->dot_mode, state->out_bits, state->adapted_thresh);
    rc = page_end(ht);
    if (rc != kStatusOk) {
        return rc;
    }
    init_border_info_struct(state);
    init_v_border_info_struct(&state->v_border);
    return kStatusOk;
}

// --- Kernels that are not part of this version ---------------------------------------------------

int32_t ked2i6d_D_MODE2x1_COLOR_6(COLOR_HT_STRUCT_tag*) {
    // Leaves the state untouched and draws nothing, so a caller has to check the status; the nine
    // functions after this one behave the same way.
    return kStatusBadArgument;
}
int32_t ked2i6d_D_MODE2x1_COLOR_7(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}
int32_t ked4i6d_D_MODE1x1_COLOR_6(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}
int32_t ked4i6d_D_MODE1x1_COLOR_7(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}
int32_t ked4i6d_D_MODE1x2_COLOR_6(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}
int32_t ked4i6d_D_MODE1x2_COLOR_7(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}
int32_t ked4i6d_D_MODE2x1_COLOR_6(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}
int32_t ked4i6d_D_MODE2x1_COLOR_7(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}
int32_t ked4i6d_D_MODE4x1_COLOR_6(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}
int32_t ked4i6d_D_MODE4x1_COLOR_7(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}

// --- Entry table of the colour engine ------------------------------------------------------------

namespace {

// These adapters give the engine's functions the void* signatures of the entry table. The cast is
// unchecked, so `engine` must be null or an engine of this type.
const void* refineGetHtData(void* engine, uint32_t* size) {
    return RefGetHtData(static_cast<HT_STRUCT_tag*>(engine), size);
}

int32_t refineInitFromHtData(void** engine, const uint8_t* block, size_t length) {
    if (engine == nullptr) {
        return kStatusBadArgument;
    }
    *engine = nullptr;
    // Holds pointers into `block`, so the block must stay valid until RefInitFromHtData has
    // returned.
    SlutData data{};
    int32_t rc = ReadE3Slut(&data, block, length);
    if (rc != kStatusOk) {
        return rc;
    }
    HT_STRUCT_tag* ht = nullptr;
    rc = RefInitFromHtData(&ht, &data);
    *engine = ht;
    return rc;
}

// `g` must hold eight values in the order h_res, v_res, expansion, unused, max_width, method,
// unused, input_type. g[3] and g[6] are read but have no effect.
int32_t refineSetGeometry(void* engine, const int32_t* g) {
    return RefSetRRhHtData(static_cast<HT_STRUCT_tag*>(engine), g[0], g[1], g[2], g[3], g[4], g[5],
                           g[6], g[7]);
}

} // namespace

// The entries are matched by position, so their order must follow the members of HtEngineOps; two
// functions of the same signature could be swapped without the compiler noticing.
const HtEngineOps kRefineHtOps = {
    Refine_HalftoneNew,     Refine_HalftoneSetResource, Refine_Halftone,
    Refine_HalftonePageEnd, Refine_HalftoneDelete,      Refine_HalftoneLock,
    Refine_HalftoneUnlock,  Refine_HalftoneWorkSize,    refineGetHtData,
    refineInitFromHtData,   refineSetGeometry,
};

} // namespace hl::genB
