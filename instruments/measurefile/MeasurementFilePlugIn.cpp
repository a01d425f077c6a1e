// The principal class of MRHLSpectrolino.
#include "instruments/measurefile/MeasurementFileEntry.h"
#include "interfaces/PlugIn.h"

namespace {
// Adds no behaviour to its base; it gives the macro below a class of the registered name.
class MRDEntry_Spectrolino final : public hl::instr::MeasurementFileEntry {};
} // namespace

HL_PRINCIPAL_CLASS("MRDEntry_Spectrolino",
                   hl::plugin::Serves<hl::MRDEntryProtocol, MRDEntry_Spectrolino>)
