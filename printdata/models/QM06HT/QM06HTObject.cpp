// The print-data plug-in of the models QM06 to QM08: front end B2 with the model's tables. One
// source for the three bundles; each build names its model's tables (HL_B2_MODEL, e.g.
// kQM07Model) and principal class (HL_PRINCIPAL_NAME, e.g. "QM07HTObject").
#include "frontend-b2/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

#ifndef HL_B2_MODEL
#error "HL_B2_MODEL names the model tables of the bundle"
#endif
#ifndef HL_PRINCIPAL_NAME
#error "HL_PRINCIPAL_NAME names the bundle's principal class"
#endif

namespace {

class B2PlugIn final : public hl::genB2::FrontendB2PlugIn {
public:
    B2PlugIn() : FrontendB2PlugIn(hl::genB2::HL_B2_MODEL) {}
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, B2PlugIn>)
