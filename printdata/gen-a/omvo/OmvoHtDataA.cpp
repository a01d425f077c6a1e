// The halftone-data block of generation A's monochrome-photo engine: the export of a set-up
// engine as a chain of tagged records, the block reader, and an engine made from a block. The
// record heads, the walk and the grid, mask and offset records are the layout of
// engine-b/halftone/HtDataLayout.h; the dot-size records are this generation's second form,
// with drop sizes and optional patch-selection, rate and index-conversion blocks.
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/HtDataLayout.h"
#include "foundation/ByteOrder.h"
#include "gen-a/omvo/OmvoEngineA.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace hl::genA {

using namespace hl::pd;
using namespace genB::htdata;
using genB::align4_size;

namespace {


// Body bytes counted ahead of the table entries in the first record: with 8 planes the body is 16
// + 4096 = 4112 bytes.
constexpr uint32_t kHeaderBody = 16;
// One grid point per 8-bit level; the import refuses a block with another count.
constexpr int32_t kGridPoints = 256;

// Keeps the low 16 bits, so a negative matrix cell is stored in two's complement and the import's
// cast to int16_t restores it.
void put16(uint8_t* p, int32_t v) {
    hl::StoreLE16(p, static_cast<uint16_t>(v));
}
void put32(uint8_t* p, uint32_t v) {
    hl::StoreLE32(p, v);
}

// v & (v - 1) clears the lowest set bit, which leaves 0 for a single-bit value: 12 & 11 is 8, so
// 12 fails. 1 passes; 0 and negative values do not.
bool isPowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// What the export is written from: per plane its size count and record layout, with the
// index conversion it carries.
struct OMVO_HT_ITF_DATA_STRUCT {
    int32_t planes;
    int32_t sizes[kOmvoMaxPlanes];
    bool conv;
    // Computed once, then used by both the size pass and the write pass, so the two agree on where
    // each record ends.
    Smb2Layout dot[kOmvoMaxPlanes];
    // Its rows are handed to smb2_layout by address. Being part of the work block, they stay in
    // place until the records are written.
    uint16_t conv_rows[kOmvoMaxPlanes][smb2::kConvEntries];
    uint32_t mask_body;
    uint32_t total;
    // Points into a separate work slot, so it is valid as long as that slot is.
    const int16_t* mask_copy;
};

// An unknown output type yields a count of -1, which the first test excludes before the comparison
// with the engine's planes.
int32_t omvo_get_ht_data_check_parameter(const OMVO_HT_STRUCT_tag* ht, int32_t o_type) {
    const int32_t n = omvo_get_ink_num(o_type);
    return n > 0 && n == ht->plane_num ? kStatusOk : kStatusBadArgument;
}

// Takes two work slots, one for the export plan and one for a copy of the dither matrix. Both must
// be empty. If the second allocation fails, the first block stays in its slot until the handle's
// work memory is freed.
int32_t omvo_allocate_ht_itf_data_struct(OMVO_HT_STRUCT_tag* ht) {
    if (ht->dither_mask == nullptr || ht->work[OMVO_WORK_ITF_BUFFER].handle != nullptr ||
        ht->work[OMVO_WORK_ITF_DITHER_MASK].handle != nullptr) {
        return kStatusBadArgument;
    }
    // Counts the matrix proper, without the two extra cells behind it, which the import builds
    // again.
    const uint32_t cells = uint32_t(ht->dm.width) * uint32_t(ht->dm.height);
    int32_t rc = get_work_mem(&ht->work[OMVO_WORK_ITF_BUFFER], sizeof(OMVO_HT_ITF_DATA_STRUCT), 1);
    if (rc == kStatusOk) {
        rc = get_work_mem(&ht->work[OMVO_WORK_ITF_DITHER_MASK], 2 * cells, 1);
    }
    if (rc != kStatusOk) {
        return rc;
    }
    auto* itf = static_cast<OMVO_HT_ITF_DATA_STRUCT*>(ht->work[OMVO_WORK_ITF_BUFFER].address);
    auto* copy = static_cast<int16_t*>(ht->work[OMVO_WORK_ITF_DITHER_MASK].address);
    std::memcpy(copy, ht->dither_mask, 2 * size_t(cells));
    itf->mask_copy = copy;
    ht->itf_data = itf;
    return kStatusOk;
}

// Checks that the engine can be expressed as records and works out the layout of each dot-size
// record. Nothing is written to the output yet, so a refusal here leaves no half-made block.
int32_t omvo_set_itf_data(OMVO_HT_ITF_DATA_STRUCT* itf, const OMVO_HT_STRUCT_tag* ht,
                          int32_t planes) {
    if (planes != 8 && planes != 10) {
        return kStatusBadArgument;
    }
    itf->planes = planes;
    for (int32_t i = 0; i < planes; ++i) {
        // Records follow plane order while the engine's tables are stored by slot, hence the
        // mapping. Two sizes are accepted only with smb_kind 5, the one combination the sub-kind
        // written later can describe.
        const int32_t s = ht->smb_size_kind[kOmvoPlaneSlot[i]];
        if (s < 1 || s > 3 || (s == 2 && ht->smb_kind != 5)) {
            return kStatusBadArgument;
        }
        itf->sizes[i] = s;
    }
    itf->conv = ht->tone_kind == 2;
    // The tables go out as read, with the selections and rates of the configuration and ink-id
    // steps that correct them on import; tables corrected without them cannot be sent.
    const bool calibrated = ht->calib_export_ready == 1;
    if (ht->smb_in_use == ht->smb512[2] && !calibrated) {
        return kStatusBadArgument;
    }
    for (int32_t i = 0; i < planes; ++i) {
        const int32_t t = kOmvoPlaneSlot[i];
        const genB::SmbCalibColour* calib = calibrated ? &ht->calib_export[t] : nullptr;
        // The calibration data must cover at least as many sizes as the table has, since each size
        // needs its own patch selection.
        if (calib != nullptr && (calib->chosen_num < 1 || calib->sizes < itf->sizes[i] ||
                                 (calib->rate_kind != 0 && calib->rate_kind != 1))) {
            return kStatusBadArgument;
        }
        // Filled for every plane, but passed on to the layout only when the engine uses index
        // conversion.
        for (int32_t j = 0; j < smb2::kConvEntries; ++j) {
            itf->conv_rows[i][j] = uint16_t(ht->remap_in[t][j]);
        }
        itf->dot[i] = smb2_layout(itf->sizes[i], kOmvoSmbLevels, calib,
                                  itf->conv ? itf->conv_rows[i] : nullptr);
    }
    return kStatusOk;
}

// Adds up the records in the order omvo_set_itf_res_format writes them: tone table, one dot-size
// record per plane, grid, mask, one start offset per plane and the end record. The output buffer
// is allocated from this sum, so any change to what is written must be made in both functions.
void omvo_get_slut_data_size(uint32_t* total, OMVO_HT_ITF_DATA_STRUCT* itf,
                             const OMVO_HT_STRUCT_tag* ht) {
    const uint32_t n = uint32_t(itf->planes);
    uint32_t sum = kHeadBytes + align4_size(kHeaderBody + 256 * 2 * n);
    for (uint32_t i = 0; i < n; ++i) {
        sum += kHeadBytes + itf->dot[i].body;
    }
    sum += kHeadBytes + align4_size(uint32_t(kGridLevels) + kGridPoints);
    // Two bytes per cell behind the mask's fixed part, rounded up to 4. The result is kept for the
    // write pass.
    itf->mask_body =
        align4_size(uint32_t(kMaskValues) + 2 * uint32_t(ht->dm.width * ht->dm.height));
    sum += kHeadBytes + itf->mask_body;
    sum += n * (kHeadBytes + uint32_t(kStartBytes));
    sum += kHeadBytes; // the end record
    itf->total = sum;
    *total = sum;
}

// Writes the head and the version field, and returns the start of the body. The version lies
// inside the body, so body already has to include it.
uint8_t* record(uint8_t* at, uint32_t kind, uint32_t body, uint32_t version) {
    genB::write_itf_header(at, kind, body);
    put32(at + kHeadBytes + kRecordVersion, version);
    return at + kHeadBytes;
}

// Writes the whole chain into a buffer of itf->total bytes, moving p from one record to the next
// by the same body sizes that were summed earlier. There is no bounds check, so the size pass must
// have run on the same itf.
void omvo_set_itf_res_format(uint8_t* out, const OMVO_HT_ITF_DATA_STRUCT* itf,
                             const OMVO_HT_STRUCT_tag* ht) {
    const int32_t n = itf->planes;
    uint8_t* p = out;
    const uint32_t lut_body = align4_size(kHeaderBody + 256 * 2 * uint32_t(n));
    uint8_t* body = record(p, kKindMonoPhoto, lut_body, 1);
    body[kTableEntryBytes] = uint8_t(n);
    body[kTableOutputType] = uint8_t(ht->output_type);
    put16(body + kTableGrid, 256);
    for (int32_t i = 0; i < 256 * n; ++i) {
        // Half 0 is the uncorrected table. Half 1 is rebuilt from it on each band and does not
        // belong in the block.
        put16(body + kTableEntries + 2 * size_t(i), ht->lut_1d[0][i]);
    }
    p = body + lut_body;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t t = kOmvoPlaneSlot[i];
        const int32_t s = itf->sizes[i];
        const Smb2Layout& l = itf->dot[i];
        genB::write_itf_header(p, kKindDotRate + uint32_t(i), l.body);
        body = p + kHeadBytes;
        const OMVO_SMB_STRUCT_tag w = ht->dot_weight[t];
        // Row s - 1 holds the weights for s sizes: one size uses the big weight, two use the small
        // weight twice, three use all in order.
        const int32_t weights[3][3] = {{w.b}, {w.s, w.s}, {w.s, w.m, w.b}};
        // Sub-kind 2 carries smb_kind 5; the import turns it back the same way.
        smb2_write_record(body, l, weights[s - 1], ht->smb_kind == 5 ? 2 : 0);
        uint8_t* level = body + l.table_at;
        for (int32_t v = 0; v < kOmvoSmbLevels; ++v) {
            // Takes set 0, the tables before index conversion and re-weighing. Sending the set in
            // use would make the import apply the conversion a second time.
            const OMVO_SMB_STRUCT_tag e = ht->smb512[0][t][v];
            const int32_t values[3][3] = {{e.b}, {e.s, e.m}, {e.s, e.m, e.b}};
            for (int32_t k = 0; k < s; ++k) {
                // The sizes of one level lie together: level 10, second of three sizes, is at byte
                // 2 * (10 * 3 + 1) = 62.
                put16(level + 2 * (size_t(v) * size_t(s) + size_t(k)), values[s - 1][k]);
            }
        }
        p = body + l.body;
    }
    const uint32_t grid_body = align4_size(uint32_t(kGridLevels) + kGridPoints);
    body = record(p, kKindGrid, grid_body, 1);
    put16(body + kGridCount, kGridPoints);
    // The grid is the identity, point g at level g.
    for (int32_t g = 0; g < kGridPoints; ++g) {
        body[kGridLevels + size_t(g)] = uint8_t(g);
    }
    p = body + grid_body;
    body = record(p, kKindMask, itf->mask_body, 1);
    put16(body + kMaskWidth, ht->dm.width);
    put16(body + kMaskHeight, ht->dm.height);
    body[kMaskByte8] = 1;
    // The layout byte says whether an option is set, and the word at kMaskWord10 holds its value.
    body[kMaskLayout] = ht->dm.option != 0 ? 1 : 0;
    put16(body + kMaskWord10, ht->dm.option);
    const size_t cells = size_t(ht->dm.width) * size_t(ht->dm.height);
    for (size_t c = 0; c < cells; ++c) {
        put16(body + kMaskValues + 2 * c, itf->mask_copy[c]);
    }
    p = body + itf->mask_body;
    // The plane index is part of the record kind, so each offset can be matched to its plane on
    // reading.
    for (int32_t i = 0; i < n; ++i) {
        body = record(p, kKindStart + uint32_t(i), kStartBytes, 1);
        put16(body + kStartH, ht->dm.shift[i].h);
        put16(body + kStartV, ht->dm.shift[i].v);
        p = body + kStartBytes;
    }
    // The end record is a head with an empty body, which the size pass counts as kHeadBytes alone.
    genB::write_itf_header(p, kKindEnd, 0);
}

