// The print-data plug-in of the models QM01 to QM03: generation A's entry and job controller
// over its imaging engine.
// One source for the three bundles; each build names its model key (HL_MODEL_KEY, e.g. "QM02"),
// whose row of the generation's model table gives its principal class and halftone resources.
#include "gen-a/engine/EngineEntry.h"
#include "gen-a/job/Models.h"
#include "gen-a/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

#ifndef HL_MODEL_KEY
#error "HL_MODEL_KEY names the model of the bundle"
#endif
#ifndef HL_PRINCIPAL_NAME
#error "HL_PRINCIPAL_NAME names the bundle's principal class"
#endif

namespace {

class GenerationAPlugIn final : public hl::genA::GenAPlugIn {
public:
    GenerationAPlugIn()
        : GenAPlugIn(*hl::genA::FindGenAModel(HL_MODEL_KEY), hl::genA::MakeEngineLink) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, GenerationAPlugIn>)
