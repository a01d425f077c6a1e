#include "mwgen/RufWeaves.h"

#include <array>

namespace hl::res {

namespace {

constexpr std::array<RufWeaveMode, 4> kModes = {{
    {118, RcgWeave::Interleave2, 1440, 720, 0x300},
    {115, RcgWeave::Interleave2, 1440, 720, 0x301},
    {128, RcgWeave::SingleRow, 1440, 1440, 0x302},
    {160, RcgWeave::SingleRow, 2880, 1440, 0x303},
}};

} // namespace

std::span<const RufWeaveMode> RufWeaveModes() { return kModes; }

RcgDirectory RufWeaveDirectory() {
    RcgDirectory d = RcgWeaveDirectory();
    d.modes.clear();
    for (const RufWeaveMode& m : kModes) {
        d.modes.emplace_back(m.id, m.number);
    }
    return d;
}

RcgPrintMode RufWeavePrintMode(const RufWeaveMode& mode) {
    RcgPrintMode p = RcgWeavePrintMode(mode.weave);
    if (mode.weave == RcgWeave::SingleRow) {
        // One pass a line at the mode's own resolutions, masks and commands alike.
        p.h_resolution = mode.hRes;
        p.v_resolution = mode.vRes;
        p.jt_mask_resolution = mode.hRes;
        p.esc_h_resolution = mode.hRes;
        p.esc_v_resolution = mode.vRes;
    }
    if (mode.hRes == 2880) {
        // The writer's page unit across is 1/5760 inch at 2880 dpi: the passes' horizontal
        // positions are shifted into that unit (every pass alike, no offset).
        p.hshift = 1;
        p.hshift_resolution = 5760;
        p.hshift_passes = {1};
        p.hshift_offsets = {0};
    }
    return p;
}

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RufWeaveResources() {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> set;
    set.emplace_back(256, WriteRcgDirectory(RufWeaveDirectory()));
    set.emplace_back(kRcgColourMap, WriteRcgColourMap(RcgWeaveColourMap()));
    for (const RufWeaveMode& m : kModes) {
        set.emplace_back(m.number, WriteRcgPrintMode(RufWeavePrintMode(m)));
    }
    return set;
}

} // namespace hl::res