// Undoes a failed import. The slots are freed before the handle because they are stored in it. No
// brightness record needs freeing, as the import creates none.
void release(OMVO_HT_STRUCT_tag* ht) {
    free_all_work_mem({ht->work, size_t(kOmvoWorkSlotsA)});
    HhtLocalFree(ht->self_handle);
}

// The 512 levels of one imported table (2 sizes: small and medium, no big).
void readTable(const SlutSml& r, OMVO_SMB_STRUCT_tag* out) {
    for (int32_t l = 0; l < kOmvoSmbLevels; ++l) {
        // Each level takes dot_num 16-bit values, so level 3 of a two-size table starts at byte
        // 12.
        const uint8_t* e = r.table + 2 * size_t(l) * size_t(r.dot_num);
        const int32_t a = LoadLE16(e);
        switch (r.dot_num) {
        case 1:
            // The single value fills all three fields, so the one-bit rebuild, which reads the big
            // one for size kind 1, finds it.
            out[l] = {a, a, a};
            break;
        case 2:
            out[l] = {a, LoadLE16(e + 2), 0};
            break;
        default:
            out[l] = {a, LoadLE16(e + 2), LoadLE16(e + 4)};
            break;
        }
    }
}

// Measured values that state none, or whose values within `len` bytes are all 0.
bool allZero(const uint8_t* measured, size_t len) {
    // Too short to hold the count in byte 1, so it counts as no measurement and the tables stay as
    // they are.
    if (len < 2) {
        return true;
    }
    // Byte 1 is the value count plus one and the values start at byte 3, so with 5 there the four
    // values end before byte 7. The smaller of this and len keeps the loop inside the buffer.
    const size_t end = std::min(len, size_t(measured[1]) + 2);
    for (size_t i = 3; i < end; ++i) {
        if (measured[i] != 0) {
            return false;
        }
    }
    return true;
}

