// The principal class of MRHLi1.
#include "instruments/i1/I1Entry.h"
#include "interfaces/PlugIn.h"

namespace {
class MRDEntry_i1 final : public hl::instr::I1Entry {};
} // namespace

HL_PRINCIPAL_CLASS("MRDEntry_i1", hl::plugin::Serves<hl::MRDEntryProtocol, MRDEntry_i1>)
