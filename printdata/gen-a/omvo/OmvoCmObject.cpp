// The monochrome-photo colour management object of generation A: creation from CMM_INFO and
// HT_INFO, the resource steps (the LUT-ID table, then the tone LUT), and the tone curve with
// the colour tone. The LUT-ID reader and the tone conversions are engine B's; the LUT, the
// ink-calibration set-up and the ink limit are this generation's (OmvoCmA.cpp).
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "engine-b/omvo/OmvoLutIdText.h"
#include "gen-a/omvo/OmvoEngineA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hl::genA {

using namespace hl::pd;

namespace {

// The step names the resource expected next and advances only after that resource was taken
// successfully.
constexpr int32_t kStepLutId = 1, kStepLut = 2, kStepDone = 3;
// Duty factors are fixed-point with ten fraction bits, so 1,024 leaves the amounts unchanged.
constexpr int32_t kUnity = 1024;
constexpr int32_t kMaxAmount = 65280;

int32_t column(const OMVO_LUT_STRUCT_tag& lut, int32_t code) {
    for (int32_t k = 0; k < lut.ink_num && k < kOmvoMaxPlanes; ++k) {
        if (lut.ink_codes[k] == code) {
            return k;
        }
    }
    return -1;
}

// Every row of the columns of `codes` times f, truncated.
void scaleCodes(OMVO_LUT_STRUCT_tag& lut, std::initializer_list<int32_t> codes, double f) {
    // A code the LUT lacks is skipped, so one call can name inks that only some LUTs have. The cap
    // at 65,535 matters for factors above 1, which would otherwise wrap in the 16-bit amount.
    for (const int32_t code : codes) {
        const int32_t k = column(lut, code);
        if (k < 0) {
            continue;
        }
        for (int32_t r = 0; r < lut.level_num; ++r) {
            uint16_t& v = lut.tone_lut[r * lut.ink_num + k];
            v = uint16_t(std::min(65535.0, v * f));
        }
    }
}

// The rows resampled at the ramp's positions, linearly between neighbouring rows.
void resample(OMVO_CMM_STRUCT_tag* cm) {
    OMVO_LUT_STRUCT_tag& lut = cm->lut;
    const int32_t n = lut.ink_num;
    for (int32_t p = 0; p < lut.level_num; ++p) {
        // The ramp value times 255 is a fractional row number. A ramp value of 0.5 gives u =
        // 127.5, between rows 127 and 128: amounts 1,000 and 1,100 there become 1,050.
        const double u = 255.0 * cm->ramp[p];
        const int32_t v = std::min(int32_t(u), 255), w = std::min(v + 1, 255);
        for (int32_t l = 0; l < n; ++l) {
            const int32_t lo = lut.tone_lut[v * n + l];
            const int32_t hi = lut.tone_lut[w * n + l];
            // At row 255 both neighbours coincide and the amount is taken directly, since w - v
            // would be a division by zero. Results go to `tone_work` because later levels still
            // read the old rows.
            cm->tone_work[p * n + l] =
                uint16_t(v == w ? lo : int32_t((hi - lo) * (u - v) / (w - v) + lo));
        }
    }
    std::copy_n(cm->tone_work, size_t(lut.level_num) * size_t(n), lut.tone_lut);
}

int32_t colourTone(OMVO_CMM_STRUCT_tag* cm) {
    OMVO_LUT_STRUCT_tag& lut = cm->lut;
    // The rates of the three planes are those of codes 4, 5 and 3.
    const int32_t* const pos[3] = {lut.tone_pos[4], lut.tone_pos[5], lut.tone_pos[3]};
    const int32_t* const rate[3] = {lut.tone_rate[4], lut.tone_rate[5], lut.tone_rate[3]};
    double f[3];
    if (const int32_t rc = genB::omvo_tone_factors(cm->tone.tone_x, cm->tone.tone_y,
                                                   lut.tone_range, lut.rate_unit, pos, rate, f);
        rc != kStatusOk) {
        return rc;
    }
    // One factor covers a whole column, and codes 1 and 4, like 2 and 5, share theirs, so the
    // balance within each pair is kept apart from truncation and the cap.
    scaleCodes(lut, {1, 4}, f[0]);
    scaleCodes(lut, {2, 5}, f[1]);
    scaleCodes(lut, {3}, f[2]);
    return kStatusOk;
}

// Step 2: the LUT, the ink check, the ink calibration and the tone curve.
int32_t takeLut(OMVO_CMM_STRUCT_tag* cm, const uint8_t* res, size_t len) {
    OMVO_LUT_STRUCT_tag& lut = cm->lut;
    int32_t rc = omvo_cm_set_lut(res, len, &lut);
    if (rc != kStatusOk) {
        return rc;
    }
    // The column count must match the planes of the output type. In a zero-filled record this also
    // refuses a resource without an "omvo" block, because `ink_num` is then still 0.
    if (lut.ink_num != omvo_get_ink_num(cm->o_type) || lut.level_num > 256) {
        return kStatusBadResource;
    }
    // With ten inks the columns of codes 14 and 15 are emptied before the curve and the ink limit,
    // so they add nothing to the sum that is limited.
    if (lut.ink_num > 9) {
        for (const int32_t code : {14, 15}) {
            const int32_t k = column(lut, code);
            for (int32_t r = 0; k >= 0 && r < lut.level_num; ++r) {
                lut.tone_lut[r * lut.ink_num + k] = 0;
            }
        }
    }
    // This has to come before the copy into `level_table`, because a calibration record in the
    // options replaces the rows of `ink_table`.
    rc = omvo_ic_new(cm->option_list, cm->o_type, &cm->calib, &lut.ink_calib);
    if (rc != kStatusOk) {
        return rc;
    }
    // Kept for the halftone with or without an option list.
    lut.ink_calib.output_type = cm->o_type;
    std::memcpy(lut.ink_calib.ink_set, cm->ink_set, sizeof cm->ink_set);
    std::memcpy(lut.ink_calib.micro, cm->micro, sizeof cm->micro);
    std::memcpy(lut.level_table, cm->calib.ink_table, sizeof lut.level_table);
    return omvo_cm_translate_1d_lut(cm);
}

// The object starts zero-filled, but these selectors must read -1 until they are filled. The
// three-dimensional table is filled as one run of 6 x 32 x 3 entries.
void resetCalibInfo(OMVO_SMB_ID_RC_INFO_STRCT_tag* info) {
    for (auto& e : info->entries) {
        e = {-1, -1, -1};
    }
    std::fill(&info->id_table[0][0][0], &info->id_table[0][0][0] + 6 * 32 * 3, -1);
    info->next_rc = -1;
}

} // namespace