// The set in use re-weighed into set 2 by the new dot values that each plane's patch
// selections read from the measured values (byte 1 the value count + 1, the values from byte 3)
// through its rate block.
int32_t reweighFromMeasured(OMVO_HT_STRUCT_tag* ht, const SlutData& d, const uint8_t* measured,
                            size_t len) {
    const int32_t patches = int32_t(measured[1]) - 1;
    if (patches < 1 || size_t(patches) + 3 > len) {
        return kStatusBadResource;
    }
    OMVO_SMB_STRUCT_tag(*out)[kOmvoSmbLevels] = ht->smb512[2];
    // Copies every slot first, so slots beyond ink_num also hold valid tables once set 2 is in
    // use.
    for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
        std::copy_n(ht->smb_in_use[t], kOmvoSmbLevels, out[t]);
    }
    for (int32_t t = 0; t < d.ink_num; ++t) {
        const SlutSml& r = d.sml[t];
        const int32_t m = r.chosen_num;
        if (m < 1 || m > 255 || (r.rate_kind != 0 && r.rate_kind != 1) || r.rates == nullptr) {
            return kStatusBadResource;
        }
        int32_t v[3] = {128, 128, 128};
        for (int32_t k = 0; k < r.dot_num; ++k) {
            int32_t sum = 0, used = 0;
            for (int32_t i = 0; i < m; ++i) {
                const int32_t patch = r.chosen[size_t(k) * size_t(m) + size_t(i)];
                // 255 marks an unused place in the selection and does not count towards the mean.
                if (patch == 255) {
                    continue;
                }
                // A selection that points past the supplied measurements means the two inputs do
                // not belong together, so this is an argument error and not a resource error.
                if (patch >= patches) {
                    return kStatusBadArgument;
                }
                sum += measured[3 + size_t(patch)];
                ++used;
            }
            if (used == 0) {
                return kStatusBadResource;
            }
            // Rounds to the nearest whole value: 301 over two patches gives 151.
            const int32_t mean = (sum + used / 2) / used;
            // Rate kind 0 is a table of 256 16-bit values per size, hence 512 bytes each. The mean
            // of byte values is at most 255, so it stays within the table.
            if (r.rate_kind == 0) {
                v[k] = LoadLE16(r.rates + 512 * size_t(k) + 2 * size_t(mean));
                continue;
            }
            // The other kind is a straight line through two points, 8 bytes per size. With (100,
            // 90) and (200, 110), a mean of 150 gives (9000 + 1000) / 100 = 100. One division at
            // the end means one truncation, and the clamp limits means outside the two points.
            const uint8_t* line = r.rates + 8 * size_t(k);
            const int32_t x0 = LoadLE16(line), y0 = LoadLE16(line + 2);
            const int32_t x1 = LoadLE16(line + 4), y1 = LoadLE16(line + 6);
            // Equal x values would divide by zero below.
            if (x0 == x1) {
                return kStatusBadResource;
            }
            v[k] = std::clamp((y0 * (x1 - x0) + (y1 - y0) * (mean - x0)) / (x1 - x0), 0, 255);
        }
        // In this sub-kind both sizes must arrive at the same dot value.
        if (r.dot_num == 2 && r.sub_kind == 2 && v[0] != v[1]) {
            return kStatusBadResource;
        }
        const OMVO_SMB_STRUCT_tag values = r.dot_num == 1   ? OMVO_SMB_STRUCT_tag{v[0], v[0], v[0]}
                                           : r.dot_num == 2 ? OMVO_SMB_STRUCT_tag{v[0], v[1], v[0]}
                                                            : OMVO_SMB_STRUCT_tag{v[0], v[1], v[2]};
        if (const int32_t rc = omvo_reweigh_smb_tbl(ht->smb_in_use[t], ht->dot_weight[t], values,
                                                    out[t]);
            rc != kStatusOk) {
            return rc;
        }
    }
    // Switched only after every plane has succeeded, so smb_in_use does not point to a partly
    // re-weighed set.
    ht->smb_in_use = out;
    return kStatusOk;
}

} // namespace

