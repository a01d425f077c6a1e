// The print-data plug-in of the model QM09: front end A with the settings file of its bundle.
#include "frontend-a/job/PlugInEntry.h"
#include "interfaces/PlugIn.h"

namespace {

class QM09HTObject final : public hl::frontA::FrontendAPlugIn {
public:
    QM09HTObject() : FrontendAPlugIn(*hl::road::FindModel("QM09")) {}
};

} // namespace

HL_PRINCIPAL_CLASS("QM09HTObject", hl::plugin::Serves<hl::HTMWProtocol, QM09HTObject>)
