// The principal class of MRHLDTP70.
#include "instruments/dtp70/Dtp70Entry.h"
#include "interfaces/PlugIn.h"

namespace {
class MRDEntry_DTP70 final : public hl::instr::Dtp70Entry {};
} // namespace

HL_PRINCIPAL_CLASS("MRDEntry_DTP70", hl::plugin::Serves<hl::MRDEntryProtocol, MRDEntry_DTP70>)
