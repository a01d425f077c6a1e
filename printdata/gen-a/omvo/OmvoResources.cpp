// The resource plan of generation A's monochrome-photo engine: the dot-size tables, the dither
// matrix and offsets, and at the end the plane algorithms and the 65,535-level tables the
// kernels index. The readers are those of the colour engine of this generation (dither matrix
// and offsets) and of generation B's monochrome-photo engine (dot-size version 3).
#include "common/ByteView.h"
#include "common/MpsRandom.h"
#include "common/Status.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeLayout.h"
#include "engine-b/halftone/HtDataLayout.h"
#include "foundation/ByteOrder.h"
#include "gen-a/halftone/DitherMask.h"
#include "gen-a/omvo/OmvoEngineA.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace hl::genA {

using namespace hl::pd;

namespace {

namespace doff = genB::ditheroffset;

constexpr int32_t kFullScale = genB::OMVO_FULL_SCALE;

// The inks of output type 16 in configuration order (type 9: the first eight).
constexpr int32_t kBrsOrder[kOmvoMaxPlanes] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};

// The plane a dither-offset record sets (records in table-slot order).
constexpr int32_t planeOfRecord(int32_t k) {
    return k == 0 ? 3 : k < 4 ? k - 1 : k;
}

bool amountsInRange(const OMVO_SMB_STRUCT_tag* t, int32_t n) {
    return std::all_of(t, t + n, [](const OMVO_SMB_STRUCT_tag& e) {
        return e.s >= 0 && e.s <= kFullScale && e.m >= 0 && e.m <= kFullScale && e.b >= 0 &&
               e.b <= kFullScale;
    });
}

// The sizes of every table by the output depth: one bit keeps the big dot in all three sizes
// and weights (one size), two bits three sizes.
int32_t setSizeKinds(OMVO_HT_STRUCT_tag* ht) {
    if (ht->bit_per_dot != 1 && ht->bit_per_dot != 2) {
        return kStatusBadArgument;
    }
    const bool one_bit = ht->bit_per_dot == 1;
    for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
        if (one_bit) {
            const OMVO_SMB_STRUCT_tag w = ht->dot_weight[t];
            ht->dot_weight[t] = {w.b, w.b, w.b};
            for (OMVO_SMB_STRUCT_tag& e : ht->smb512[0][t]) {
                e = {e.b, e.b, e.b};
            }
        }
        ht->smb_size_kind[t] = one_bit ? 1 : 3;
    }
    ht->smb_kind = 0;
    return kStatusOk;
}

// The SMB table of a colour code; -1 for a code without one.
int32_t get_smb_tbl_index(int32_t code) {
    static constexpr int32_t kIndex[16] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7, 0, 7, 8, 9};
    return code >= 0 && code < 16 ? kIndex[code] : -1;
}

// Version 3: one table for every slot.
int32_t readDotSizeV3(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    const int32_t bits = b.has(genB::smb::kBits, 2) ? b.le16s(genB::smb::kBits) : 0;
    if (bits != 8 && bits != 16) {
        return kStatusBadResource;
    }
    OMVO_SMB_STRUCT_tag read[2][kOmvoSmbLevels] = {};
    OMVO_SMB_STRUCT_tag w{};
    const int32_t rc = genB::omvo_set_color_smb_tbl_ver3(res, len, &w, read);
    if (rc != kStatusOk) {
        return rc;
    }
    // The kernels index their thresholds by sums of these amounts.
    if (!amountsInRange(read[0], kOmvoSmbLevels)) {
        return kStatusBadResource;
    }
    for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
        std::copy_n(read[0], kOmvoSmbLevels, ht->smb512[0][t]);
        ht->dot_weight[t] = w;
    }
    return setSizeKinds(ht);
}

} // namespace

