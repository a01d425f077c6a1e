// The principal class of one family engine bundle: HL_ENGINE_TYPE names its engine type.
#include "FamilyEngine.h"
#include "interfaces/PlugIn.h"

namespace {

#define HL_STRINGIFY2(x) #x
#define HL_STRINGIFY(x) HL_STRINGIFY2(x)

// The engine's own services: the system clock and the tree that holds this bundle.
class Engine final : public hl::engine::FamilyEngine {
public:
    Engine()
        : FamilyEngine(
              hl::engine::TraitsOf(hl::engine::EngineType::HL_ENGINE_TYPE),
              hl::Services(hl::Locations::OfModule(reinterpret_cast<const void*>(&anchor)))) {}

private:
    static void anchor() {}
};

} // namespace

HL_PRINCIPAL_CLASS("PortDrv" HL_STRINGIFY(HL_ENGINE_TYPE),
                   hl::plugin::Serves<hl::PrintEngineProtocol, Engine>)
