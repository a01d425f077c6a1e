#include "gaugelib/Utilities/ProcessState.h"

namespace Utilities {

// Plain values with no destructor: they outlive every static object that might ask for them.

std::int32_t& StringCounter() {
    static std::int32_t agStringCounter = 0;
    return agStringCounter;
}

namespace process {

ComponentFactory*& ComponentFactorySlot() {
    static ComponentFactory* psmComponentFactory = nullptr;
    return psmComponentFactory;
}

NamingService*& NamingServiceSlot() {
    static NamingService* psmNamingServiceInstance = nullptr;
    return psmNamingServiceInstance;
}

} // namespace process
} // namespace Utilities