void omvo_remap_smb_tbl(const OMVO_SMB_STRUCT_tag* in, const int32_t* conv,
                        OMVO_SMB_STRUCT_tag* out) {
    for (int32_t k = 0; k < kOmvoSmbLevels - 1; ++k) {
        const int32_t a = conv[k / 2];
        const int32_t r = k % 2 == 0 ? a : (a + conv[k / 2 + 1]) / 2;
        if (r > 65279) {
            out[k] = in[kOmvoSmbLevels - 2];
            continue;
        }
        const int32_t i = r / 128, f = r % 128;
        const auto mix = [f](int32_t lo, int32_t hi) { return lo + (hi - lo) * f / 128; };
        out[k] = {mix(in[i].s, in[i + 1].s), mix(in[i].m, in[i + 1].m), mix(in[i].b, in[i + 1].b)};
    }
    out[kOmvoSmbLevels - 1] = out[kOmvoSmbLevels - 2];
}

int32_t omvo_reweigh_smb_tbl(const OMVO_SMB_STRUCT_tag* table, OMVO_SMB_STRUCT_tag weights,
                             OMVO_SMB_STRUCT_tag values, OMVO_SMB_STRUCT_tag* out) {
    int32_t totals[2][kOmvoSmbLevels];
    int32_t rc = genB::omvo_calc_total_ink_weight(weights, values, table, totals);
    if (rc != kStatusOk) {
        return rc;
    }
    for (int32_t l = 0; l < kOmvoSmbLevels; ++l) {
        const int32_t target = totals[1][l];
        int32_t lo = 0, hi = kOmvoSmbLevels - 1;
        for (int32_t n = 0; n < 9; ++n) { // search_pair
            const int32_t mid = (lo + hi) / 2;
            (target < totals[0][mid] ? hi : lo) = mid;
        }
        rc = genB::omvo_calc_new_smb(lo, hi, totals[0], target, table, &out[l]);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    return kStatusOk;
}

namespace {

// Version 4: a table block per colour of the output type.
int32_t readDotSizeV4(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    namespace smb = genB::smb;
    constexpr int32_t kRequired[8] = {0, 1, 2, 3, 4, 5, 7, 11};
    const ByteView b(res, len);
    if (!b.has(0, smb::kV4Colours)) {
        return kStatusBadResource;
    }
    const int32_t levels = b.le16s(smb::kRows), bits = b.le16s(smb::kBits);
    const int32_t shift = b.le16s(smb::kShift), flag = b.le16s(smb::kForm);
    const int32_t count = b.le16s(smb::kV4ColourNum);
    if (levels != kOmvoSmbLevels || (bits != 8 && bits != 16) || count < 0 || count > 16 ||
        !b.has(smb::kV4Colours, smb::kV4ColourBytes * size_t(count))) {
        return kStatusBadResource;
    }
    if (ht->output_type != 9 && ht->output_type != 16) {
        return kStatusBadResource;
    }
    const size_t bytes = size_t(bits) / 8;
    const size_t plane = kOmvoSmbLevels * bytes;
    // The block of each required colour (its first entry), checked before any is read.
    size_t blocks[8] = {};
    for (int32_t i = 0; i < 8; ++i) {
        bool found = false;
        for (int32_t k = 0; k < count && !found; ++k) {
            const size_t entry = smb::kV4Colours + smb::kV4ColourBytes * size_t(k);
            if (b.u8(entry) == kRequired[i]) {
                found = true;
                blocks[i] = b.le32(entry + smb::kV4ColourBlock);
            }
        }
        const size_t at = blocks[i];
        if (!found || !b.has(at, smb::kV4BlockBytes + 3 * plane) ||
            b.le32(at + smb::kV4BlockSizeNum) != 3 || b.u8(at + smb::kV4BlockPresent + 1) == 0 ||
            b.u8(at + smb::kV4BlockPresent + 2) == 0 ||
            (b.u8(at + smb::kV4BlockPresent) == 0 && kRequired[i] != 0)) {
            return kStatusBadResource;
        }
    }
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t t = get_smb_tbl_index(kRequired[i]);
        const size_t at = blocks[i];
        OMVO_SMB_STRUCT_tag* table = ht->smb512[0][t];
        std::fill_n(table, kOmvoSmbLevels, OMVO_SMB_STRUCT_tag{});
        for (int32_t p = 0; p < 3; ++p) {
            if (b.u8(at + smb::kV4BlockPresent + size_t(p)) == 0) {
                continue;
            }
            const size_t from = at + smb::kV4BlockBytes + size_t(p) * plane;
            for (int32_t l = 0; l < kOmvoSmbLevels; ++l) {
                const size_t v = from + size_t(l) * bytes;
                const int32_t value = bytes == 1 ? b.u8(v) : b.le16s(v);
                (p == 0 ? table[l].s : p == 1 ? table[l].m : table[l].b) = value;
            }
        }
        const int32_t rc = genB::omvo_scale_smb_tbl(table, shift, flag);
        if (rc != kStatusOk) {
            return rc;
        }
        if (!amountsInRange(table, kOmvoSmbLevels)) {
            return kStatusBadResource;
        }
        const auto weight = [&](size_t k) {
            return b.le16s(at + smb::kV4BlockDotSizes + smb::kV4BlockDotSizeStride * k) / 10;
        };
        ht->dot_weight[t] = {weight(0), weight(1), weight(2)};
    }
    return setSizeKinds(ht);
}

// A stored rate on the full scale of 4080 (rounded), -1 for a scale the tables do not take.
int32_t rescaled(int32_t v, int32_t max_value) {
    if (max_value == kFullScale) {
        return v;
    }
    if (max_value != 65280 && max_value != 65535) {
        return -1;
    }
    return int32_t((int64_t{v} * kFullScale + max_value / 2) / max_value);
}

// Version 5: the tagged dot-size resource through the colour engine's reader, one 256-level
// table per colour of the output type, widened to 512 levels: level 2k entry k, level 2k + 1
// the mean of entries k and k + 1 (taken size by size, except that an entry whose total exceeds
// the means' total by exactly 1 is taken whole), levels 510 and 511 entry 255. Index
// conversions other than the identity are not taken (kStatusBadResource).
int32_t readDotSizeV5(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    if (!b.has(genB::smb::kV5RcType, 1)) {
        return kStatusBadResource;
    }
    auto info = std::make_unique<genB::SmbTotalInfo>();
    if (genB::get_smb_from_resource(info.get(), res, len) != 0) {
        return kStatusBadResource;
    }
    ht->smb_kind = b.u8(genB::smb::kV5RcType);
    const int32_t* row = genB::OutputType2ColorInfoGV[ht->output_type];
    int32_t sizes_seen[kOmvoMaxPlanes] = {};
    for (int32_t i = 0; i < row[0]; ++i) {
        const int32_t code = row[1 + i];
        const genB::SmbDotRateData* d = genB::GetSmbInfo(info.get(), code);
        const int32_t t = get_smb_tbl_index(code);
        if (d == nullptr || t < 0 || d->size_num < 1 || d->size_num > 3) {
            return kStatusBadResource;
        }
        if (const genB::CC2SmbData* cc = genB::GetCC2SmbInfo(info.get(), code)) {
            for (int32_t l = 0; l < genB::kSmbLevels; ++l) {
                if (cc->level_code[l] != 256 * l) {
                    return kStatusBadResource;
                }
            }
        }
        // The reader's slots 0, 1, 2 are small, medium and big (by size index, or by the
        // table's order of sizes in index mode 5); a lone size stands in one of them.
        const int32_t n = d->size_num;
        OMVO_SMB_STRUCT_tag entry[genB::kSmbLevels];
        for (int32_t k = 0; k < genB::kSmbLevels; ++k) {
            int32_t v[3] = {};
            for (int32_t z = 0; z < 3; ++z) {
                v[z] = rescaled(d->rate[k][z], d->max_value);
                if (v[z] < 0) {
                    return kStatusBadResource;
                }
            }
            const int32_t lone = v[0] + v[1] + v[2];
            entry[k] = n == 1 ? OMVO_SMB_STRUCT_tag{lone, lone, lone}
                              : OMVO_SMB_STRUCT_tag{v[0], v[1], v[2]};
        }
        OMVO_SMB_STRUCT_tag* table = ht->smb512[0][t];
        for (int32_t k = 0; k + 1 < genB::kSmbLevels; ++k) {
            const OMVO_SMB_STRUCT_tag a = entry[k], c = entry[k + 1];
            OMVO_SMB_STRUCT_tag mean = {(a.s + c.s) / 2, (a.m + c.m) / 2, (a.b + c.b) / 2};
            if (n > 1 && a.s + a.m + a.b == mean.s + mean.m + mean.b + 1) {
                mean = a;
            }
            table[2 * k] = a;
            table[2 * k + 1] = mean;
        }
        table[kOmvoSmbLevels - 2] = table[kOmvoSmbLevels - 1] = entry[genB::kSmbLevels - 1];
        if (!amountsInRange(table, kOmvoSmbLevels)) {
            return kStatusBadResource;
        }
        const bool one_weight = n == 1 || (n == 2 && ht->smb_kind == 5);
        const int32_t w0 =
            (n == 1 ? d->dot_size[0] + d->dot_size[1] + d->dot_size[2] : d->dot_size[0]) / 10;
        ht->dot_weight[t] = one_weight ? OMVO_SMB_STRUCT_tag{w0, w0, w0}
                                       : OMVO_SMB_STRUCT_tag{w0, d->dot_size[1] / 10,
                                                             d->dot_size[2] / 10};
        ht->smb_size_kind[t] = n;
        sizes_seen[t] = n;
    }
    for (const int32_t n : sizes_seen) {
        if (n == 0) {
            continue;
        }
        const bool fits = ht->bit_per_dot == 1 ? n == 1 || (n == 2 && ht->smb_kind != 0)
                                               : n == 3;
        if (ht->bit_per_dot != 1 && ht->bit_per_dot != 2) {
            return kStatusBadArgument;
        }
        if (!fits) {
            return kStatusBadResource;
        }
    }
    if (ht->smb_kind == 5 && (ht->ht_type != 1 || ht->bit_per_dot != 1)) {
        return kStatusBadResource;
    }
    return kStatusOk;
}

int32_t readDotSize(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    const int32_t version =
        b.has(genB::smb::kVersion, 4) ? int32_t(b.le32(genB::smb::kVersion)) : 0;
    if (version != 3 && version != 4 && version != 5) {
        return kStatusBadResource;
    }
    const int32_t rc = version == 3   ? readDotSizeV3(ht, res, len)
                       : version == 4 ? readDotSizeV4(ht, res, len)
                                      : readDotSizeV5(ht, res, len);
    if (rc != kStatusOk) {
        return rc;
    }
    ht->smb_in_use = ht->smb512[0];
    // Tone kind 2: every table through its level table.
    if (ht->tone_kind == 2) {
        for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
            omvo_remap_smb_tbl(ht->smb512[0][t], ht->remap_in[t], ht->smb512[1][t]);
        }
        ht->smb_in_use = ht->smb512[1];
    }
    return kStatusOk;
}

