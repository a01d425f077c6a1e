// Generation D's OMVO readers: core B's readers with this generation's rules.
#include "gen-d/omvo/OmvoReaders.h"

namespace hl::genD {

int32_t omvo_cm_get_lut_id(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm) {
    if (cm == nullptr || (text == nullptr && len != 0)) {
        return kStatusBadArgument;
    }
    return genB::omvo_cm_get_lut_id(text, len, cm, kOmvoLutIdRulesD);
}

int32_t check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num) {
    return res == nullptr ? kStatusBadResource
                          : genB::omvo_check_dither_mask_resource(res, len, ink_num);
}

int32_t omvo_set_smb_from_e3data(OMVO_HT_STRUCT_tag* ht, const genB::SlutSml* records,
                                 int32_t count) {
    return genB::omvo_set_smb_from_export(ht, records, count, kOmvoExportTypesD);
}

int32_t omvo_get_input_step(int32_t input_type, int32_t* out) {
    if (out == nullptr) {
        return kStatusBadArgument;
    }
    // The shared table answers a row of -1 for a type it has no row for.
    genB::omvo_get_input_step(input_type, out);
    return input_type >= 0 && input_type <= 15 ? kStatusOk : kStatusBadArgument;
}

} // namespace hl::genD
