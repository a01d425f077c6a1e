// The principal class of the PortDrvTL01 bundle: the pattern files come from its Resources; its
// services are the system clock and the tree that holds the bundle.
#include "PortDrvTL01.h"
#include "foundation/OwnBundle.h"
#include "interfaces/PlugIn.h"

namespace {

class Engine final : public hl::engine::PortDrvTL01 {
public:
    Engine()
        : PortDrvTL01(
              hl::OwnResourcesPath(reinterpret_cast<const void*>(&anchor)),
              hl::Services(hl::Locations::OfModule(reinterpret_cast<const void*>(&anchor)))) {}

private:
    static void anchor() {}
};

} // namespace

HL_PRINCIPAL_CLASS("PortDrvTL01", hl::plugin::Serves<hl::PrintEngineProtocol, Engine>)