// The dither matrix, then what depends on the mask: the band buffers, the thresholds, the random
// state and the border records.
int32_t readDither(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    if (ht->plane_num != 8 && ht->plane_num != 10) {
        return kStatusBadArgument;
    }
    DITHER_MASK_PROPERTY_STRUCT_tag prop{};
    DitherCells cells{};
    int32_t rc = read_dither_matrix(res, len, ht->plane_num, &prop, &cells);
    if (rc != kStatusOk) {
        return rc;
    }
    rc = omvo_dither_matrix_allocate_memory(ht, prop.width, prop.height);
    if (rc != kStatusOk) {
        return rc;
    }
    ht->dm.width = prop.width;
    ht->dm.height = prop.height;
    ht->dm.option = prop.hdr_byte24;
    for (int32_t p = 0; p < kOmvoMaxPlanes; ++p) {
        ht->dm.shift[p] = {prop.offset[p].h, prop.offset[p].v};
    }
    genB::load_dither_mask_cells(cells.data, prop.width, prop.height, cells.interleaved,
                                 ht->dither_mask);
    // The kernels read a cell's block two values past the mask's end: the guard cells always
    // repeat cells 0 and 1, whatever the resource stored there.
    const size_t n = size_t(prop.width) * size_t(prop.height);
    ht->dither_mask[n] = ht->dither_mask[0];
    ht->dither_mask[n + 1] = ht->dither_mask[1];
    rc = omvo_buffer_allocate_memory(ht, ht->max_width);
    if (rc != kStatusOk) {
        return rc;
    }
    genA::omvo_set_color_adapted_thresh(ht->dot_mode, ht->bit_per_dot, ht->thresh);
    init_mps_rand(&ht->rand);
    omvo_init_border_info_struct(ht);
    omvo_init_v_border_info_struct(&ht->v_border);
    return kStatusOk;
}

