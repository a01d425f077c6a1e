// The principal class of MRHLSpectrolino.
#include "instruments/spectrolino/SpectrolinoEntry.h"
#include "interfaces/PlugIn.h"

namespace {
// Adds no behaviour to SpectrolinoEntry; it supplies the type registered below under the same name
// string.
class MRDEntry_Spectrolino final : public hl::instr::SpectrolinoEntry {};
} // namespace

HL_PRINCIPAL_CLASS("MRDEntry_Spectrolino",
                   hl::plugin::Serves<hl::MRDEntryProtocol, MRDEntry_Spectrolino>)
