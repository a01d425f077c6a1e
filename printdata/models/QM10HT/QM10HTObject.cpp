// The bundle of the models QM10 to QM12: front end A with the compiled print-mode table. One
// source for the three bundles; each build names its row (HL_MODEL_ROW) and principal class.
#include "frontend-a/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

namespace {

struct Principal final : hl::frontA::Bundle {
    Principal() : Bundle(hl::frontA::HL_MODEL_ROW) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, Principal>)