// Exports a set-up engine as one block and returns null with a size of 0 on failure. The block
// belongs to the engine's work memory, so the caller must not free it or use it after the engine
// is deleted. The slots stay filled afterwards, even when a later step fails, so another export on
// the same handle is refused until they are freed.
const void* OmvoGetHtData(OMVO_HT_STRUCT_tag* ht, uint32_t* size) {
    if (size != nullptr) {
        *size = 0;
    }
    // The allocation stands last in the chain, so a call refused by an earlier test takes no
    // memory.
    if (ht == nullptr || size == nullptr || ht->lut_1d[0] == nullptr ||
        omvo_get_ht_data_check_parameter(ht, ht->output_type) != kStatusOk ||
        ht->work[OMVO_WORK_ITF_DATA].handle != nullptr ||
        omvo_allocate_ht_itf_data_struct(ht) != kStatusOk) {
        return nullptr;
    }
    auto* itf = static_cast<OMVO_HT_ITF_DATA_STRUCT*>(ht->itf_data);
    uint32_t total = 0;
    if (omvo_set_itf_data(itf, ht, ht->plane_num) != kStatusOk) {
        return nullptr;
    }
    omvo_get_slut_data_size(&total, itf, ht);
    if (get_work_mem(&ht->work[OMVO_WORK_ITF_DATA], total, 1) != kStatusOk) {
        return nullptr;
    }
    auto* out = static_cast<uint8_t*>(ht->work[OMVO_WORK_ITF_DATA].address);
    omvo_set_itf_res_format(out, itf, ht);
    *size = total;
    return out;
}

