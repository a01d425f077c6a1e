// Generation E's monochrome-photo path set-up.
#include "gen-e/omvo/OmvoSetupE.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvDither.h"
#include "gen-e/library/QzvRecords.h"
#include "gen-e/omvo/OmvoSmlE.h"

namespace hl::genE {

namespace {

// Builds the monochrome-photo path object from a print-mode row and the job's records. QZVInitOmvo
// looks up the resource numbers, has QZVOmvoCmm make a temporary colour-management record, and
// passes that record's LUT and dot-size tables to the band set-up. The record is freed only after
// the band object exists, because the band set-up reads it through plain pointers. Results travel
// as a pointer plus a code in *error: null means the step failed, and a null error pointer ends
// the call with nothing done.
template <typename T>
T* failWith(int32_t* error, int32_t code) {
    *error = code;
    return nullptr;
}

// An absent option gives length 0, so the correction sees no readable bytes whatever the pointer
// beside it holds.
size_t optionLength(const pd::CMM_OPTION_LIST* options, int32_t tag) {
    const pd::CMM_OPTION_ENTRY* entry = qzv_find_option(options, tag);
    return entry != nullptr ? entry->length : 0;
}

} // namespace

// The tone step comes first because it allocates the record that holds the dot-size tables.
// QZVOmvoSMBCreate then fills those tables and QZVOmvoCmCorrectSMB changes them in place, so the
// three calls cannot be reordered.
OMVO_ADJUST_INFO* QZVOmvoCmm(MemManageBlock* memory, ResManageInfo* resources,
                             const CmmResNo* res, const pd::CMM_INFO* cmm,
                             const pd::HT_INFO* ht, const QzvColorInfo* colours, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr || resources == nullptr || res == nullptr || cmm == nullptr ||
        ht == nullptr || colours == nullptr) {
        return failWith<OMVO_ADJUST_INFO>(error, kQzvBadArgument);
    }
    OMVO_ADJUST_INFO* adjust = QZVOmvoCmmTone(memory, resources, res->lut, cmm, error);
    if (adjust == nullptr) {
        return nullptr;
    }
    // The whole word goes to both dot-size calls, while the band set-up keeps only its low four
    // bits.
    const int32_t bits_word = ht->word[pd::kHtBitsPerDot];
    *error = QZVOmvoSMBCreate(&adjust->smb, res->smb, colours, bits_word, memory, resources);
    if (*error != kQzvOk) {
        return nullptr;
    }
    // The option entries carry their byte counts; the correction reads within them.
    const SMB_CORRECT_PARAM correct{res->rate,
                                    static_cast<const uint8_t*>(adjust->smb_correct.colour_id),
                                    optionLength(cmm->options, kOptionColourId),
                                    static_cast<const uint8_t*>(adjust->smb_correct.calibration),
                                    optionLength(cmm->options, kOptionCalibration),
                                    res->first_name,
                                    res->second_name,
                                    colours,
                                    ht->word[pd::kHtOutputType],
                                    bits_word};
    *error = QZVOmvoCmCorrectSMB(&adjust->smb, &correct, memory, resources);
    return *error == kQzvOk ? adjust : nullptr;
}

// Returns an address inside cm, not a copy, so the pointer ends with cm.
OmvoLutInfo* QZVOmvoGetLutStruct(OmvoCmStruct* cm, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    *error = cm == nullptr ? kQzvBadArgument : kQzvOk;
    return cm == nullptr ? nullptr : &cm->lut;
}

// As with the LUT, the result points into cm and must not be used once cm is freed.
SmbTotalInfo* QZVOmvoGetSmbTotalInfo(OmvoCmStruct* cm, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    *error = cm == nullptr ? kQzvBadArgument : kQzvOk;
    return cm == nullptr ? nullptr : &cm->smb;
}

