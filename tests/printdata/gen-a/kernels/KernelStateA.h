// A generation-A colour halftone working state filled by hand, for the kernel tests and
// benchmarks: a line width, the error buffer and ink buffers laid out as the set-up lays them
// out, a 64 x 64 mask holding spread values below 4080, dot-size tables whose three thresholds
// are 16 x the level (4080 at 255), the mode-0 error-diffusion thresholds, a 64-point LUT whose
// plane j holds 4 x the grid index of axis j mod 3, the set-up's vertical borders and the
// generator at its seed. band() stores a band as the band entry does and runs a module.
#pragma once

#include "gen-a/kernels/BandServices.h"
#include "gen-a/kernels/ColorHtState.h"
#include "gen-a/kernels/ColorKernelsA.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace hl::genA::test {

// The mode-0 adapted thresholds: the piecewise-linear interpolation of the mode's table, both
// ends times 4, rounded.
inline void Mode0Thresholds(int32_t* out) {
    static constexpr int32_t kLv[] = {0,  1,  3,   6,   12,  13,  24,  35,  52,
                                      53, 102, 125, 144, 160, 170, 190, 210, 255};
    static constexpr int32_t kTh[] = {89,  89,  148, 170, 254, 170, 238, 260, 260,
                                      280, 330, 390, 410, 460, 510, 560, 550, 642};
    int32_t k = 0;
    for (int32_t j = 0; j < 256; ++j) {
        while (kLv[k + 1] < j) {
            ++k;
        }
        const double t = kLv[k + 1] == kLv[k] ? 0.0 : double(j - kLv[k]) / (kLv[k + 1] - kLv[k]);
        out[j] = int32_t(4.0 * (kTh[k] + t * (kTh[k + 1] - kTh[k])) + 0.5);
    }
}

struct KernelStateA {
    int32_t width;
    int32_t inks;
    std::unique_ptr<COLOR_HT_STRUCT_tag> st{new COLOR_HT_STRUCT_tag()};
    std::vector<int32_t> err;
    std::vector<uint32_t> ink;
    std::vector<int16_t> mask;
    std::vector<uint32_t> lut;
    std::vector<uint8_t> in[2];
    std::vector<uint8_t> sel[2];
    std::vector<uint8_t> out[2];
    const uint8_t* lines[4] = {};
    uint8_t* outs[2] = {};

    // `inks` planes, `bits` per dot, `input_type` (10 ink-direct, 0 RGB).
    KernelStateA(int32_t w, int32_t ink_count, int32_t bits, int32_t input_type = 10)
        : width(w), inks(ink_count) {
        COLOR_HT_STRUCT_tag& s = *st;
        s.ink_num = inks;
        s.output_bit_per_color = bits;
        s.input_type = input_type;
        s.h_size_max = w;
        s.ht_type = 1;
        s.dot_mode = D_MODE1x1;
        s.h_conversion = 0;
        const int32_t stride = ((w + 2 * COLOR_ED_SIDE_MARGIN) & ~3) + 4;
        err.assign(size_t(stride) * ED_COL_N, 0);
        s.err_base = err.data();
        s.err_size = uint32_t(err.size() * 4);
        for (int32_t p = 0; p < kPlanes; ++p) {
            s.err_row_a[p] = err.data() + size_t(2 * p) * stride + COLOR_ED_SIDE_MARGIN;
            s.err_row_b[p] = err.data() + size_t(2 * p + 1) * stride + COLOR_ED_SIDE_MARGIN;
        }
        const int32_t u = w / 32 + 1, v = w / 2 + 1;
        ink.assign(size_t(u) + size_t(kPlanes) * v, 0);
        s.edge_flags = ink.data();
        for (int32_t p = 0; p < kPlanes; ++p) {
            s.ink_line[p] = ink.data() + u + size_t(p) * v;
        }
        // Interleaved row pairs of spread values 0..4079, then the two wrap cells.
        mask.assign(64 * 64 + 2, 0);
        for (int32_t i = 0; i < 64 * 64; ++i) {
            mask[size_t(i)] = int16_t((uint32_t(i) * 2654435761u >> 20) % 4080);
        }
        mask[64 * 64] = mask[0];
        mask[64 * 64 + 1] = mask[1];
        s.dither_mask = mask.data();
        s.dither_prop.width = s.dither_prop.height = 64;
        for (int32_t p = 0; p < kPlanes; ++p) {
            s.dither_prop.offset[p] = {7 * p, 5 * p};
        }
        tables([](int32_t v) { return SMB_STRUCT_tag{16 * v, 16 * v, 16 * v}; });
        Mode0Thresholds(s.ed_thresh);
        for (int32_t i = 0; i < 256; ++i) {
            s.level_to_grid[i] = i * 63 * 256 / 255;
        }
        const int32_t words = pointWords();
        lut.assign(size_t(64 * 64 * 64) * words, 0);
        for (int32_t r = 0; r < 64; ++r) {
            for (int32_t g = 0; g < 64; ++g) {
                for (int32_t b = 0; b < 64; ++b) {
                    const int32_t axis[3] = {4 * r, 4 * g, 4 * b};
                    uint32_t* pt = lut.data() + size_t((r << 12) + (g << 6) + b) * words;
                    setPoint(pt, [&](int32_t j) { return axis[j % 3]; });
                }
            }
        }
        s.lut_3d[0] = s.lut_3d[1] = lut.data();
        for (int32_t k = 0; k < 6; ++k) {
            s.v_border.blend[k] = s.v_border.zone[k] = k < 3 ? 0 : V_SIZE_MAX;
        }
        pd::init_mps_rand(&s.rand);
        s.prev_line_y = -4;
        // Planes 0, 4, 5, 6 diffuse, the others dither (ten inks, sub-type 0).
        static constexpr int32_t kAlgo[kPlanes] = {0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
        std::memcpy(s.algo, kAlgo, sizeof kAlgo);
        const size_t bpp = input_type == 10 ? 10 : input_type == 0 ? 3 : 8;
        for (int32_t l = 0; l < 2; ++l) {
            in[l].assign(size_t(w) * bpp + 64, 0);
            sel[l].assign(size_t(w) + 64, 85);
            out[l].assign(planeBytes() * kPlanes + 16, 0);
        }
    }

    // Words of a packed LUT point (a plane count without a module takes the ten-ink layout).
    int32_t pointWords() const { return inks == 8 ? 2 : inks == 4 || inks == 1 ? 1 : 3; }

    size_t planeBytes() const { return size_t(width) * output_bits() / 8 + 8; }
    int32_t output_bits() const { return st->output_bit_per_color; }

    // Plane j's byte of a packed point (the plane byte map of the LUT layout).
    template <class F>
    void setPoint(uint32_t* pt, F level) const {
        auto put = [&](int32_t word, int32_t shift, int32_t j) {
            pt[word] |= uint32_t(level(j) & 0xFF) << shift;
        };
        if (inks == 4 || inks == 1) {
            for (int32_t j = 0; j < 4; ++j) {
                put(0, 24 - 8 * j, j);
            }
            return;
        }
        static constexpr int32_t kWord[10] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2};
        static constexpr int32_t kShift[10] = {24, 8, 24, 16, 16, 0, 8, 0, 24, 8};
        for (int32_t j = 0; j < (pointWords() == 2 ? 8 : 10); ++j) {
            put(kWord[j], kShift[j], j);
        }
    }

