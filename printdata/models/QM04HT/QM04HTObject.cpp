// The bundle of the model QM04: front end B with the model's tables (HL_MODEL_ROW).
#include "frontend-b/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

namespace {

struct Principal final : hl::genB::Bundle {
    Principal() : Bundle(hl::genB::HL_MODEL_ROW) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, Principal>)
