/*
 * Adapts the genB colour-management stage to this generation: most calls pass straight through,
 * while creation and calibration reading go through a stage table with its own hooks and rules.
 * OrgCmNew passes that table on with kCmRulesA.
 */
#include "gen-a/colour/ColourManagement.h"

#include "common/ByteView.h"

namespace hl::genA {

namespace {

int stageRecord(void* info, const uint8_t* record, size_t length) {
    return genA::read_calib_data_400(static_cast<SmbTotalInfo*>(info), record, length);
}

// Colour-identification data: byte 1 is the value count + 1, the values from byte 3.
int stageNew(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, genB::CALIB_STRUCT** calib,
             int32_t* next) {
    if (const CMM_OPTION_ENTRY* id = genB::getColorControlTag(cmm, kTagColourId);
        id != nullptr && id->data != nullptr) {
        const ByteView b(static_cast<const uint8_t*>(id->data), id->length);
        // The first test guards the read of byte 1. A count byte of 5 means 4 values in bytes 3 to
        // 6, so 5 + 2 = 7 bytes must be there.
        if (!b.has(0, 2) || !b.has(0, size_t(b.u8(1)) + 2)) {
            *calib = nullptr;
            *next = -1;
            return kStatusBadArgument;
        }
    }
    // Calls genB's own stage; going through this namespace's DotSizeStage would come back here
    // without end.
    return genB::DotSizeStage().CalibNew(cm, cmm, ht, calib, next);
}

} // namespace

int read_calib_data_400(SmbTotalInfo* info, const uint8_t* record, size_t len) {
    return genB::read_calib_data_400(info, record, len, kCalibRecordA);
}

const genB::CmDotSizeStage& DotSizeStage() {
    // Copied from genB's stage once, on first use, so hooks not replaced here keep genB's
    // behaviour.
    static const genB::CmDotSizeStage stage = [] {
        genB::CmDotSizeStage s = genB::DotSizeStage();
        s.CalibNew = stageNew;
        s.read_calib_record = stageRecord;
        s.refused_record_fails = true;
        s.refused_record_code = kStatusBadResource;
        return s;
    }();
    return stage;
}

int OrgCmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* /*reserved*/, int32_t* next,
             CM_STRUCT** handle, int32_t export_flag) {
    const int rc = genB::OrgCmNewWith(kCmRulesA, DotSizeStage(), cmm, ht, next, handle);
    // The handle is written to only after success; on failure it may not point to an object.
    if (rc == kStatusOk) {
        (*handle)->export_flag = export_flag;
    }
    return rc;
}

int OrgCmSetResource(CM_STRUCT* cm, const uint8_t* res, size_t len, int32_t* next) {
    // An empty resource is refused here only when cm and next are both set; a null in either goes
    // on to genB's function.
    if (cm != nullptr && next != nullptr && (res == nullptr || len == 0)) {
        *next = -1;
        return kStatusBadResource;
    }
    return genB::OrgCmSetResource(cm, res, len, next);
}

int OrgCmDelete(CM_STRUCT* cm) {
    return genB::OrgCmDelete(cm);
}

int32_t OrgCmWorkSize(CM_STRUCT* cm) {
    return genB::OrgCmWorkSize(cm);
}

LUT_STRUCT* OrgCmGetLut(CM_STRUCT* cm) {
    return genB::OrgCmGetLut(cm);
}

CmStep OrgCmStep(const CM_STRUCT* cm) {
    return static_cast<CmStep>(cm->pull.step());
}

} // namespace hl::genA
