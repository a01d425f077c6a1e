// A generation-A monochrome-photo halftone object filled by hand for the kernel tests: a 16 x 16
// dither mask of scattered multiples of 16 (with its two guard cells), dot-size tables that
// differ by slot and row, ink buffers for the page width, the vertical bounds of the page set-up
// and every plane dithered. band() stores a band into the object as the band entry does and
// runs a module on it.
#pragma once

#include "gen-a/omvo/OmvoKernelsA.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hl::genA::omvotest {

struct OmvoKernelRecordA {
    static constexpr int32_t kMask = 16;
    int32_t width;
    std::unique_ptr<OMVO_HT_STRUCT_tag> ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    std::vector<int16_t> mask;
    std::vector<uint32_t> ink;
    std::vector<uint8_t> flags;
    std::vector<int32_t> err;
    // Input lines: RGB (3 bytes a pixel) or ink-direct (2 bytes an ink); the output buffers
    // hold ten planes of `stride` bytes.
    std::vector<uint8_t> in[2];
    std::vector<uint8_t> out[2];
    uint32_t stride;
    const uint8_t* rows[4] = {};
    uint8_t* dst[2] = {};

    // The dot-size entry of slot s, row r at level l (256-level tables); direct tables use
    // the level / 256 entry with the low byte added to each field.
    static OMVO_SMB_STRUCT_tag entry(int32_t s, int32_t r, int32_t l) {
        const int32_t base = 16 * l + 16 * (7 * s - 11 * r);
        return {base, base - 1024, base - 2048};
    }

    explicit OmvoKernelRecordA(int32_t w) : width(w) {
        OMVO_HT_STRUCT_tag& h = *ht;
        h.plane_num = 10;
        h.bit_per_dot = 2;
        h.ht_type = 3;
        h.max_width = w;
        h.dm.width = h.dm.height = kMask;
        for (int32_t p = 0; p < kOmvoMaxPlanes; ++p) {
            // Odd column shifts put some planes' cells at offsets 2 modulo 4.
            h.dm.shift[p] = {3 * p + 1, 5 * p};
            h.algo[p] = OMVO_HT_ALGO_DITHER;
        }
        mask.resize(kMask * kMask + 2);
        for (int32_t i = 0; i < kMask * kMask; ++i) {
            mask[size_t(i)] = static_cast<int16_t>(((i * 167 + 13) & 255) * 16);
        }
        mask[kMask * kMask] = mask[0];
        mask[kMask * kMask + 1] = mask[1];
        h.dither_mask = mask.data();
        for (int32_t s = 0; s < kOmvoMaxPlanes; ++s) {
            for (int32_t r = 0; r < 3; ++r) {
                for (int32_t l = 0; l < 256; ++l) {
                    h.smb256[s][r][l] = entry(s, r, l);
                }
                for (int32_t l = 0; l < kOmvoDirectLevels; ++l) {
                    const OMVO_SMB_STRUCT_tag e = entry(s, r, l >> 8);
                    const int32_t low = l & 0xFF;
                    h.smb65535[s][r][l] = {e.s + low, e.m + low, e.b + low};
                }
            }
        }
        ink.assign(size_t(kOmvoMaxPlanes) * (size_t(w) + 1), 0);
        flags.assign(4 * (size_t(w) / 32 + 1), 0);
        h.ink_buf.flags = flags.data();
        err.assign(size_t(2 * kOmvoMaxPlanes) * (size_t(w) + 60), 0);
        for (int32_t p = 0; p < kOmvoMaxPlanes; ++p) {
            h.ink_buf.plane[p] = ink.data() + size_t(p) * (size_t(w) + 1);
            h.ebuf_row0[p] = err.data() + size_t(2 * p) * (size_t(w) + 60) + 30;
            h.ebuf_row1[p] = h.ebuf_row0[p] + (w + 60);
        }
        const int32_t bounds[6] = {
            0, 0, 0, genB::OMVO_V_SIZE_MAX, genB::OMVO_V_SIZE_MAX, genB::OMVO_V_SIZE_MAX};
        for (int32_t k = 0; k < 6; ++k) {
            h.v_border.v[k] = h.v_border.c[k] = bounds[k];
        }
        pd::init_mps_rand(&h.rand);
        stride = uint32_t(w) / 4 + 8;
        for (auto& o : out) {
            o.resize(size_t(kOmvoMaxPlanes) * stride);
        }
        scribble();
    }