// Fills a new handle from a parsed block: tone table, dot-size tables, optional re-weighing,
// dither matrix and offsets. An error leaves the handle partly filled, and the caller has to
// release it.
int32_t omvo_set_data_from_e3data(OMVO_HT_STRUCT_tag* ht, const SlutData* d,
                                  const uint8_t* measured, size_t measured_len) {
    const int32_t n = d->ink_num;
    if ((d->o_type != 9 && d->o_type != 16) || d->grid_num != kGridPoints ||
        n != omvo_get_ink_num(d->o_type)) {
        return kStatusBadArgument;
    }
    // Checked before the copy below, which reads two bytes for each of the 256 * n entries.
    if (d->lut_bytes < 256 * 2 * size_t(n)) {
        return kStatusBadResource;
    }
    ht->plane_num = n;
    ht->output_type = d->o_type;
    int32_t rc = omvo_lut_1d_allocate_memory(ht);
    if (rc != kStatusOk) {
        return rc;
    }
    for (int32_t i = 0; i < 256 * n; ++i) {
        ht->lut_1d[0][i] = LoadLE16(d->lut_data + 2 * size_t(i));
    }
    // The depth the tables were made for: three sizes two bits, else one bit.
    ht->bit_per_dot = d->sml[0].dot_num == 3 ? 2 : 1;
    ht->smb_kind = d->sml[0].sub_kind == 2 ? 5 : 0;
    // The first table decides whether conversion and patch selections are present. The loop
    // requires the same of the others, because tone_kind and smb_in_use apply to the whole engine.
    const bool conv = d->sml[0].conv != nullptr;
    const bool chosen = d->sml[0].chosen != nullptr;
    for (int32_t t = 0; t < n; ++t) {
        const SlutSml& r = d->sml[t];
        if (r.levels != kOmvoSmbLevels || (r.conv != nullptr) != conv ||
            (r.chosen != nullptr) != chosen ||
            (conv && (r.conv_count != smb2::kConvEntries || r.conv_bits != smb2::kConvBits)) ||
            (r.dot_num == 3) != (ht->bit_per_dot == 2)) {
            return kStatusBadResource;
        }
        readTable(r, ht->smb512[0][t]);
        // Stored weights are divided by ten and the fraction is dropped, so 1285 gives 128.
        const auto weight = [&](int32_t k) { return LoadLE16(r.weights + 2 * size_t(k)) / 10; };
        ht->dot_weight[t] = r.dot_num == 1   ? OMVO_SMB_STRUCT_tag{weight(0), weight(0), weight(0)}
                            : r.dot_num == 2 ? OMVO_SMB_STRUCT_tag{weight(0), weight(1), 0}
                                             : OMVO_SMB_STRUCT_tag{weight(0), weight(1), weight(2)};
        ht->smb_size_kind[t] = r.dot_num;
        if (conv) {
            for (int32_t j = 0; j < smb2::kConvEntries; ++j) {
                ht->remap_in[t][j] = LoadLE16(r.conv + 2 * size_t(j));
            }
            // Set 0 stays as read, which a later export needs; the converted tables go to set 1.
            omvo_remap_smb_tbl(ht->smb512[0][t], ht->remap_in[t], ht->smb512[1][t]);
        }
    }
    ht->tone_kind = conv ? 2 : 0;
    ht->smb_in_use = ht->smb512[conv ? 1 : 0];
    // Measured patch values re-weigh the tables whose selections and rates came with them.
    if (chosen && measured != nullptr && !allZero(measured, measured_len)) {
        rc = reweighFromMeasured(ht, *d, measured, measured_len);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    const int32_t w = d->dither_w, h = d->dither_h;
    // Both sides must be powers of two. The height of at least 2 also guarantees a second cell,
    // even at width 1, for the copy made after the loop.
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h) || h < 2) {
        return kStatusBadResource;
    }
    rc = omvo_dither_matrix_allocate_memory(ht, w, h);
    if (rc != kStatusOk) {
        return rc;
    }
    const size_t cells = size_t(w) * size_t(h);
    for (size_t c = 0; c < cells; ++c) {
        ht->dither_mask[c] = static_cast<int16_t>(LoadLE16(d->dither_cells + 2 * c));
    }
    // Repeats the first two cells behind the matrix, in the 4 extra bytes of the allocation, so a
    // read running up to two cells past the end wraps to the start.
    ht->dither_mask[cells] = ht->dither_mask[0];
    ht->dither_mask[cells + 1] = ht->dither_mask[1];
    ht->dm.width = w;
    ht->dm.height = h;
    ht->dm.option = d->dither_word;
    for (int32_t p = 0; p < n; ++p) {
        // Offsets are looked up by table slot and stored by plane.
        const SlutDtColorOffs& o = d->dt_offs[kOmvoPlaneSlot[p]];
        ht->dm.shift[p] = {o.h, o.v};
    }
    omvo_expand_direct_tables(ht, true);
    return kStatusOk;
}