int32_t readDitherOffset(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    if (res == nullptr || len < doff::kHeaderBytes ||
        std::memcmp(res + doff::kTag, doff::kTagValue, 4) != 0 ||
        hl::LoadLE32(res + doff::kVersion) != doff::kVersionValue) {
        return kStatusBadResource;
    }
    const uint32_t at = hl::LoadLE32(res + doff::kRecords);
    const auto count = int64_t(hl::LoadLE32(res + doff::kCount));
    const int32_t n = ht->plane_num;
    if (count < n) {
        return kStatusBadResource;
    }
    if (n != 8 && n != 10) {
        return kStatusOk;
    }
    if (at > len || (len - at) / doff::kRecordBytes < size_t(n)) {
        return kStatusBadResource;
    }
    for (int32_t k = 0; k < n; ++k) {
        HV_STRUCT_tag hv{};
        set_dither_offset_data(res + at + doff::kRecordBytes * size_t(k), ht->dm.width,
                               ht->dm.height, &hv);
        ht->dm.shift[planeOfRecord(k)] = {hv.h, hv.v};
    }
    return kStatusOk;
}

// The ink-id record of `code` as the export's rate block of the ink's slot: kind 0 its per-level
// tables, kind 1 its lines {x0, y0, x1, y1}. False when the resource has no record of the code.
bool keepRates(OMVO_HT_STRUCT_tag* ht, int32_t code) {
    const OMVO_INK_CALIB_STRUCT_tag& calib = ht->ink_calib;
    const int32_t t = get_smb_tbl_index(code);
    for (int32_t e = 0; t >= 0 && e < calib.entry_count && e < 32; ++e) {
        const genB::OMVO_INK_CALIB_ENTRY_tag& en = calib.entry[e];
        if (en.code != code) {
            continue;
        }
        genB::SmbCalibColour& c = ht->calib_export[t];
        c.rate_kind = calib.method;
        for (int32_t z = 0; z < 3; ++z) {
            for (int32_t v = 0; v < 256; ++v) {
                c.rates[z][v] = uint16_t(std::clamp(en.table[z][v], 0, 0xFFFF));
            }
            const int32_t line[4] = {en.line[z][0], en.line[z][2], en.line[z][1], en.line[z][3]};
            for (int32_t k = 0; k < 4; ++k) {
                c.line[z][k] = uint16_t(std::clamp(line[k], 0, 0xFFFF));
            }
        }
        // One bit per dot: the configuration has one list an ink and every size takes its
        // value, so every size of the record carries the first size's selections and rates.
        if (ht->bit_per_dot == 1) {
            for (int32_t z = 1; z < 3; ++z) {
                std::copy_n(c.chosen[0], 255, c.chosen[z]);
                std::copy_n(c.rates[0], 256, c.rates[z]);
                std::copy_n(c.line[0], 4, c.line[z]);
            }
            c.sizes = 3;
        }
        return true;
    }
    return false;
}