// All inputs, the tone parameters included, are checked before the allocation, so a refusal has
// nothing to release. `*out` is cleared first and stays null on every failure after that.
int32_t OmvoCmNew(const pd::CMM_INFO* cmm, const HT_INFO* ht, const void* /*reserved*/,
                  int32_t* next, OMVO_CMM_STRUCT_tag** out) {
    if (out == nullptr) {
        return kStatusBadArgument;
    }
    *out = nullptr;
    if (cmm == nullptr || ht == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    if (cmm->word[pd::kCmmColourMode] != pd::kCmmColourModeMonoPhoto) {
        return kStatusBadResource;
    }
    const int32_t input = ht->word[pd::kHtInputType], o_type = ht->word[pd::kHtOutputType];
    const int32_t bits = ht->word[pd::kHtBitsPerDot];
    if (cmm->tone_params == nullptr || input == 0 || (o_type != 9 && o_type != 16) ||
        (bits != 1 && bits != 2)) {
        return kStatusBadArgument;
    }
    int32_t rc = genB::omvo_check_omvo_param(*cmm->tone_params);
    if (rc != kStatusOk) {
        return rc;
    }
    void* handle = nullptr;
    auto* cm = static_cast<OMVO_CMM_STRUCT_tag*>(
        HhtLocalAlloc(&handle, &rc, static_cast<int32_t>(sizeof(OMVO_CMM_STRUCT_tag)), 1));
    if (cm == nullptr) {
        // The memory manager's own code is passed on; the general one is used only if it returned
        // null without setting a code.
        return rc != kStatusOk ? rc : kStatusAllocFailed;
    }
    cm->self_handle = handle;
    cm->media = cmm->word[pd::kCmmMediaType];
    cm->color_mode = cmm->word[pd::kCmmColourMode];
    cm->sub_type = cmm->word[pd::kCmmSubType];
    cm->h_res = ht->word[pd::kHtHRes];
    cm->v_res = ht->word[pd::kHtVRes];
    cm->ht_type = ht->word[pd::kHtMethod];
    cm->bit_per_dot = bits;
    cm->input_type = input;
    cm->o_type = o_type;
    cm->h_size_max = ht->word[pd::kHtMaxWidth];
    cm->v_size = ht->word[pd::kHtToolParam];
    cm->h_conversion = ht->word[pd::kHtExpansion];
    cm->tone = *cmm->tone_params;
    // Only the pointer is kept, unlike the tone parameters, which are copied. The option list must
    // stay alive until the LUT step has read it.
    cm->option_list = cmm->options;
    cm->calib.duty = kUnity;
    // The default row is 16 x level, from 0 to 4,080; it reaches the halftone's `level_table`
    // unless a calibration record replaces it.
    for (auto& row : cm->calib.ink_table) {
        for (int32_t l = 0; l < 256; ++l) {
            row[l] = uint16_t(16 * l);
        }
    }
    cm->step = kStepLutId;
    *next = 0;
    *out = cm;
    return kStatusOk;
}

int32_t OmvoCmSetResource(OMVO_CMM_STRUCT_tag* cm, const uint8_t* res, size_t len,
                          int32_t* next) {
    // Step 0 is the one step that reads no resource, so a null `res` is accepted there.
    if (cm == nullptr || next == nullptr || (res == nullptr && cm->step != 0)) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    switch (cm->step) {
    case 0:
        cm->step = kStepLutId;
        *next = 0;
        return kStatusOk;
    case kStepLutId:
        rc = genB::omvo_read_lut_id_text(res, len, cm);
        if (rc != kStatusOk) {
            return rc;
        }
        // The selectors are reset in this step because the LUT step fills some of them through
        // omvo_ic_new; a reset after that would lose those values.
        resetCalibInfo(&cm->lut.ink_calib);
        cm->lut.smb_rc = cm->smb_rc;
        cm->lut.dither_rc = cm->dither_rc;
        cm->lut.dither_offset_rc = cm->vinfo_rc;
        cm->lut.ink_calib_rc = cm->ink_id_rc;
        cm->step = kStepLut;
        *next = cm->lut_rc;
        return kStatusOk;
    case kStepLut:
        rc = takeLut(cm, res, len);
        if (rc != kStatusOk) {
            return rc;
        }
        // The duty factor acts on amounts that are already ink-limited, rounded to the nearest:
        // 1,536 turns 1,000 into 1,500. With 2,048 an amount of 40,000 would reach 80,000 and is
        // held at 65,280.
        if (cm->calib.duty != kUnity) {
            for (int32_t i = 0; i < cm->lut.level_num * cm->lut.ink_num; ++i) {
                uint16_t& v = cm->lut.tone_lut[i];
                const int64_t scaled = (int64_t{cm->calib.duty} * v + 512) >> 10;
                v = uint16_t(std::min<int64_t>(kMaxAmount, scaled));
            }
        }
        cm->step = kStepDone;
        *next = -1;
        return kStatusOk;
    // Once step 3 is reached any further resource is refused, so the finished table is not scaled
    // twice.
    default:
        return kStatusBadResource;
    }
}

// The record lies inside the object: it ends with OmvoCmDelete, and its amounts are final only
// once OmvoCmSetResource has answered *next = -1.
OMVO_LUT_STRUCT_tag* OmvoCmGetLut(OMVO_CMM_STRUCT_tag* cm) {
    return cm != nullptr ? &cm->lut : nullptr;
}

int32_t OmvoCmDelete(OMVO_CMM_STRUCT_tag* cm) {
    return cm != nullptr ? HhtLocalFree(cm->self_handle) : kStatusOk;
}

int32_t OmvoCmWorkSize(const OMVO_CMM_STRUCT_tag* cm) {
    return cm != nullptr ? int32_t(sizeof(OMVO_CMM_STRUCT_tag)) : 0;
}

// The conversions work one after another on the same ramp, so their order is part of the result.
// The tone LUT is changed in place, and a second call would apply the curve on top of the first.
int32_t omvo_cm_translate_1d_lut(OMVO_CMM_STRUCT_tag* cm) {
    const pd::OmvoToneParams& p = cm->tone;
    double* ramp = cm->ramp;
    genB::omvo_init_converion(ramp);
    int32_t changed = 0;
    changed |= genB::omvo_mono_brightness_conversion(p.brightness, ramp);
    changed |= genB::omvo_mono_contrast_conversion(p.contrast, ramp);
    changed |= genB::omvo_shadow_tonality_conversion(p.shadow_tonality, ramp);
    changed |= genB::omvo_highlight_tonality_conversion(p.highlight_tonality, ramp);
    changed |= genB::omvo_max_od_conversion(p.max_optical_density, ramp);
    changed |= genB::omvo_highlight_point_conversion(p.highlight_point, ramp);
    changed |= genB::omvo_mono_gamma_conversion(p.gamma, cm->lut.target_gamma, ramp);
    // When no conversion reports a change, the LUT skips the resampling and keeps its exact
    // amounts.
    if (changed != 0) {
        resample(cm);
    }
    if (p.tone_x != 0 || p.tone_y != 0) {
        const int32_t rc = colourTone(cm);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    // The limit comes last because the curve and the colour tone can both raise the ink sum of a
    // level.
    return omvo_limit_ink_duty(&cm->lut);
}

} // namespace hl::genA
