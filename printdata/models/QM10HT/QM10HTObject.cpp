// The print-data plug-in of the models QM10 to QM12: front end A with the compiled print-mode
// table. One source for the three bundles; each build names its model key (HL_MODEL_KEY, e.g.
// "QM11") and principal class (HL_PRINCIPAL_NAME, e.g. "QM11HTObject").
#include "frontend-a/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

#ifndef HL_MODEL_KEY
#error "HL_MODEL_KEY names the model of the bundle"
#endif
#ifndef HL_PRINCIPAL_NAME
#error "HL_PRINCIPAL_NAME names the bundle's principal class"
#endif

namespace {

class CompiledTablePlugIn final : public hl::frontA::FrontendAPlugIn {
public:
    CompiledTablePlugIn() : FrontendAPlugIn(*hl::road::FindModel(HL_MODEL_KEY)) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, CompiledTablePlugIn>)
