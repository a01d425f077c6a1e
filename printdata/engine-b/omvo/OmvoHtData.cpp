// Export of a set-up monochrome-photo halftone record as a stream of chunks, a record made
// from such a stream, and the page set-up that makes an imported record usable.
#include "engine-b/omvo/OmvoEngine.h"

#include "common/MemoryManager.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/HtDataLayout.h"
#include "foundation/ByteOrder.h"

#include <cstring>
#include <span>

namespace hl::genB {

namespace {

using namespace htdata;

// A 16-byte table header, then 256 rows of eight 16-bit amounts: 16 + 4096 = 4112 bytes. The
// importer accepts the table only with at least those 4096 data bytes.
constexpr uint32_t kLutBody = 16 + 256 * 8 * 2;
constexpr uint32_t kIndexBody = 264;
constexpr uint32_t kShiftBody = 8;
// Ink codes of the LUT chunk's eight amounts.
constexpr int32_t kItfCodes[8] = {1, 4, 2, 5, 3, 0, 7, 11};

// The export record: what the stream is serialised from.
struct OMVO_HT_ITF_DATA_STRUCT {
    uint32_t samples;   // dot-size samples per level, 1 or 3
    uint32_t dot_body;  // D
    uint32_t mask_body; // M
    uint32_t total;
    // 0 when new_ink_id is 1, otherwise 1. The import functions below write their tables to plane
    // 1.
    int32_t plane;      // smb512 plane of the dot-size chunks
    const int16_t* mask_copy;
};

void put16(uint8_t* p, uint32_t v) {
    hl::StoreLE16(p, static_cast<uint16_t>(v));
}
void put32(uint8_t* p, uint32_t v) {
    hl::StoreLE32(p, v);
}

// The chunk number (0..7 past its base) of a colour slot.
uint32_t chunkOfSlot(int32_t slot) {
    // Dot-size tables are held by slot, while dm.shift is indexed by chunk number, so code that
    // pairs the two has to go through this mapping.
    return static_cast<uint32_t>(ItfHeaderColorOrder[slot]);
}

void releaseHt(OMVO_HT_STRUCT_tag* ht) {
    // The work slots live inside the record, so they are freed before the record's own handle.
    free_all_work_mem({ht->work, static_cast<size_t>(kOmvoWorkSlots)});
    HhtLocalFree(ht->self_handle);
}

// Writes the header and returns the start of the body; the caller fills the body and advances by
// its size. The version field lies past the header, so it is skipped for an empty body: the end
// chunk is the last thing in the buffer and has no room for it.
uint8_t* writeChunk(uint8_t* at, uint32_t id, uint32_t body) {
    write_itf_header(at, id, body);
    if (body > 0) {
        put32(at + kHeadBytes + kRecordVersion, kRecordVersionValue);
    }
    return at + kHeadBytes;
}

} // namespace

// Serialises the record into one buffer held in its OMVO_WORK_ITF_DATA slot. The caller gets a
// pointer into that slot, not a copy, so it must not be used after the record is released. On
// every null return past the argument check, *size is 0.
const void* OmvoGetHtData(OMVO_HT_STRUCT_tag* ht, uint32_t* size) {
    if (ht == nullptr || size == nullptr) {
        return nullptr;
    }
    *size = 0;
    // The ink order of output type 9 in the LUT record (the handle layer's MrhtColorInfo lists
    // the dot-size tables' colour order instead).
    if (ht->ink_codes == nullptr || ht->tone_lut == nullptr || ht->ink_num != 8) {
        return nullptr;
    }
    // The inks must match in order as well as in number, because the chunk headers and amount
    // order written below are fixed for this one ink set.
    for (int32_t i = 0; i < ht->ink_num; ++i) {
        if (ht->ink_codes[i] != kOmvoInkCodes[i]) {
            return nullptr;
        }
    }
    const int32_t w = ht->dm.width;
    const int32_t h = ht->dm.height;
    // A record is exported at most once: when the mask copy or the stream slot is already filled,
    // the call returns null rather than replacing a buffer an earlier caller may still hold.
    if (w < 1 || h < 1 || ht->dither_mask == nullptr ||
        ht->work[OMVO_WORK_ITF_DITHER_MASK].handle != nullptr ||
        ht->work[OMVO_WORK_ITF_DATA].handle != nullptr) {
        return nullptr;
    }
    const uint32_t cells = static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
    if (get_work_mem(&ht->work[OMVO_WORK_ITF_BUFFER], sizeof(OMVO_HT_ITF_DATA_STRUCT), 1) != 0 ||
        get_work_mem(&ht->work[OMVO_WORK_ITF_DITHER_MASK], 2 * cells, 1) != 0) {
        return nullptr;
    }
    auto* itf = static_cast<OMVO_HT_ITF_DATA_STRUCT*>(ht->work[OMVO_WORK_ITF_BUFFER].address);
    ht->itf_data = itf;
    auto* copy = static_cast<int16_t*>(ht->work[OMVO_WORK_ITF_DITHER_MASK].address);
    std::memcpy(copy, ht->dither_mask, 2 * static_cast<size_t>(cells));
    itf->mask_copy = copy;
    // One bit per dot needs a single dot size; two bits need three, one for each non-zero dot
    // value. Other depths give 0 and end the export.
    itf->samples = ht->bit_per_dot == 1 ? 1 : ht->bit_per_dot == 2 ? 3 : 0;
    if (itf->samples == 0) {
        return nullptr;
    }
    itf->plane = ht->smb_id_info.new_ink_id == 1 ? 0 : 1;
    // With three samples this is 16 + 512 * 2 * 3 = 3088 bytes, with one it is 1040.
    itf->dot_body = align4_size(16 + 512 * 2 * itf->samples);
    // An odd cell count makes the alignment matter: a 3 by 3 mask needs 2 * 9 + 16 = 34 bytes,
    // which is not a multiple of 4.
    itf->mask_body = align4_size(2 * cells + 16);
    // The sum must mirror the writes below exactly, since nothing there checks the remaining
    // space: 20 headers in all, for the table, eight dot-size chunks, index, mask, eight shifts
    // and the bodiless end chunk. A chunk added below has to be added here too.
    itf->total = kHeadBytes + kLutBody + 8 * (itf->dot_body + kHeadBytes) +
                 (kIndexBody + kHeadBytes) + (itf->mask_body + kHeadBytes) +
                 8 * (kShiftBody + kHeadBytes) + kHeadBytes;
    if (get_work_mem(&ht->work[OMVO_WORK_ITF_DATA], itf->total, 1) != 0) {
        return nullptr;
    }
    auto* out = static_cast<uint8_t*>(ht->work[OMVO_WORK_ITF_DATA].address);
    uint8_t* p = out;
    // LUT.
    uint8_t* body = writeChunk(p, kKindMonoPhoto, kLutBody);
    body[kTableEntryBytes] = 8;
    body[kTableOutputType] = 9;
    put16(body + kTableGrid, 256);
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t i = 0; i < 8; ++i) {
            // Amounts are looked up by ink code because a tone_lut row is in packed order, not
            // stream order. omvo_set_data_from_e3data undoes this with kFromStream.
            const int32_t v = OmvoPackedAmount(ht->tone_lut + 8 * r, kItfCodes[i]);
            put16(body + kTableEntries + 2 * (8 * static_cast<size_t>(r) + i),
                  static_cast<uint32_t>(v));
        }
    }
    p = body + kLutBody;
    // Dot-size chunks, in chunk order.
    for (uint32_t k = 0; k < 8; ++k) {
        int32_t slot = 0;
        // Inverts the slot-to-chunk table by search. The loop has no bound, so ItfHeaderColorOrder
        // must contain each of 0 to 7.
        while (chunkOfSlot(slot) != k) {
            ++slot;
        }
        body = writeChunk(p, kKindDotRate + k, itf->dot_body);
        body[kRateSizeNum] = static_cast<uint8_t>(itf->samples);
        body[kRateBytes] = 2;
        put16(body + kRateFullScale, kFullScale);
        put16(body + kRateRows, 512);
        uint8_t* v = body + kRateValues;
        // Each row is written as s, m, b, or as b alone for one sample. omvo_set_smb_slot_from_sml
        // reads the values back in the same order.
        for (const OMVO_SMB_STRUCT_tag& e : ht->smb512[slot][itf->plane]) {
            if (itf->samples == 3) {
                put16(v, static_cast<uint32_t>(e.s));
                put16(v + 2, static_cast<uint32_t>(e.m));
                v += 4;
            }
            put16(v, static_cast<uint32_t>(e.b));
            v += 2;
        }
        p = body + itf->dot_body;
    }
    // Index.
    body = writeChunk(p, kKindGrid, kIndexBody);
    put16(body + kGridCount, 256);
    for (uint32_t i = 0; i < 256; ++i) {
        // The index is the identity, level i at position i.
        body[kGridLevels + i] = static_cast<uint8_t>(i);
    }
    p = body + kIndexBody;
    // Matrix.
    body = writeChunk(p, kKindMask, itf->mask_body);
    put16(body + kMaskWidth, static_cast<uint32_t>(w));
    put16(body + kMaskHeight, static_cast<uint32_t>(h));
    body[kMaskByte8] = 1;
    // The layout byte only tells zero from non-zero; the word after it carries the low 16 bits of
    // the option itself.
    body[kMaskLayout] = ht->dm.option != 0 ? 1 : 0;
    put16(body + kMaskWord10, static_cast<uint32_t>(ht->dm.option));
    for (uint32_t i = 0; i < cells; ++i) {
        put16(body + kMaskValues + 2 * static_cast<size_t>(i), static_cast<uint16_t>(copy[i]));
    }
    p = body + itf->mask_body;
    // Plane shifts.
    for (uint32_t k = 0; k < 8; ++k) {
        body = writeChunk(p, kKindStart + k, kShiftBody);
        // The shifts are already in chunk order, so k indexes them directly, with no slot search
        // as for the dot sizes.
        put16(body + kStartH, static_cast<uint32_t>(ht->dm.shift[k].h));
        put16(body + kStartV, static_cast<uint32_t>(ht->dm.shift[k].v));
        p = body + kShiftBody;
    }
    writeChunk(p, kKindEnd, 0);
    *size = itf->total;
    return out;
}

