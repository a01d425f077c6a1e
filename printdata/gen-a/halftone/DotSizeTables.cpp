/*
 * Turns dot-size rates into cumulative thresholds on a 0..4080 scale and bends them to the
 * brightness correction. alt_set_color_smb_tbl builds table 1, copy_smb_org keeps a copy of it,
 * set_gmd_params_to_ht_handle attaches a correction record, and color_rebuild_smb then rewrites
 * table 1 from the copy. Because each rebuild starts from the copy, corrections do not pile up
 * from band to band. The tables are stored by colour index, not by plane number, and the
 * correction rows follow the same index.
 */
#include "gen-a/halftone/DotSizeTables.h"

#include "engine-b/halftone/DotSizeCalib.h"

#include <algorithm>
#include <cstring>

namespace hl::genA {

namespace {

inline constexpr int32_t kFullInk = 4080;

// Colour code -> SMB table index.
constexpr int32_t kSmbIndexOfCode[16] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7, 0, 7, 8, 9};

// The output types the engine admits.
constexpr int32_t kAdmittedTypes[] = {0, 1, 9, 16};

int32_t clampInk(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, 0, kFullInk));
}

} // namespace

int32_t ht_out_colors(int32_t o_type, int32_t* codes) {
    // The type indexes OutputType2ColorInfoGV below, so this test also guards that access. A row
    // there holds the plane count followed by the codes.
    if (std::find(std::begin(kAdmittedTypes), std::end(kAdmittedTypes), o_type) ==
        std::end(kAdmittedTypes)) {
        return 0;
    }
    const int32_t* row = genB::OutputType2ColorInfoGV[o_type];
    std::copy(row + 1, row + 1 + row[0], codes);
    return row[0];
}

int32_t get_smb_tbl_idx(int32_t code) {
    return code >= 0 && code < 16 ? kSmbIndexOfCode[code] : -1;
}

int32_t alt_set_color_smb_tbl(SMB_STRUCT_tag (*smb)[kSmbTables][kLevels],
                              uint32_t (*smb_ratio)[kLevels][8], int32_t* smb_size_num,
                              const SmbTotalInfo* info, int32_t o_type, int32_t bits) {
    int32_t codes[kPlanes] = {};
    if (smb == nullptr || smb_ratio == nullptr || smb_size_num == nullptr || info == nullptr ||
        (bits != 1 && bits != 2)) {
        return pd::kStatusBadArgument;
    }
    const int32_t planes = ht_out_colors(o_type, codes);
    if (planes == 0) {
        return pd::kStatusBadArgument;
    }
    for (int32_t p = 0; p < planes; ++p) {
        const int32_t code = codes[p];
        // Tables are written plane by plane, so a refusal at a later plane leaves the earlier
        // planes' tables already filled.
        if (code > 15 || code == 12) {
            return pd::kStatusBadResource;
        }
        const int32_t i = get_smb_tbl_idx(code);
        const genB::CC2SmbData* cc = nullptr;
        // The first record with the code wins; cc ends the loop.
        for (int32_t r = 0; r < std::min(info->cc_num, genB::kSmbMaxRecords) && cc == nullptr;
             ++r) {
            if (info->cc2smb[r].code == code) {
                cc = &info->cc2smb[r];
            }
        }
        if (i < 0 || cc == nullptr || cc->table < 0 || cc->table >= genB::kSmbMaxTables) {
            return pd::kStatusBadResource;
        }
        const genB::SmbDotRateData& t = info->dot_rate[cc->table];
        const int32_t sizes = t.size_num;
        if (t.max_value < 1 || sizes < 0 || sizes > genB::kSmbRateSlots) {
            return pd::kStatusBadResource;
        }
        for (int32_t l = 0; l < kLevels; ++l) {
            uint32_t* ratio = smb_ratio[i][l];
            int32_t w[3] = {};
            for (int32_t k = 0; k < sizes; ++k) {
                // Slots 0 to 2 are overwritten below with scaled values. Slots from 3 up to the
                // size count keep the raw rate.
                ratio[k] = uint32_t(t.rate[l][k]);
            }
            for (int32_t k = 0; k < 3; ++k) {
                // With a scale of 100, a rate of 33 becomes (33 * 4080 + 50) / 100 = 1346. Sizes
                // the table lacks count as 0.
                const int64_t v = k < sizes ? t.rate[l][k] : 0;
                // Rounded to the 4080 scale; held to one dot's worth so that a cell's sum stays
                // inside the diffusion threshold table.
                w[k] = clampInk(
                    t.max_value == kFullInk ? v : (v * kFullInk + t.max_value / 2) / t.max_value);
                ratio[k] = uint32_t(w[k]);
            }
            SMB_STRUCT_tag& e = smb[i][1][l];
            e = {w[0], w[1], w[2]};
            if (bits == 1) {
                if (sizes == 1) {
                    e.m = e.b = e.s;
                } else if (sizes == 2) {
                    e.s = clampInk(int64_t(e.s) + e.m);
                    e.b = 0;
                }
            } else {
                // s has to be summed before m changes. Rates of 1000, 500 and 200 give s 1700, m
                // 700, b 200; with m done first, s would count the 200 twice.
                e.s = clampInk(int64_t(e.s) + e.m + e.b);
                e.m = clampInk(int64_t(e.m) + e.b);
            }
        }
        smb_size_num[i] = sizes;
    }
    return pd::kStatusOk;
}

