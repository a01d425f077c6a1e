// The bundle of the models QM01 to QM03: generation A's job controller over its imaging engine.
// One source for the three bundles; each build names its row (HL_MODEL_ROW, which names its
// halftone resources) and principal class.
#include "gen-a/engine/EngineEntry.h"
#include "gen-a/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

namespace {

struct Principal final : hl::genA::Bundle<&hl::genA::MakeEngineLink> {
    Principal() : Bundle(hl::genA::HL_MODEL_ROW) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, Principal>)