// The ink-id correction of the set in use into set 2, which becomes the set in use: for each
// ink of the configuration, its measured values give new dot values, the new values new total
// ink weights, and each level takes the old table where the old totals reach the new one.
int32_t omvo_correct_smb_id(OMVO_HT_STRUCT_tag* ht) {
    OMVO_SMB_ID_RC_INFO_STRCT_tag& info = ht->smb_id_info;
    OMVO_INK_CALIB_STRUCT_tag& calib = ht->ink_calib;
    OMVO_SMB_STRUCT_tag(*out)[kOmvoSmbLevels] = ht->smb512[2];
    for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
        std::copy_n(ht->smb_in_use[t], kOmvoSmbLevels, out[t]);
    }
    // One ink: its measured values (small, medium, big) into its table's new levels.
    const auto correct = [&](int32_t code, const int32_t* measured) {
        int32_t rc = genB::omvo_calc_coeff(&calib, measured, code);
        if (rc != kStatusOk) {
            return rc;
        }
        const int32_t t = get_smb_tbl_index(code);
        if (t < 0) {
            return kStatusBadResource;
        }
        OMVO_SMB_STRUCT_tag coeff = {calib.coeff[0], calib.coeff[1], calib.coeff[2]};
        if (ht->smb_kind == 5 && ht->smb_size_kind[t] == 2) {
            coeff.m = coeff.s;
        }
        if (ht->bit_per_dot == 1) {
            coeff.b = coeff.s;
        }
        return omvo_reweigh_smb_tbl(ht->smb_in_use[t], ht->dot_weight[t], coeff, out[t]);
    };
    if (ht->cfg_v2_inks > 0) {
        for (int32_t i = 0; i < ht->cfg_v2_inks && i < kOmvoMaxPlanes; ++i) {
            const int32_t rc = correct(ht->cfg_v2_codes[i], ht->cfg_v2_values[i]);
            if (rc != kStatusOk) {
                return rc;
            }
        }
        ht->smb_in_use = out;
        return kStatusOk;
    }
    if (info.id_table_sel < 0 || info.id_table_sel >= 6) {
        return kStatusBadResource;
    }
    for (int32_t e = 0; e < info.entry_count && e < 32; ++e) {
        const genB::OMVO_SMB_ID_ENTRY_tag& en = info.entries[e];
        if (en.code == 255) {
            continue;
        }
        if (en.id_a < 0 || en.id_a >= 32 || en.id_b < 0 || en.id_b >= 32) {
            return kStatusBadResource;
        }
        const int32_t* a = info.id_table[info.id_table_sel][en.id_a];
        const int32_t* b = info.id_table[info.id_table_sel][en.id_b];
        int32_t measured[3] = {-1, -1, -1};
        for (int32_t j = 0; j < 3; ++j) {
            if (info.chan[j] < 0 || info.chan[j] > 2) {
                return kStatusBadResource;
            }
            measured[info.chan[j]] = (a[j] + b[j]) >> 1;
        }
        const int32_t rc = correct(en.code, measured);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    ht->smb_in_use = out;
    return kStatusOk;
}

