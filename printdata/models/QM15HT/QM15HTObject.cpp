// The bundle of the models QM15 and QM16: the generation-D job driver over the generation-D
// imaging engine. One source for the two bundles; each build names its row (HL_MODEL_ROW, which
// holds the nozzle pattern's lengths) and principal class.
#include "gen-d/engine/Bundle.h"
#include "interfaces/PlugIn.h"

namespace {

struct Principal final : hl::genD::Bundle {
    Principal() : Bundle(hl::genD::HL_MODEL_ROW) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, Principal>)