// Creates an engine from a block, optionally corrected by measured patch values. *engine is null
// on every failure once the pointer itself is accepted. The result cannot run a band yet:
// OmvoSetRRhHtData has to add the line buffers and the page parameters first.
int32_t OmvoInitFromHtData(OMVO_HT_STRUCT_tag** engine, const SlutData* data,
                           const uint8_t* measured, size_t measured_len) {
    if (engine == nullptr) {
        return kStatusBadArgument;
    }
    *engine = nullptr;
    if (data == nullptr || data->kind != int32_t(kKindMonoPhoto) || data->lut_data == nullptr) {
        return kStatusBadArgument;
    }
    void* handle = nullptr;
    int32_t rc = kStatusOk;
    auto* ht = static_cast<OMVO_HT_STRUCT_tag*>(
        HhtLocalAlloc(&handle, &rc, static_cast<int32_t>(sizeof(OMVO_HT_STRUCT_tag)), 1));
    if (ht == nullptr) {
        return rc != kStatusOk ? rc : kStatusAllocFailed;
    }
    ht->self_handle = handle;
    rc = omvo_set_data_from_e3data(ht, data, measured, measured_len);
    if (rc != kStatusOk) {
        release(ht);
        return rc;
    }
    *engine = ht;
    return kStatusOk;
}

// Second step after OmvoInitFromHtData. The same h_size_max sizes the buffers and becomes
// max_width, the limit the band entry checks runs against. A second call on the handle is refused,
// because the buffer slots are already filled.
int32_t OmvoSetRRhHtData(OMVO_HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res, int32_t h_conversion,
                         int32_t v_conversion, int32_t h_size_max, int32_t ht_type,
                         int32_t input_type) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t rc = omvo_buffer_allocate_memory(ht, h_size_max);
    if (rc != kStatusOk) {
        return rc;
    }
    return omvo_set_data_from_other_param(ht, h_res, v_res, h_conversion, v_conversion, h_size_max,
                                          ht_type, input_type);
}

} // namespace hl::genA
