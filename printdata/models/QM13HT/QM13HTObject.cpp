// The bundle of the models QM13 and QM14: the generation-C job driver over the generation-C
// imaging engine. One source for the two bundles; each build names its row (HL_MODEL_ROW) and
// principal class.
#include "gen-c/engine/Bundle.h"
#include "interfaces/PlugIn.h"

namespace {

struct Principal final : hl::genC::Bundle {
    Principal() : Bundle(hl::genC::HL_MODEL_ROW) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, Principal>)
