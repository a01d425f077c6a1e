// The print-data plug-in of the model QM05: front end B with the model's tables.
#include "frontend-b/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

namespace {

class QM05HTObject final : public hl::genB::FrontendBPlugIn {
public:
    QM05HTObject() : FrontendBPlugIn(hl::genB::kQM05Model) {}
};

} // namespace

HL_PRINCIPAL_CLASS("QM05HTObject", hl::plugin::Serves<hl::HTMWProtocol, QM05HTObject>)
