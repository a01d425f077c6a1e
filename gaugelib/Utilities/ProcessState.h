// Every process-wide object of GaugeLib, in one place. Each lives in a function-local static
// reached through the accessor named here, so it is made on first use, whatever order the
// modules' static objects are initialised in (a creator registering itself at load finds the
// factory even when its module initialises first).
//
// | object                               | accessor                                   | made        | after exit |
// |--------------------------------------|--------------------------------------------|-------------|------------|
// | string serial counter                | Utilities::StringCounter()                 | at load (0) | kept       |
// | component factory and its creators   | process::ComponentFactorySlot(), through   | first       | made again, empty |
// |                                      | ComponentFactory::Instance()               | creator     |            |
// | naming service                       | process::NamingServiceSlot(), through      | first use   | never: Instance throws |
// |                                      | NamingService::Instance()                  |             | "Can't recreate instance of NamingService" |
// | measure-condition vocabulary and     | CMetry::Vocabulary(),                      | first use   | kept (never freed) |
// | supported-types registry             | CMetry::GMMeasureConditions::SupportedTypes() |          |            |
// | density calibration table            | CMetry::DensityCalculator::Table()         | first use   | kept       |
// | diagnostics kit and its pool         | Diagnostics::DiagnosticKit::Instance()     | first text  | kit made again; pool kept |
// | file-type table                      | Utilities::FileTypeConverter::Instance()   | first use   | kept       |
//
// "After exit" is what a call made while static objects are destroyed at process exit finds.
// None of these is guarded: GaugeLib is called by one thread at a time.
#pragma once

#include <cstdint>

namespace Utilities {

class ComponentFactory;
class NamingService;

std::int32_t& StringCounter();

namespace process {

// Null before the first use; the factory while it lives.
ComponentFactory*& ComponentFactorySlot();
// Null before the first use; the naming service while it lives; the all-ones pointer once it
// has been released.
NamingService*& NamingServiceSlot();

} // namespace process
} // namespace Utilities
