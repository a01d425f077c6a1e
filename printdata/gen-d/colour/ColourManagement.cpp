/*
 * Runs engine B's colour conversion under generation D's rules. Creation hands over kCmRulesD and
 * a dot-size stage copied from engine B's with two entries replaced; the later calls forward the
 * same handle. Only the resource call adds a check of its own.
 */
#include "gen-d/colour/ColourManagement.h"

namespace hl::genD {

namespace {

// `info` must point to a SmbTotalInfo; the cast cannot check it.
int stageRecord(void* info, const uint8_t* record, size_t length) {
    return genB::read_calib_data_400(static_cast<SmbTotalInfo*>(info), record, length);
}

int stageNew(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, genB::CALIB_STRUCT** calib,
             int32_t* next) {
    return genB::CalibNewWithinLength(cm, cmm, ht, next, calib);
}

} // namespace

const genB::CmDotSizeStage& DotSizeStage() {
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. Changing a copy leaves engine B's own stage as it was.
    static const genB::CmDotSizeStage stage = [] {
        genB::CmDotSizeStage s = genB::DotSizeStage();
        s.CalibNew = stageNew;
        s.read_calib_record = stageRecord;
        return s;
    }();
    return stage;
}

int OrgCmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* /*reserved*/, int32_t* next,
             CM_STRUCT** handle) {
    return genB::OrgCmNewWith(kCmRulesD, DotSizeStage(), cmm, ht, next, handle);
}

int OrgCmSetResource(CM_STRUCT* cm, const uint8_t* res, size_t len, int32_t* next) {
    // Null handles, and empty resources from the calibration step on, go through to the engine.
    // The -1 set here comes with a failure, so callers must read the status before taking -1 as
    // complete.
    if (cm != nullptr && next != nullptr && (res == nullptr || len == 0) &&
        cm->pull.step() < CmStep::Calibration) {
        *next = -1;
        return kStatusBadResource;
    }
    return genB::OrgCmSetResource(cm, res, len, next);
}

int OrgCmDelete(CM_STRUCT* cm) {
    return genB::OrgCmDelete(cm);
}

int OrgCmLock(CM_STRUCT* cm) {
    return genB::OrgCmLock(cm);
}

int OrgCmUnlock(CM_STRUCT* cm) {
    return genB::OrgCmUnlock(cm);
}

int32_t OrgCmWorkSize(CM_STRUCT* cm) {
    return genB::OrgCmWorkSize(cm);
}

LUT_STRUCT* OrgCmGetLut(CM_STRUCT* cm) {
    return genB::OrgCmGetLut(cm);
}

} // namespace hl::genD
