// The principal class of MRHLDTP20.
#include "instruments/dtp20/Dtp20Entry.h"
#include "interfaces/PlugIn.h"

namespace {
class MRDEntry_DTP20 final : public hl::instr::Dtp20Entry {};
} // namespace

HL_PRINCIPAL_CLASS("MRDEntry_DTP20", hl::plugin::Serves<hl::MRDEntryProtocol, MRDEntry_DTP20>)
