// The print-data plug-in of the model QM04: front end B with the model's tables.
#include "frontend-b/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

namespace {

class QM04HTObject final : public hl::genB::FrontendBPlugIn {
public:
    QM04HTObject() : FrontendBPlugIn(hl::genB::kQM04Model) {}
};

} // namespace

HL_PRINCIPAL_CLASS("QM04HTObject", hl::plugin::Serves<hl::HTMWProtocol, QM04HTObject>)
