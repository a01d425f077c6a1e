#include "mwgen/QM17Weaves.h"

#include <array>

namespace hl::res {

namespace {

constexpr std::array<QM17WeaveMode, 4> kModes = {{
    {kQM17Weave720, RcgWeaveE::SingleRow, 720, 720, 0x310},
    {kQM17Weave1440, RcgWeaveE::PolInterleave, 1440, 720, 0x311},
    {kQM17Weave2880, RcgWeaveE::SingleRow, 2880, 1440, 0x312},
    {kQM17WeaveSuper, RcgWeaveE::PolInterleave, 1440, 720, 0x313},
}};

} // namespace

std::span<const QM17WeaveMode> QM17WeaveModes() { return kModes; }

RcgDirectory QM17WeaveDirectory() {
    RcgDirectory d = RcgWeaveDirectoryE();
    d.modes.clear();
    for (const QM17WeaveMode& m : kModes) {
        d.modes.emplace_back(m.key, m.number);
    }
    return d;
}

RcgUnitE QM17WeaveUnit(const QM17WeaveMode& mode) {
    RcgUnitE u = RcgWeaveUnitE(mode.weave);
    // The mode's own resolutions, masks and commands alike (one output column per input pixel).
    u.input_resolution = mode.hRes;
    u.output_divisor = mode.hRes;
    u.vertical_resolution = mode.vRes;
    u.esc_h_resolution = mode.hRes;
    u.esc_v_resolution = mode.vRes;
    if (mode.hRes == 2880) {
        // The writer's page unit across is 1/5760 inch at 2880 dpi: every pass's horizontal
        // position is shifted into that unit, with no offset.
        u.shift_table = 1;
        u.shift_resolution = 5760;
        u.shift_cycle_lengths = {1};
        u.shift_values = {0};
    }
    return u;
}

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> QM17WeaveResources() {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> set;
    set.emplace_back(256, WriteRcgDirectory(QM17WeaveDirectory()));
    set.emplace_back(kRcgColourMap, WriteRcgColourMap(RcgWeaveColourMapE()));
    for (const QM17WeaveMode& m : kModes) {
        set.emplace_back(m.number, WriteRcgUnitE(QM17WeaveUnit(m)));
    }
    return set;
}

} // namespace hl::res