// The number of the name table entry at `at` whose name is `name`: 255 for an empty table, -1
// for a table outside the resource, no match in a table with entries, or a match numbered 254
// or 255.
int32_t configNo(const ByteView& b, size_t at, size_t total, std::string_view name) {
    if (at >= total || !b.has(at, 1)) {
        return -1;
    }
    const int32_t count = b.u8(at);
    if (count == 0) {
        return 255;
    }
    size_t p = at + 1;
    for (int32_t e = 0; e < count; ++e) {
        if (p >= total || !b.has(p, 1)) {
            return -1;
        }
        const size_t n = b.u8(p);
        if (p + 2 + n > total || !b.has(p + 1, n + 1)) {
            return -1;
        }
        std::string_view entry(reinterpret_cast<const char*>(b.data()) + p + 1, n);
        while (!entry.empty() && entry.back() == '\0') {
            entry.remove_suffix(1);
        }
        const int32_t number = b.u8(p + 1 + n);
        if (entry == name) {
            return number == 254 || number == 255 ? -1 : number;
        }
        p += n + 2;
    }
    return -1;
}

// Configuration version 2: the name tables' numbers of the micro and ink-set names, the first
// selection entry of the engine's output type and bits that matches them (255 any), and its
// ink record of n channel numbers per ink and size; each list's rounded mean of the measured
// values it names (none: 0). Nothing is selected (no entry, or no measured values): no
// correction. Every offset and channel is bounded by the resource and the measured values.
int32_t readConfigV2(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    namespace cc = genB::calibcfg;
    OMVO_SMB_ID_RC_INFO_STRCT_tag& info = ht->smb_id_info;
    const ByteView b(res, len);
    ht->cfg_v2_inks = 0;
    ht->calib_export_ready = 0;
    if (!b.has(0, 28) || b.le16(cc::kVersion) != 2) {
        return kStatusBadResource;
    }
    const size_t total = b.le32(4);
    const size_t offs[3] = {b.le32(16), b.le32(20), b.le32(24)};
    if (total <= 11 || total > len) {
        return kStatusBadResource;
    }
    for (const size_t o : offs) {
        if (o == 0 || o >= total) {
            return kStatusBadResource;
        }
    }
    const auto text = [](const char (&t)[16]) { return std::string_view(t, strnlen(t, 16)); };
    const int32_t no1 = configNo(b, offs[0], total, text(info.micro));
    const int32_t no2 = configNo(b, offs[1], total, text(info.ink_set));
    if (no1 < 0 || no2 < 0 || !b.has(offs[2], 1)) {
        return kStatusBadResource;
    }
    const size_t count = b.u8(offs[2]);
    if (offs[2] + 1 + 8 * count > total) {
        return kStatusBadResource;
    }
    size_t record = 0;
    for (size_t e = 0; e < count && record == 0; ++e) {
        const size_t p = offs[2] + 1 + 8 * e;
        const int32_t a = b.u8(p + 2), c = b.u8(p + 3);
        if (a == 254 || c == 254) {
            return kStatusBadResource;
        }
        if (b.u8(p) == ht->output_type && b.u8(p + 1) == ht->bit_per_dot &&
            (a == 255 || a == no1) && (c == 255 || c == no2)) {
            record = b.le32(p + 4);
        }
    }
    if (record == 0) {
        info.new_ink_id = 0;
        return kStatusOk;
    }
    // The ink record's lists are kept with or without measured values: the export carries them
    // so that an import with values corrects the tables.
    const bool measured = info.raw_count > 0;
    const int32_t inks = omvo_get_ink_num(ht->output_type);
    const int32_t sizes = ht->bit_per_dot == 1 ? 1 : ht->bit_per_dot == 2 ? 3 : 0;
    if (inks < 0 || sizes == 0 || record + 2 > total) {
        return kStatusBadResource;
    }
    const size_t n = b.u8(record + 1);
    if (n == 0 || record + 2 + size_t(inks) * size_t(sizes) * n > total) {
        return kStatusBadResource;
    }
    for (int32_t i = 0; i < inks; ++i) {
        ht->cfg_v2_codes[i] = kBrsOrder[i];
        // The ink's channel lists, kept for the export as its patch selections.
        const int32_t t = get_smb_tbl_index(kBrsOrder[i]);
        genB::SmbCalibColour* keep = t >= 0 ? &ht->calib_export[t] : nullptr;
        if (keep != nullptr) {
            keep->code = kBrsOrder[i];
            keep->sizes = sizes;
            keep->chosen_num = int32_t(n);
        }
        for (int32_t z = 0; z < sizes; ++z) {
            int32_t k = 0, sum = 0;
            for (size_t j = 0; j < n; ++j) {
                const int32_t ch = b.u8(record + 2 + (size_t(i * sizes + z)) * n + j);
                if (keep != nullptr) {
                    keep->chosen[z][j] = uint8_t(ch);
                }
                if (ch == 255 || !measured) {
                    continue;
                }
                if (ch >= info.raw_count) {
                    return kStatusBadResource;
                }
                sum += info.raw_ids[ch];
                ++k;
            }
            ht->cfg_v2_values[i][z] = k == 0 ? 0 : (sum + k / 2) / k;
        }
        if (sizes == 1) {
            ht->cfg_v2_values[i][1] = ht->cfg_v2_values[i][2] = ht->cfg_v2_values[i][0];
        }
    }
    ht->calib_export_ready = 2;
    if (!measured) {
        info.new_ink_id = 0;
        return kStatusOk;
    }
    ht->cfg_v2_inks = inks;
    return kStatusOk;
}

