// The principal class of MRHLiCColor.
#include "instruments/iccolor/ICColorEntry.h"
#include "interfaces/PlugIn.h"

namespace {
class MRDEntry_iCColor final : public hl::instr::ICColorEntry {};
} // namespace

HL_PRINCIPAL_CLASS("MRDEntry_iCColor", hl::plugin::Serves<hl::MRDEntryProtocol, MRDEntry_iCColor>)