// Loads one slot's 512 rows into plane 1 and rebuilds its large table. Slots 0 to 8 are valid, and
// the record must hold exactly the sample count the caller expects, so tables of mixed depth are
// refused before anything is written.
int32_t omvo_set_smb_slot_from_sml(OMVO_HT_STRUCT_tag* ht, int32_t slot, const SlutSml& s,
                                   int32_t samples) {
    if (slot < 0 || slot >= 9 || (samples != 1 && samples != 3) || s.size_num != samples ||
        s.rows != 512 || s.data == nullptr) {
        return kStatusBadArgument;
    }
    for (size_t i = 0; i < 512; ++i) {
        // Rows are packed without gaps: with three samples row 10 starts at byte 60, with one at
        // byte 20.
        const uint8_t* v = s.data + 2 * static_cast<size_t>(samples) * i;
        OMVO_SMB_STRUCT_tag& e = ht->smb512[slot][1][i];
        e = samples == 3
                ? OMVO_SMB_STRUCT_tag{hl::LoadLE16(v), hl::LoadLE16(v + 2), hl::LoadLE16(v + 4)}
                : OMVO_SMB_STRUCT_tag{0, 0, hl::LoadLE16(v)};
    }
    // The large table is derived from the 512-row one and then cumulated in place, so the order
    // matters and both calls must be repeated whenever the rows change.
    omvo_expand_smb_tbl(ht->smb512[slot][1], ht->smb65535[slot][1]);
    omvo_cumulate_smb_tbl(ht->smb65535[slot][1]);
    return kStatusOk;
}

