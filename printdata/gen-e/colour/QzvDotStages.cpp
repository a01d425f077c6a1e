// The library's dot stage for the halftone core: the SML correction record of the dot-size
// calibration, refreshed before each band, and the UBEC halftone.
#include "gen-e/colour/QzvHtCore.h"

namespace hl::genE {

namespace {

const QzvLevelRow* refreshTables(SML_CORRECT_INFO* correct, int32_t) {
    if (correct == nullptr || correct->brs == nullptr ||
        QZVGetBrsModifyData(correct->brs, correct->tables, correct->brs->count) != 0) {
        return nullptr;
    }
    return correct->tables;
}

} // namespace

const QzvDotStages kQzvDotStages{QZVSetSmlCorrectInfo, refreshTables, QZVInitUbec, QZVDoUbec};

} // namespace hl::genE
