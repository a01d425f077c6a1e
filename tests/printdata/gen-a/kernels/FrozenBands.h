// Frozen outputs of the colour kernel modules: 24 lines of a chart-like image through a module,
// with border and transition areas on both sides, a vertical transition and every plane
// algorithm, by RGB input in both conversion forms (a run starting on an odd pixel, so with a
// start cell) and by ink-direct input; the one-plane modules also by gray input. The digest is
// FNV-1a over both output lines of every band.
#pragma once

#include "KernelStateA.h"

#include <cstdint>
#include <cstring>

namespace hl::genA::test {

struct Frozen {
    int32_t bits, inks, input_type, inline_convert, run_x, start_bit;
    uint32_t digest;
};

// The digest of case `f` through the module of `dot_mode`; 0 when a band is refused.
inline uint32_t FrozenDigest(const Frozen& f, int32_t dot_mode = D_MODE1x1) {
    constexpr int32_t kW = 200;
    KernelStateA k(kW, f.inks, f.bits, f.input_type);
    COLOR_HT_STRUCT_tag& st = *k.st;
    st.dot_mode = dot_mode;
    st.inline_convert = f.inline_convert;
    st.h_border[BORDER_AREA][3] = 6;
    st.h_border[BORDER_AREA][2] = 8;
    st.h_border[TRANSITION_AREA][3] = 16;
    st.h_border[TRANSITION_AREA][2] = 20;
    const int32_t blend[6] = {0, 4, 12, 100, 120, 0};
    const int32_t zone[6] = {0, 4, 12, 100, 120, V_SIZE_MAX};
    std::memcpy(st.v_border.blend, blend, sizeof blend);
    std::memcpy(st.v_border.zone, zone, sizeof zone);
    for (auto& slot : st.smb) {
        for (int32_t v = 0; v < 256; ++v) {
            slot[0][v] = {12 * v, 9 * v, 4 * v};
            slot[1][v] = {16 * v, 11 * v, 6 * v};
        }
    }
    for (int32_t p = 0; p < kPlanes; ++p) {
        st.algo[p] = f.bits == 1 ? p % 3 : p % 2;
    }
    uint32_t h = 2166136261u;
    for (int32_t y = 0; y < 24; y += 2) {
        for (int32_t l = 0; l < 2; ++l) {
            for (size_t i = 0; i < k.in[l].size(); ++i) {
                const uint32_t x = uint32_t(i) / 3, row = uint32_t(y + l);
                const bool white = (x / 13 + row / 5) % 3 == 0;
                k.in[l][i] = uint8_t(white ? 255 : (x * 7 + row * 29 + i) % 256);
            }
        }
        if (k.band(y, f.run_x, kW - f.run_x, f.start_bit) != 0) {
            return 0;
        }
        for (const auto& line : k.out) {
            for (uint8_t b : line) {
                h = (h ^ b) * 16777619u;
            }
        }
    }
    return h;
}

} // namespace hl::genA::test
