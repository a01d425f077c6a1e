// The bundle of the model QM09: front end A with the settings file of its bundle.
#include "frontend-a/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

namespace {

struct Principal final : hl::frontA::Bundle {
    Principal() : Bundle(hl::frontA::HL_MODEL_ROW) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, Principal>)