OmvoHtStruct* QZVOmvoHtInit(MemManageBlock* memory, ResManageInfo* resources,
                               const HtResNo* res, const pd::HT_INFO* ht,
                               const OmvoLutInfo* lut, const SmbTotalInfo* smb,
                               const BrsParam* brs, const QzvColorInfo* colours, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr || resources == nullptr || res == nullptr || ht == nullptr ||
        lut == nullptr || smb == nullptr || brs == nullptr || colours == nullptr) {
        return failWith<OmvoHtStruct>(error, kQzvBadArgument);
    }
    const int32_t planes = QZVOutputColorNum(colours);
    if (planes <= 0 || QZVGetAllOutColorCode(colours) == nullptr) {
        return failWith<OmvoHtStruct>(error, kQzvBadArgument);
    }
    const int32_t* w = ht->word;
    // Only the low four bits count here: a word of 0x12 gives 2 bits per dot.
    const int32_t bits = w[pd::kHtBitsPerDot] & 0xF;
    const int32_t method = w[pd::kHtMethod];
    // A negative result means that no diffusion engine fits the method, bits and resolutions.
    // Testing it before the matrices are loaded means a bad combination allocates nothing.
    const int32_t ed_param = omvo_ed_param_of(method, bits, w[pd::kHtHRes], w[pd::kHtVRes]);
    if (ed_param < 0) {
        return failWith<OmvoHtStruct>(error, kQzvBadArgument);
    }
    DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* dither =
        QZVSetDitherMatrix(res->matrix, planes, ThreshSortMode::RowPair, memory, resources, error);
    // QZVSetDitherMatrix was given error itself, so its code is passed on untouched.
    if (dither == nullptr) {
        return nullptr;
    }
    // Resource number -1 marks a row without matrix offsets; the matrices are then used as loaded.
    if (res->offsets != -1) {
        *error = QZVSetDitherOffsetRes(dither, res->offsets, planes, resources);
        if (*error != kQzvOk) {
            return nullptr;
        }
    }
    // The fields are filled by position, so this order must follow the declaration of
    // OmvoDoHtParams.
    const OmvoDoHtParams params{lut,
                                smb,
                                dither,
                                planes,
                                w[pd::kHtOutputType],
                                method,
                                w[pd::kHtInputType],
                                bits,
                                w[pd::kHtMaxWidth],
                                static_cast<OmvoEdParam>(ed_param),
                                brs};
    return QZVOmvoHtInit(params, w[pd::kHtExpansion], memory, error);
}

OmvoInfo* QZVInitOmvo(const pd::CMM_INFO* cmm, const pd::HT_INFO* ht, const BrsParam* brs,
                      const PRINT_MODE_STRUCT* row, const QzvColorInfo* colours,
                      MemManageBlock* memory, ResManageInfo* resources, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (cmm == nullptr || ht == nullptr || brs == nullptr || row == nullptr ||
        colours == nullptr || memory == nullptr || resources == nullptr) {
        return failWith<OmvoInfo>(error, kQzvBadArgument);
    }
    CmmResNo cmm_res{};
    HtResNo ht_res{};
    if (const int32_t rc = QZVPMGetCmmResInfo(&cmm_res, row); rc != kQzvOk) {
        return failWith<OmvoInfo>(error, rc);
    }
    if (const int32_t rc = QZVPMGetHtResInfo(&ht_res, row); rc != kQzvOk) {
        return failWith<OmvoInfo>(error, rc);
    }
    OmvoCmStruct* cm = QZVOmvoCmm(memory, resources, &cmm_res, cmm, ht, colours, error);
    if (cm == nullptr) {
        return nullptr;
    }
    // The two codes need no test: cm is not null here, so both getters return an address and set
    // kQzvOk.
    const OmvoLutInfo* lut = QZVOmvoGetLutStruct(cm, error);
    const SmbTotalInfo* smb = QZVOmvoGetSmbTotalInfo(cm, error);
    OmvoHtStruct* band =
        QZVOmvoHtInit(memory, resources, &ht_res, ht, lut, smb, brs, colours, error);
    if (band == nullptr) {
        return nullptr;
    }
    // The band object holds its own LUT, dot-size and correction tables.
    if (const int32_t rc = QZVMemFree(memory, cm); rc != kQzvOk) {
        return failWith<OmvoInfo>(error, rc);
    }
    // From here on lut and smb point into freed memory and must not be read; only band is carried
    // further.
    auto* info = static_cast<OmvoInfo*>(QZVMemAlloc(memory, sizeof(OmvoInfo), 1, error));
    if (info == nullptr) {
        return nullptr;
    }
    info->ht = band;
    *error = kQzvOk;
    return info;
}

} // namespace hl::genE