int32_t readInkId(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    OMVO_INK_CALIB_STRUCT_tag& calib = ht->ink_calib;
    // The reader refuses more than 32 ids and offsets that leave the resource.
    const int32_t rc = genB::omvo_read_new_ink_id_resource(res, len, &calib);
    if (rc != kStatusOk) {
        return rc;
    }
    if (calib.entry_count < ht->plane_num || (ht->bit_per_dot == 2 && calib.chan_count <= 2)) {
        return kStatusBadResource;
    }
    // The configuration's inks take their records' data as the export's rates; an ink without
    // a record leaves the export without selections and rates.
    if (ht->calib_export_ready == 2) {
        ht->calib_export_ready = 1;
        for (int32_t i = 0; i < omvo_get_ink_num(ht->output_type) && i < kOmvoMaxPlanes; ++i) {
            if (!keepRates(ht, kBrsOrder[i])) {
                ht->calib_export_ready = 0;
            }
        }
    }
    return ht->smb_id_info.new_ink_id == 1 ? omvo_correct_smb_id(ht) : kStatusOk;
}

int32_t finishPlan(OMVO_HT_STRUCT_tag* ht) {
    const int32_t rc = omvo_set_color_ht_type(ht);
    if (rc != kStatusOk) {
        return rc;
    }
    if (ht->smb_in_use == nullptr) {
        return kStatusBadResource;
    }
    omvo_expand_direct_tables(ht, false);
    return kStatusOk;
}

} // namespace

