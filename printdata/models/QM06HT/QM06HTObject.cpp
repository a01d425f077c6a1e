// The bundle of the models QM06 to QM08: front end B2 with the model's tables. One source for
// the three bundles; each build names its row (HL_MODEL_ROW) and principal class.
#include "frontend-b2/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

namespace {

struct Principal final : hl::genB2::Bundle {
    Principal() : Bundle(hl::genB2::HL_MODEL_ROW) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, Principal>)