    // Output bytes that no band wrote: a pattern that differs by plane, line and byte.
    void scribble() {
        for (size_t l = 0; l < 2; ++l) {
            for (size_t i = 0; i < out[l].size(); ++i) {
                out[l][i] = static_cast<uint8_t>(i * 37 + l * 101 + 0x5A);
            }
        }
    }
    // RGB input: pixel x of line l from a mix that spreads every gray level.
    void rgbInput(int32_t pixels) {
        for (int32_t l = 0; l < 2; ++l) {
            in[l].resize(3 * size_t(pixels));
            for (int32_t x = 0; x < pixels; ++x) {
                for (int32_t c = 0; c < 3; ++c) {
                    in[l][3 * size_t(x) + size_t(c)] =
                        static_cast<uint8_t>((x * (31 + 10 * c) + l * 77 + c * 50) & 255);
                }
            }
        }
        ht->input_kind = 0;
    }
    // Ink-direct input of `inks` values a pixel (9 for eight, 10 for ten), level 65,535 among them.
    void directInput(int32_t pixels, int32_t inks) {
        for (int32_t l = 0; l < 2; ++l) {
            in[l].resize(2 * size_t(inks) * size_t(pixels));
            for (int32_t x = 0; x < pixels; ++x) {
                for (int32_t v = 0; v < inks; ++v) {
                    const uint32_t level = (x + v + l) % 9 == 0
                                               ? 65535u
                                               : uint32_t(x * 2749 + v * 7919 + l * 1237) & 0xFFFF;
                    const size_t at = 2 * (size_t(inks) * size_t(x) + size_t(v));
                    in[l][at] = static_cast<uint8_t>(level);
                    in[l][at + 1] = static_cast<uint8_t>(level >> 8);
                }
            }
        }
        ht->input_kind = inks == 8 ? genB::OMVO_INPUT_DIRECT : genB::OMVO_INPUT_DIRECT + 1;
    }
    // The band fields as the band entry stores them, then the module.
    int32_t band(OmvoKernelA module, int32_t first_dot, uint32_t dots, uint32_t x, uint32_t lines,
                 uint32_t line_y = 0) {
        OMVO_HT_STRUCT_tag& h = *ht;
        const size_t px = h.input_kind == 0 ? 3 : 2 * size_t(h.input_kind == 9 ? 8 : 10);
        const size_t at = px * (h.expand_mask == 0 ? x : 0);
        const uint8_t* l0 = in[0].empty() ? nullptr : in[0].data() + at;
        const uint8_t* l1 = lines == 2 && !in[1].empty() ? in[1].data() + at : l0;
        rows[0] = l0;
        rows[1] = l1;
        rows[2] = l0;
        rows[3] = l1;
        dst[0] = out[0].data();
        dst[1] = out[1].data();
        h.in_rows = rows;
        h.out_rows = dst;
        h.out_stride = stride;
        h.out_shift = first_dot;
        h.px_count = dots;
        h.px_offset = x;
        h.in_lines = lines;
        h.prev_line_no = h.line_no;
        h.line_no = line_y;
        h.px_end = int32_t(x + dots);
        return module(ht.get());
    }
    // Two-bit code of position q (from the band's first output byte) of plane p, line l.
    int32_t code(int32_t p, int32_t l, int32_t q) const {
        const uint8_t b = out[size_t(l)][size_t(p) * stride + size_t(q / 4)];
        return (b >> (6 - 2 * (q % 4))) & 3;
    }
};

} // namespace hl::genA::omvotest