    // Tables 0 and 1 of every slot from f(level).
    template <class F>
    void tables(F f) {
        for (auto& slot : st->smb) {
            for (int32_t t = 0; t < 2; ++t) {
                for (int32_t v = 0; v < 256; ++v) {
                    slot[t][v] = f(v);
                }
            }
        }
    }

    // Ink-direct input: every pixel of both lines gets byte k = level(k), `bpp` bytes a pixel
    // (0: those of the state's input type, never more than its lines hold).
    template <class F>
    void inkInput(F level, int32_t bpp = 0) {
        if (bpp == 0) {
            bpp = st->input_type == 10 ? 10 : ink_direct_bytes(st->input_type);
        }
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t x = 0; x < width; ++x) {
                for (int32_t k = 0; k < bpp; ++k) {
                    in[l][size_t(x) * bpp + size_t(k)] = uint8_t(level(k));
                }
            }
        }
    }

    // One band of the module for this state: line y, run [x, x + n), first bit `start_bit`.
    int32_t band(int32_t y, int32_t x, int32_t n, int32_t start_bit = 0, int32_t in_lines = 2) {
        COLOR_HT_STRUCT_tag& s = *st;
        const size_t bpp = s.input_type == 10 ? 10 : s.input_type == 0 ? 3 : 8;
        lines[0] = in[0].data() + size_t(x) * bpp;
        lines[1] = in[1].data() + size_t(x) * bpp;
        lines[2] = sel[0].data() + x;
        lines[3] = sel[1].data() + x;
        outs[0] = out[0].data();
        outs[1] = out[1].data();
        s.in_lines = lines;
        s.out_lines = outs;
        s.out_bytes = uint32_t(planeBytes());
        s.start_bit = start_bit;
        s.run_pixels = uint32_t(n);
        s.run_x = uint32_t(x);
        s.in_line_num = in_lines;
        s.prev_line_y = s.line_y;
        s.line_y = y;
        std::memset(s.smb_cell, 0, sizeof s.smb_cell);
        return run_color_kernel(&s);
    }

    // Pixel x of plane p on output line l (its dot code).
    uint32_t dot(int32_t l, int32_t p, int32_t x) const {
        const int32_t bits = output_bits();
        const uint8_t byte = out[l][planeBytes() * size_t(p) + size_t(x * bits / 8)];
        const int32_t shift = 8 - bits - (x % (8 / bits)) * bits;
        return (byte >> shift) & ((1u << bits) - 1);
    }
};

} // namespace hl::genA::test