int32_t omvo_set_color_ht_type(OMVO_HT_STRUCT_tag* ht) {
    if ((ht->output_type != 9 && ht->output_type != 16) || (ht->ht_type != 1 && ht->ht_type != 3)) {
        return kStatusBadArgument;
    }
    const int32_t diffusion = ht->ht_type == 1 ? OMVO_HT_ALGO_ED : OMVO_HT_ALGO_DITHER;
    for (int32_t p = 0; p < 8; ++p) {
        ht->algo[p] = p >= 4 && p <= 6 ? diffusion : OMVO_HT_ALGO_DITHER;
    }
    if (ht->bit_per_dot == 1 && ht->smb_kind == 5 && ht->ht_type == 1) {
        for (int32_t p = 0; p < ht->plane_num && p < kOmvoMaxPlanes; ++p) {
            ht->algo[p] = ht->smb_size_kind[kOmvoPlaneSlot[p]] == 2 ? OMVO_HT_ALGO_DITHER_ED
                                                                    : OMVO_HT_ALGO_DITHER;
        }
    }
    return kStatusOk;
}

void omvo_expand_direct_tables(OMVO_HT_STRUCT_tag* ht, bool multi_size) {
    for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
        const OMVO_SMB_STRUCT_tag* v = ht->smb_in_use[t];
        OMVO_SMB_STRUCT_tag* out = ht->smb65535[t][1];
        genB::omvo_expand_smb_tbl(v, out);
        std::fill(out + kOmvoLastExpanded + 1, out + kOmvoDirectLevels, v[kOmvoSmbLevels - 1]);
        const int32_t sizes = ht->smb_size_kind[t];
        if (ht->bit_per_dot == 2 ||
            (ht->bit_per_dot == 1 && (multi_size ? sizes > 1 : sizes == 2))) {
            for (int32_t i = 0; i < kOmvoDirectLevels; ++i) {
                const OMVO_SMB_STRUCT_tag e = out[i];
                out[i] = {e.s + e.m + e.b, e.m + e.b, e.b};
            }
        }
    }
}

int32_t omvo_halftone_set_reource(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                  int32_t* next) {
    if (ht == nullptr || res == nullptr || next == nullptr || ht->rc_step < 0 ||
        ht->rc_step >= kOmvoPlanSteps) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    switch (ht->rc_table[ht->rc_step].kind) {
    case 2:
        rc = readDotSize(ht, res, len);
        break;
    case 3:
        rc = readDither(ht, res, len);
        break;
    case 4:
        rc = readDitherOffset(ht, res, len);
        break;
    case 7: {
        const ByteView b(res, len);
        rc = b.has(genB::calibcfg::kVersion, 2) && b.le16(genB::calibcfg::kVersion) == 2
                 ? readConfigV2(ht, res, len)
                 : genB::omvo_read_dsdid_config(res, len, &ht->smb_id_info);
        break;
    }
    case 8:
        rc = readInkId(ht, res, len);
        break;
    default:
        rc = kStatusBadResource;
        break;
    }
    if (rc != kStatusOk) {
        return rc;
    }
    ++ht->rc_step;
    *next = ht->rc_step < kOmvoPlanSteps ? ht->rc_table[ht->rc_step].number : -1;
    if (*next == -1) {
        rc = finishPlan(ht);
    }
    return rc;
}

} // namespace hl::genA
