// The shared library GaugeLib.so. It carries the core and will export only its C interface;
// until that interface is here it exports nothing.
#include "gaugelib/CMetry/MeasureConditions.h"
#include "gaugelib/Utilities/Component.h"
