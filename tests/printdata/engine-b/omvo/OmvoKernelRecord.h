// A hand-built monochrome-photo halftone record for the kernel tests and benchmarks: a 16 x 16
// dither matrix holding 256 values spread over 0 to 4079 (every level of 4080 lies above all),
// thresholds of half a dot, dot-size tables the caller fills, the engine's error-row and ink-row
// layout for the line width, the set-up's vertical bounds and the generator seeded as at page
// set-up. band() runs the band call of the engine on RGB rows.
#pragma once

#include "engine-b/omvo/OmvoEngine.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace hl::genB::omvotest {

struct OmvoKernelRecord {
    static constexpr int32_t kMatrix = 16;
    int32_t width;
    std::unique_ptr<OMVO_HT_STRUCT_tag> ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    std::vector<int16_t> matrix;
    std::vector<int32_t> ebuf;
    std::vector<uint32_t> ink;
    std::vector<uint8_t> flags;
    std::vector<uint8_t> in[2];
    std::vector<uint8_t> out[2];
    uint32_t stride;

    OmvoKernelRecord(int32_t w, int32_t bits, OMVO_MODE_ENUM_tag mode) : width(w) {
        OMVO_HT_STRUCT_tag& h = *ht;
        h.dot_mode = mode;
        h.bit_per_dot = bits;
        h.ink_num = 8;
        h.ht_type = 1;
        h.input_kind = 0;
        h.max_width = w;
        h.dm.width = h.dm.height = kMatrix;
        for (int32_t p = 0; p < 8; ++p) {
            h.dm.shift[p] = {3 * p, 5 * p};
        }
        // A scrambled ramp (odd multiplier: a permutation of 0..255) spread over 0..4079.
        matrix.resize(kMatrix * kMatrix + 2);
        for (int32_t i = 0; i < kMatrix * kMatrix; ++i) {
            matrix[size_t(i)] = static_cast<int16_t>(((i * 167 + 13) & 255) * 4079 / 255);
        }
        matrix[kMatrix * kMatrix] = matrix[0];
        matrix[kMatrix * kMatrix + 1] = matrix[1];
        h.dither_mask = matrix.data();
        for (int32_t& t : h.thresh) {
            t = 2040;
        }
        // The engine's layout: sixteen error rows of s entries from entry 30.
        const uint32_t s = ((uint32_t(w) + 60u) & ~3u) + 4u;
        ebuf.assign(16u * s + 30u, 0);
        h.ebuf = ebuf.data();
        h.ebuf_size = static_cast<int32_t>(ebuf.size() * sizeof(int32_t));
        for (int32_t p = 0; p < 8; ++p) {
            h.ebuf_row0[p] = ebuf.data() + 30 + size_t(2 * p) * s;
            h.ebuf_row1[p] = h.ebuf_row0[p] + s;
        }
        ink.assign(8u * (uint32_t(w) + 1u), 0);
        flags.assign(uint32_t(w) / 8 + 8, 0);
        h.ink_buf.flags = flags.data();
        for (int32_t p = 0; p < 8; ++p) {
            h.ink_buf.plane[p] = ink.data() + size_t(p) * (uint32_t(w) + 1u);
        }
        omvo_init_border_info_struct(&h);
        omvo_seed(&h.mt);
        in[0].assign(3u * uint32_t(w), 255);
        in[1].assign(3u * uint32_t(w), 255);
        stride = (uint32_t(w) * uint32_t(bits) + 7) / 8 + 4;
        out[0].assign(8u * stride, 0);
        out[1].assign(8u * stride, 0);
    }

    // Every RGB pixel of both input lines to gray level `g`.
    void fill(uint8_t g) {
        for (auto& row : in) {
            std::fill(row.begin(), row.end(), g);
        }
    }
    // Table set `set` of every colour from level -> {s, m, b} (two bits) or level -> b (one).
    template <typename F>
    void tables(int32_t set, F f) {
        for (int32_t c = 0; c < 9; ++c) {
            for (int32_t i = 0; i < 256; ++i) {
                ht->smb256[c][set][i] = f(i);
                ht->smb1bit[c][set][i] = f(i).b;
            }
        }
    }
    // The frozen-dot tests' tables: set 0 {16 i, 10 i, 3 i}, set 1 {16 i, 12 i, 6 i}, and the
    // method `ht_type`.
    void frozenSetUp(int32_t ht_type) {
        tables(0, [](int32_t i) { return OMVO_SMB_STRUCT_tag{i * 16, i * 10, i * 3}; });
        tables(1, [](int32_t i) { return OMVO_SMB_STRUCT_tag{i * 16, i * 12, i * 6}; });
        ht->ht_type = ht_type;
    }
    int32_t band(uint32_t line, int32_t shift = 0, uint32_t px = 0, uint32_t x0 = 0,
                 uint32_t lines = 2) {
        const uint8_t* src[4] = {in[0].data() + 3u * x0, in[1].data() + 3u * x0, nullptr, nullptr};
        uint8_t* dst[2] = {out[0].data(), out[1].data()};
        return OmvoHalftone(ht.get(), src, dst, stride, shift, px == 0 ? uint32_t(width) : px, x0,
                            lines, line, 0, nullptr);
    }
    // 2-bit code (or 1-bit dot) of pixel x of plane p, output row r.
    int32_t code(int32_t p, int32_t r, int32_t x) const {
        const uint8_t* row = out[r].data() + size_t(p) * stride;
        const int32_t bits = ht->bit_per_dot;
        const int32_t per = 8 / bits;
        return (row[x / per] >> ((per - 1 - x % per) * bits)) & ((1 << bits) - 1);
    }

    static uint64_t fnv(uint64_t h, const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) {
            h = (h ^ p[i]) * 0x100000001B3ull;
        }
        return h;
    }
    // Six bands (lines 0 to 10) of a gray ramp with noise through `band(line)`: the hash of both
    // output rows after each band and of the error rows after the last; 0 when a band fails.
    template <typename Band>
    uint64_t noisyRampHash(Band band) {
        uint64_t h = 0xCBF29CE484222325ull;
        uint32_t seed = 1;
        for (uint32_t line = 0; line < 12; line += 2) {
            for (auto& row : in) {
                for (size_t x = 0; x < row.size(); ++x) {
                    seed = seed * 1103515245u + 12345u;
                    row[x] = static_cast<uint8_t>(x / 4 + (seed >> 28));
                }
            }
            if (band(line) != 0) {
                return 0;
            }
            for (const auto& o : out) {
                h = fnv(h, o.data(), o.size());
            }
        }
        return fnv(h, ebuf.data(), ebuf.size() * sizeof(int32_t));
    }
};

} // namespace hl::genB::omvotest