void copy_smb_org(COLOR_HT_STRUCT_tag* st) {
    for (int32_t i = 0; i < kSmbSlots; ++i) {
        std::copy(st->smb[i][1], st->smb[i][1] + kLevels, st->smb_org[i]);
    }
    // Zero makes the next color_rebuild_smb run even if its rows have not changed, since the copy
    // it works from is new.
    st->smb_rebuilt = 0;
}

int32_t color_rebuild_smb(COLOR_HT_STRUCT_tag* st) {
    if (st->brs == nullptr) {
        return pd::kStatusBadArgument;
    }
    // The rows of this band over those of the last (the record fills its planes' rows only),
    // so that rows and smb_org as they were leave table 1 as the last rebuild made it.
    int32_t rows[kPlanes][kLevels];
    std::memcpy(rows, st->brs_rows, sizeof rows);
    genB::BrsInfGetModifyData(st->brs, rows, st->line_y);
    const int32_t tables = std::min(st->ink_num, kPlanes);
    // The test of tables keeps the 0 left by copy_smb_org from passing as a finished rebuild.
    if (st->smb_rebuilt == tables && tables > 0 &&
        std::memcmp(rows, st->brs_rows, sizeof rows) == 0) {
        return pd::kStatusOk;
    }
    std::memcpy(st->brs_rows, rows, sizeof rows);
    for (int32_t i = 0; i < tables; ++i) {
        const SMB_STRUCT_tag* org = st->smb_org[i];
        SMB_STRUCT_tag* out = st->smb[i][1];
        for (int32_t j = 0; j < kLevels; ++j) {
            // A row entry is a position with the level in the high byte and 256ths in the low one:
            // 0x1040 is level 16 and F = 64. Between thresholds 100 and 200 that gives 200 - 192 *
            // 100 / 256 = 125.
            const int32_t a = st->brs_rows[i][j] & 0xFFFF;
            const int32_t L = a >> 8;
            const int32_t F = a & 255;
            // Level 255 has no upper neighbour, so interpolating would read org[256], past the
            // table.
            if (L == 255) {
                out[j] = org[255];
                continue;
            }
            // The value at L + F / 256, the division truncating toward zero.
            auto at = [F](int32_t v0, int32_t v1) { return v1 + (F - 256) * (v1 - v0) / 256; };
            out[j] = {at(org[L].s, org[L + 1].s), at(org[L].m, org[L + 1].m),
                      at(org[L].b, org[L + 1].b)};
        }
    }
    st->smb_rebuilt = tables;
    return pd::kStatusOk;
}

int32_t set_gmd_params_to_ht_handle(HT_STRUCT_tag* ht, void* param1, void* param2) {
    if (ht == nullptr || ht->color_ht == nullptr) {
        return pd::kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    const int32_t planes = std::min(st->ink_num, kPlanes);
    int32_t codes[kPlanes] = {};
    for (int32_t p = 0; p < planes; ++p) {
        const int32_t i = get_smb_tbl_idx(st->ink_code[p]);
        if (i < 0 || i >= kPlanes) {
            return pd::kStatusBadResource;
        }
        // The codes go in by table index because color_rebuild_smb applies row i to table i.
        codes[i] = st->ink_code[p];
    }
    const auto* info = reinterpret_cast<const SmbTotalInfo*>(ht->lut[0].smb_info);
    int32_t error = 0;
    int32_t held = 0;
    genB::BrsInfData* brs = genB::BrsInfInitialize(&error, &held, codes, planes, info->cc2smb,
                                                   info->cc_num, param1, param2);
    if (brs == nullptr) {
        return pd::kStatusBadArgument;
    }
    // The old record is freed after the new one is built, so a failed call leaves the attached one
    // in use.
    if (st->brs != nullptr) { // a second call replaces the record
        genB::BrsInfFree(st->brs);
    }
    st->brs = brs;
    return pd::kStatusOk;
}

} // namespace hl::genA
