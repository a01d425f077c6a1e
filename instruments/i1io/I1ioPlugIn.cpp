// The principal class of MRHLi1iO.
#include "instruments/i1io/I1ioEntry.h"
#include "interfaces/PlugIn.h"

namespace {
class MRDEntry_i1iO final : public hl::instr::I1ioEntry {};
} // namespace

HL_PRINCIPAL_CLASS("MRDEntry_i1iO", hl::plugin::Serves<hl::MRDEntryProtocol, MRDEntry_i1iO>)
