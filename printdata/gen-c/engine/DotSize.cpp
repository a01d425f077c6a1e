/*
 * Binds core B's dot-size functions to this generation by passing kSmbGenerationC or kCalibRecordC
 * along with each call, so the algorithms stay shared and only the rules differ. DotSizeStage puts
 * the reader, the completion and the calibration reader into the table that a colour conversion is
 * set up with.
 */
#include "gen-c/engine/DotSize.h"

#include "foundation/ByteOrder.h"

namespace hl::genC {

int32_t rc_ink_code_to_enum_color(int32_t ink_code) {
    return genB::rc_ink_code_to_enum_color(ink_code, kSmbGenerationC);
}

int get_smb_from_resource(SmbTotalInfo* info, const uint8_t* res, size_t len) {
    return genB::get_smb_from_resource(info, res, len, kSmbGenerationC);
}

int trans_other_color(SmbTotalInfo* info, int32_t output_type) {
    return genB::trans_other_color(info, output_type, kSmbGenerationC);
}

SmbDotRateData* GetSmbInfo(SmbTotalInfo* info, int32_t code) {
    return genB::GetSmbInfo(info, code, kSmbGenerationC);
}

CC2SmbData* GetCC2SmbInfo(SmbTotalInfo* info, int32_t code) {
    return genB::GetCC2SmbInfo(info, code, kSmbGenerationC);
}

int read_calib_data_400(SmbTotalInfo* info, const uint8_t* record, size_t len) {
    return genB::read_calib_data_400(info, record, len, kCalibRecordC);
}

const genB::CmDotSizeStage& DotSizeStage() {
    // A copy of core B's table, built on the first call and shared from then on. Entries not
    // replaced below keep core B's functions, and core B's own table stays as it was.
    static const genB::CmDotSizeStage stage = [] {
        genB::CmDotSizeStage s = genB::DotSizeStage();
        s.get_smb_from_resource = [](void* info, const uint8_t* res, size_t len) {
            return genC::get_smb_from_resource(static_cast<SmbTotalInfo*>(info), res, len);
        };
        s.trans_other_color = [](void* info, int32_t output_type) {
            return genC::trans_other_color(static_cast<SmbTotalInfo*>(info), output_type);
        };
        // The option entry carries no length: the record's own size word bounds the read.
        s.read_calib_data_400 = [](void* info, const void* record) {
            const auto* p = static_cast<const uint8_t*>(record);
            // The size word is the record's first four bytes, so p must point to at least that
            // much readable memory.
            return genC::read_calib_data_400(static_cast<SmbTotalInfo*>(info), p, LoadLE32(p));
        };
        s.refused_record_fails = true;
        return s;
    }();
    return stage;
}

} // namespace hl::genC
