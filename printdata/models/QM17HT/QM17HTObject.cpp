// The bundle of the model QM17: the generation-E job driver over the generation-E halftone
// library, on the bundle's resource folder.
#include "gen-e/engine/Bundle.h"
#include "interfaces/PlugIn.h"

namespace {

struct Principal final : hl::genE::Bundle {
    Principal() : Bundle(hl::genE::HL_MODEL_ROW) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, Principal>)
