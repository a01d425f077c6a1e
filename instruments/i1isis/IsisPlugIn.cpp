// The principal class of MRHLi1iSis.
#include "instruments/i1isis/IsisEntry.h"
#include "interfaces/PlugIn.h"

namespace {
class MRDEntry_i1iSis final : public hl::instr::IsisEntry {};
} // namespace

HL_PRINCIPAL_CLASS("MRDEntry_i1iSis", hl::plugin::Serves<hl::MRDEntryProtocol, MRDEntry_i1iSis>)