// The first record's size_num picks the type for the whole set. Types 1 and 3 double as the sample
// count, so a later record that differs fails in omvo_set_smb_slot_from_sml, with the earlier
// slots already overwritten.
int32_t omvo_set_smb_from_export(OMVO_HT_STRUCT_tag* ht, const SlutSml* records, int32_t count,
                                 OmvoExportTypes types) {
    // Bits per dot of each halftone-data type; -1 for a type without one.
    static constexpr int32_t output_bit_per_color_tbl[6] = {-1, 1, -1, 2, -1, 34};
    const int32_t last_type = types == OmvoExportTypes::kUpToFive ? 5 : 4;
    if (ht == nullptr || records == nullptr || count < 1 || count > 9) {
        return kStatusBadArgument;
    }
    const int32_t type = records[0].size_num;
    if (type < 0 || type > last_type) {
        return kStatusBadArgument;
    }
    const int32_t bits = output_bit_per_color_tbl[type];
    ht->bit_per_dot = bits;
    if (bits == -1) {
        return kStatusBadArgument;
    }
    for (int32_t c = 0; c < count; ++c) {
        // Type 5 takes no rows from the records: it rebuilds the large tables from what plane 1 of
        // the record already holds.
        if (type == 5) {
            omvo_expand_smb_tbl(ht->smb512[c][1], ht->smb65535[c][1]);
            omvo_cumulate_smb_tbl(ht->smb65535[c][1]);
            continue;
        }
        const int32_t rc = omvo_set_smb_slot_from_sml(ht, c, records[c], type);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    const int32_t rc = omvo_optimize_smb_tbl(ht);
    // The 1-bit tables are made last, after the optimising step has succeeded on all loaded slots.
    if (rc == kStatusOk && bits == 1) {
        omvo_mk_smb_1bit_tbl(ht);
    }
    return rc;
}

namespace {

int32_t omvo_set_data_from_e3data(OMVO_HT_STRUCT_tag* ht, const SlutData& d) {
    if (d.entry_bytes != 8 || d.grid_points != 256 || d.lut_byte5 != 9 ||
        d.lut_data_bytes < 256 * 8 * 2) {
        return kStatusBadArgument;
    }
    ht->ink_num = 8;
    int32_t rc = get_work_mem(&ht->work[OMVO_WORK_LUT], 4096, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    ht->tone_lut = static_cast<uint16_t*>(ht->work[OMVO_WORK_LUT].address);
    // Stream order 1, 4, 2, 5, 3, 0, 7, 11 into the packed order 2, 1, 0, 3, 5, 4, 11, 7.
    static constexpr int32_t kFromStream[8] = {2, 0, 5, 4, 3, 1, 7, 6};
    for (size_t r = 0; r < 256; ++r) {
        for (size_t i = 0; i < 8; ++i) {
            ht->tone_lut[8 * r + i] = hl::LoadLE16(d.lut_data + 2 * (8 * r + kFromStream[i]));
        }
    }
    // Slot 1 sets the depth for the record; the loop below then rejects any of the eight slots
    // that disagrees.
    const int32_t samples = d.sml[1].size_num;
    if (samples != 1 && samples != 3) {
        return kStatusBadArgument;
    }
    ht->bit_per_dot = samples == 1 ? 1 : 2;
    for (int32_t slot = 0; slot < 8; ++slot) {
        rc = omvo_set_smb_slot_from_sml(ht, slot, d.sml[slot], samples);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    omvo_optimize_smb_tbl(ht);
    if (ht->bit_per_dot == 1) {
        omvo_mk_smb_1bit_tbl(ht);
    }
    const size_t cells = static_cast<size_t>(d.mask_w) * static_cast<size_t>(d.mask_h);
    // The dimension tests come first, so a negative size is refused before the cell count derived
    // from it is used.
    if (d.mask_w < 1 || d.mask_h < 1 || d.mask_bytes < 2 * cells) {
        return kStatusBadArgument;
    }
    rc = omvo_dither_matrix_allocate_memory(ht, d.mask_w, d.mask_h);
    if (rc != kStatusOk) {
        return rc;
    }
    for (size_t i = 0; i < cells; ++i) {
        ht->dither_mask[i] = hl::LoadLEI16(d.mask + 2 * i);
    }
    // Two extra entries repeat the start of the mask, so the allocation must hold cells + 2
    // values. For 16 cells, entries 16 and 17 copy 0 and 1; a one-cell mask repeats its only value
    // twice.
    ht->dither_mask[cells] = ht->dither_mask[0];
    ht->dither_mask[cells + 1] = cells > 1 ? ht->dither_mask[1] : ht->dither_mask[0];
    ht->dm.width = d.mask_w;
    ht->dm.height = d.mask_h;
    for (int32_t slot = 0; slot < 8; ++slot) {
        // Stored by chunk number, the order in which OmvoGetHtData reads the shifts.
        ht->dm.shift[chunkOfSlot(slot)] = {d.offs[slot].h, d.offs[slot].v};
    }
    return kStatusOk;
}

} // namespace

// Builds a new record from a stream; *record stays null on failure after the argument check.
// Values are loaded out of the parsed data into the record's own memory. The caller owns the
// result, which still needs OmvoSetRRhHtData for the page settings.
int32_t OmvoInitFromHtData(OMVO_HT_STRUCT_tag** record, const uint8_t* stream, size_t len) {
    if (record == nullptr || stream == nullptr) {
        return kStatusBadArgument;
    }
    *record = nullptr;
    SlutData d{};
    int32_t rc = ReadE3Slut(&d, stream, len);
    if (rc != kStatusOk) {
        return rc;
    }
    void* handle = nullptr;
    auto* ht = static_cast<OMVO_HT_STRUCT_tag*>(
        HhtLocalAlloc(&handle, &rc, static_cast<int32_t>(sizeof(OMVO_HT_STRUCT_tag)), 1));
    if (ht == nullptr) {
        return rc;
    }
    // Set before the import, because releaseHt needs it if the import fails part-way.
    ht->self_handle = handle;
    rc = omvo_set_data_from_e3data(ht, d);
    if (rc != kStatusOk) {
        releaseHt(ht);
        return rc;
    }
    *record = ht;
    return kStatusOk;
}

int32_t OmvoSetRRhHtData(OMVO_HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res,
                         int32_t expand_mask, int32_t out_flag, int32_t width, int32_t ht_type,
                         int32_t /*unused*/, int32_t input_kind) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t rc = omvo_buffer_allocate_memory(ht, width);
    if (rc != kStatusOk) {
        return rc;
    }
    return omvo_set_data_from_other_param(ht, h_res, v_res, expand_mask, out_flag, width, ht_type,
                                          input_kind);
}

int32_t omvo_set_data_from_other_param(OMVO_HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res,
                                       int32_t expand_mask, int32_t out_flag, int32_t width,
                                       int32_t ht_type, int32_t input_kind) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    ht->expand_mask = expand_mask;
    ht->out_flag = out_flag;
    ht->max_width = width;
    ht->ht_type = ht_type;
    ht->input_kind = input_kind;
    ht->ht_info.h_res = h_res;
    ht->ht_info.v_res = v_res;
    ht->dot_mode = omvo_get_mode(h_res, v_res);
    // Depends on the dot mode just computed and on bit_per_dot, so the record's tables must be
    // loaded before this page set-up runs.
    omvo_set_color_adapted_thresh(ht->dot_mode, ht->bit_per_dot, ht->thresh);
    omvo_seed(&ht->mt);
    omvo_init_border_info_struct(ht);
    return kStatusOk;
}

} // namespace hl::genB
