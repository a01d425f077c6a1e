#include "gen-e/engine/MonoPhotoPath.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvDither.h"
#include "gen-e/library/QzvDotSize.h"
#include "gen-e/library/QzvRecords.h"
#include "gen-e/omvo/OmvoBandE.h"
#include "gen-e/omvo/OmvoSmlE.h"
#include "gen-e/omvo/OmvoToneE.h"

namespace hl::genE {

namespace {

OmvoInfo* failWith(int32_t* error, int32_t code) {
    *error = code;
    return nullptr;
}

// The dot-size tables of resource `number` with 511 steps a table: the common reader fills the
// steps of the resource's levels (at most 256, the others stay 0); a version-5 table's 256 steps
// are then spread over 511 (omvo_expand_dot_rate). A version-2 resource is refused (kQzvBadSmb).
SmbTotalInfo* monoDotSizeTables(int32_t number, const QzvColorInfo* colours, int32_t bits,
                                MemManageBlock* memory, ResManageInfo* resources, int32_t* error) {
    auto* t = static_cast<SmbTotalInfo*>(QZVMemAlloc(memory, sizeof(SmbTotalInfo), 1, error));
    if (t == nullptr || (*error = qzv_alloc_dot_rate(t->tables, kOmvoSmlSteps, memory)) != kQzvOk) {
        return nullptr;
    }
    size_t length = 0;
    const uint8_t* bytes = QZVGetResource(resources, number, error, &length);
    if (bytes == nullptr) {
        return nullptr;
    }
    const int32_t version = get_smb_resource_version(bytes, length);
    if (version == 2) {
        *error = kQzvBadSmb;
        return nullptr;
    }
    if ((*error = qzv_read_smb_resource(t, bytes, length, colours)) != kQzvOk) {
        return nullptr;
    }
    if (qzv_trans_dotrate(t, bits) == 0) {
        *error = kQzvBadSmb;
        return nullptr;
    }
    if (version == 5) {
        for (int32_t j = 0; j < t->table_count && j < kSmbTables; ++j) {
            omvo_expand_dot_rate(t->tables[j].rates, t->tables[j].sizes);
        }
    }
    *error = QZVFreeResource(resources);
    return *error == kQzvOk ? t : nullptr;
}

} // namespace

OmvoInfo* QzvInitMonoPhoto(const genB::CMM_INFO* cmm, const genB::HT_INFO* ht, const BrsParam* brs,
                           const PRINT_MODE_STRUCT* row, const QzvColorInfo* colours,
                           MemManageBlock* memory, ResManageInfo* resources, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (cmm == nullptr || ht == nullptr || brs == nullptr || row == nullptr || colours == nullptr ||
        memory == nullptr || resources == nullptr) {
        return failWith(error, kQzvBadArgument);
    }
    CmmResNo cmmRes{};
    HtResNo htRes{};
    if (const int32_t rc = QZVPMGetCmmResInfo(&cmmRes, row); rc != kQzvOk) {
        return failWith(error, rc);
    }
    if (const int32_t rc = QZVPMGetHtResInfo(&htRes, row); rc != kQzvOk) {
        return failWith(error, rc);
    }
    OMVO_ADJUST_INFO* adjust = QZVOmvoCmmTone(memory, resources, cmmRes.lut, cmm, error);
    if (adjust == nullptr) {
        return nullptr;
    }
    const int32_t* w = ht->word;
    const int32_t bits = w[genB::kHtBitsPerDot] & 0xF;
    const int32_t planes = QZVOutputColorNum(colours);
    if (planes <= 0 || QZVGetAllOutColorCode(colours) == nullptr) {
        return failWith(error, kQzvBadArgument);
    }
    SmbTotalInfo* smb =
        monoDotSizeTables(cmmRes.smb, colours, w[genB::kHtBitsPerDot], memory, resources, error);
    if (smb == nullptr) {
        return nullptr;
    }
    // The option entries carry their byte counts; the correction reads within them.
    const genB::CMM_OPTION_ENTRY* id = qzv_find_option(cmm->options, kOptionColourId);
    const genB::CMM_OPTION_ENTRY* record = qzv_find_option(cmm->options, kOptionCalibration);
    const SMB_CORRECT_PARAM correct{cmmRes.rate,
                                    static_cast<const uint8_t*>(adjust->smb_correct.colour_id),
                                    id != nullptr ? id->length : 0,
                                    static_cast<const uint8_t*>(adjust->smb_correct.calibration),
                                    record != nullptr ? record->length : 0,
                                    cmmRes.first_name,
                                    cmmRes.second_name,
                                    colours,
                                    w[genB::kHtOutputType],
                                    w[genB::kHtBitsPerDot]};
    if (const int32_t rc = QZVCmCorrectSMB(smb, &correct, memory, resources); rc != kQzvOk) {
        return failWith(error, rc);
    }
    DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* dither =
        QZVSetDitherMatrix(htRes.matrix, planes, ThreshSortMode::RowPair, memory, resources, error);
    if (dither == nullptr) {
        return nullptr;
    }
    if (htRes.offsets != -1) {
        if (const int32_t rc = QZVSetDitherOffsetRes(dither, htRes.offsets, planes, resources);
            rc != kQzvOk) {
            return failWith(error, rc);
        }
    }
    const int32_t method = w[genB::kHtMethod];
    const int32_t edParam = omvo_ed_param_of(method, bits, w[genB::kHtHRes], w[genB::kHtVRes]);
    const OmvoDoHtParams params{&adjust->lut,
                                smb,
                                dither,
                                planes,
                                w[genB::kHtOutputType],
                                method,
                                w[genB::kHtInputType],
                                bits,
                                w[genB::kHtMaxWidth],
                                static_cast<OmvoEdParam>(edParam < 0 ? 0 : edParam)};
    OmvoHtStruct* band = QZVOmvoHtInit(params, w[genB::kHtExpansion], memory, error);
    if (band == nullptr) {
        return nullptr;
    }
    // The band object holds its own copy of the LUT; the dot-size tables stay apart.
    if (const int32_t rc = QZVMemFree(memory, adjust); rc != kQzvOk) {
        return failWith(error, rc);
    }
    auto* info = static_cast<OmvoInfo*>(QZVMemAlloc(memory, sizeof(OmvoInfo), 1, error));
    if (info == nullptr) {
        return nullptr;
    }
    info->ht = band;
    *error = kQzvOk;
    return info;
}

} // namespace hl::genE
