// Every process-wide object of GaugeLib, in one place. Each lives in a function-local static
// reached through the accessor named here, so it is made on first use, whatever order the
// modules' static objects are initialised in (a creator registering itself at load finds the
// factory even when its module initialises first).
//
// - String serial counter: `Utilities::StringCounter()`; 0 at load; still there after exit.
// - Component factory with the creators registered at load: `process::ComponentFactorySlot()`,
//   reached through `ComponentFactory::Instance()`; made by the first creator; after its
//   release (when the naming service goes at exit) it is made again, empty.
// - Naming service: `process::NamingServiceSlot()`, reached through `NamingService::Instance()`;
//   made on first use, released at exit, and never made again: `Instance` then throws
//   ExceptionNamingService "Can't recreate instance of NamingService".
// - Measure-condition vocabulary and supported-types registry: `CMetry::Vocabulary()`,
//   `CMetry::GMMeasureConditions::SupportedTypes()`; made at load, never freed.
// - Density calibration table and calculator objects: `CMetry::DensityCalculator::Table()`,
//   `CMetry::Objects()`; made at load, never freed.
// - Diagnostics kit and its text pool: `Diagnostics::DiagnosticKit::Instance()`; made with the
//   first text; the kit is torn down at exit and made again when asked; the pool is never freed.
// - File-type table: `Utilities::FileTypeConverter::Instance()`; made on first use, never freed.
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
