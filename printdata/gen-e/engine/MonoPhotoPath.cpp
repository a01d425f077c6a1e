/*
 * Hands the whole path set-up to QZVInitOmvo with the arguments in the same order, so the null
 * result and the code in *error come from there.
 */
#include "gen-e/engine/MonoPhotoPath.h"

#include "gen-e/omvo/OmvoSetupE.h"

namespace hl::genE {

OmvoInfo* QzvInitMonoPhoto(const pd::CMM_INFO* cmm, const pd::HT_INFO* ht, const BrsParam* brs,
                           const PRINT_MODE_STRUCT* row, const QzvColorInfo* colours,
                           MemManageBlock* memory, ResManageInfo* resources, int32_t* error) {
    return QZVInitOmvo(cmm, ht, brs, row, colours, memory, resources, error);
}

} // namespace hl::genE
