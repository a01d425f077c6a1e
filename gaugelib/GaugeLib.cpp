// The shared library GaugeLib.so: the core and the instrument stack, exporting only the C
// interface of iCColorWrapper/iCColorWrapper.h.
#include "gaugelib/CMetry/MeasureConditions.h"
#include "gaugelib/Utilities/Component.h"
#include "gaugelib/iCColorWrapper/iCColorWrapper.h"
