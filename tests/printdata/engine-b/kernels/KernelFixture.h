// A hand-built colour halftone engine for the kernel tests and benchmarks: a 64-point grey LUT
// (every plane = 255 - the level of one axis), dot-size rates that grow with the level (all
// three 4080 at level 255), a 64 x 64 mask holding every value below 4080 once or twice, the
// engine's error rows and cell buffers for the line width, and the generator seeded with the
// engine's key. run() stores a band as the engine's band entry does and calls a top through it.
#pragma once

#include "engine-b/EngineHandles.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/BandPlanes.h"
#include "engine-b/kernels/ColorKernels.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace hl::genB::test {

// The twelve colour tops by name, bits per dot, ink count and dot mode.
struct Top {
    const char* name;
    int32_t bits, inks, mode;
};
inline constexpr Top kTops[] = {
    {"ked2i6d_D_MODE1x1_COLOR_4", 1, 4, D_MODE1x1}, {"ked2i6d_D_MODE1x1_COLOR_8", 1, 8, D_MODE1x1},
    {"ked2i6d_D_MODE2x1_COLOR_4", 1, 4, D_MODE2x1}, {"ked2i6d_D_MODE2x1_COLOR_8", 1, 8, D_MODE2x1},
    {"ked4i6d_D_MODE1x1_COLOR_4", 2, 4, D_MODE1x1}, {"ked4i6d_D_MODE1x1_COLOR_8", 2, 8, D_MODE1x1},
    {"ked4i6d_D_MODE1x2_COLOR_4", 2, 4, D_MODE1x2}, {"ked4i6d_D_MODE1x2_COLOR_8", 2, 8, D_MODE1x2},
    {"ked4i6d_D_MODE2x1_COLOR_4", 2, 4, D_MODE2x1}, {"ked4i6d_D_MODE2x1_COLOR_8", 2, 8, D_MODE2x1},
    {"ked4i6d_D_MODE4x1_COLOR_4", 2, 4, D_MODE4x1}, {"ked4i6d_D_MODE4x1_COLOR_8", 2, 8, D_MODE4x1},
};

// Row y of a test image `width` pixels wide (RGB, 3 bytes a pixel): white runs (cells of level
// 0, which draw no random word), flat patches, hard edges and noise, different on every row.
inline std::vector<uint8_t> TestImageRow(int32_t width, int32_t y) {
    std::vector<uint8_t> rgb(size_t(width) * 3 + 12, 255);
    uint32_t seed = 2166136261u ^ uint32_t(y) * 16777619u;
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = &rgb[size_t(x) * 3];
        const int32_t zone = (x / 24 + y / 6) % 4;
        seed = seed * 1664525u + 1013904223u;
        switch (zone) {
        case 0: // white
            break;
        case 1: // flat
            p[0] = 200;
            p[1] = 120;
            p[2] = 60;
            break;
        case 2: // noise
            p[0] = uint8_t(seed >> 24);
            p[1] = uint8_t(seed >> 16);
            p[2] = uint8_t(seed >> 8);
            break;
        default: // a ramp
            p[0] = p[1] = p[2] = uint8_t(x * 255 / width);
            break;
        }
    }
    return rgb;
}

// Row y of the test image as direct ink input: eight ink bytes per pixel from the RGB row's.
inline std::vector<uint8_t> TestInkRow(int32_t width, int32_t y) {
    const std::vector<uint8_t> rgb = TestImageRow(width, y);
    std::vector<uint8_t> ink(size_t(width) * 8 + 16, 0);
    for (size_t x = 0; x < size_t(width); ++x) {
        for (size_t i = 0; i < 8; ++i) {
            ink[x * 8 + i] = uint8_t(255 - rgb[x * 3 + i % 3]);
        }
    }
    return ink;
}

struct KernelEngine {
    int32_t width;
    int32_t inks;
    int32_t bits;
    std::unique_ptr<COLOR_HT_STRUCT_tag> state = std::make_unique<COLOR_HT_STRUCT_tag>();
    std::unique_ptr<HT_STRUCT_tag> ht = std::make_unique<HT_STRUCT_tag>();
    std::vector<uint32_t> lut;
    std::vector<int16_t> mask;
    std::vector<int32_t> errors;
    std::vector<uint32_t> cells;

    // Plane byte of grid node (r, g, b): 255 - the level of axis j % 3.
    static uint32_t planeLevel(int32_t j, const int32_t node[3]) {
        return 255u - COLOR_GRID_64[node[j % 3]];
    }

    KernelEngine(int32_t w, int32_t ink_count, int32_t bits_per_dot, int32_t dot_mode,
                 int32_t method)
        : width(w), inks(ink_count), bits(bits_per_dot) {
        COLOR_HT_STRUCT_tag* s = state.get();
        std::memset(s, 0, sizeof(*s));
        std::memset(static_cast<void*>(ht.get()), 0, sizeof(HT_STRUCT_tag));
        // Packed entries: 4 inks one word (planes 0..3 at bits 24, 16, 8, 0); 8 inks two words
        // (planes 0, 4, 1, 5 in the first word, 3, 2, 6, 7 in the second).
        lut.assign(size_t(1) << 19, 0);
        for (int32_t i = 0; i < 64 * 64 * 64; ++i) {
            const int32_t node[3] = {i >> 12, (i >> 6) & 63, i & 63};
            uint32_t p[8];
            for (int32_t j = 0; j < 8; ++j) {
                p[j] = planeLevel(j, node);
            }
            if (inks == 4) {
                lut[i] = p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
            } else {
                lut[2 * i] = p[0] << 24 | p[4] << 16 | p[1] << 8 | p[5];
                lut[2 * i + 1] = p[3] << 24 | p[2] << 16 | p[6] << 8 | p[7];
            }
        }
        s->lut[0] = s->lut[1] = lut.data();
        s->ink_num = inks;
        set_color_pre_tbl_thresh(s->pre_tbl_thresh, COLOR_GRID_64);
        s->dot_mode = dot_mode;
        s->out_bits = bits;
        set_color_adapted_thresh(dot_mode, bits, s->adapted_thresh);
        for (auto& slot : s->smb) {
            for (auto& table : slot) {
                for (int32_t e = 0; e < 512; ++e) {
                    const int32_t l = e / 2;
                    SMB_STRUCT_tag& r = table[e];
                    r.s = 16 * l;
                    r.m = bits == 1 ? r.s : 16 * l * l / 255;
                    r.b = bits == 1 ? r.s : 16 * l * l / 255 * l / 255;
                }
            }
        }
        mask.assign(64 * 64 + 2, 0);
        for (int32_t i = 0; i < 64 * 64; ++i) {
            mask[i] = static_cast<int16_t>((uint32_t(i) * 2654435761u >> 20) % 4080);
        }
        mask[4096] = mask[0];
        mask[4097] = mask[1];
        s->dither_prop.mask_w = 64;
        s->dither_prop.mask_h = 64;
        for (int32_t k = 0; k < 8; ++k) {
            s->dither_prop.start[k] = HV_STRUCT_tag{8 * k, 4 * k};
        }
        s->dither_mask = mask.data();
        init_by_array(kDitherNoiseKey, 4, &s->mt);
        const int32_t stride = w + 64 - (w + 60) % 4;
        errors.assign(size_t(16) * stride, 0);
        s->ebuf = errors.data();
        s->ebuf_size = static_cast<uint32_t>(errors.size() * 4);
        for (int32_t k = 0; k < 8; ++k) {
            s->ebuf_even[k] = errors.data() + COLOR_ED_SIDE_MARGIN + 2 * k * stride;
            s->ebuf_odd[k] = errors.data() + COLOR_ED_SIDE_MARGIN + (2 * k + 1) * stride;
        }
        const int32_t per_plane = w / 2 + 1;
        cells.assign(size_t(per_plane) * 8 + w / 32 + 4, 0);
        s->edge_flags = cells.data();
        for (int32_t k = 0; k < 8; ++k) {
            s->ink_cells[k] = cells.data() + w / 32 + 4 + k * per_plane;
        }
        init_v_border_info_struct(&s->v_border);
        s->input_type = 1;
        s->width = w;
        s->h_conv_mode = 0;
        s->method = method;
        s->line_no = -4; // as after the engine's set-up
        ht->ht_type = bits == 1 ? kHtTypeOneBit : kHtTypeTwoBit;
        ht->lut_num = 1;
        ht->color_ht = s;
    }

    // Bytes of one output plane line.
    int32_t planeBytes() const { return (width * bits + 7) / 8 + 4; }

    // The kernel table the band entry picks from (null: the engine's own).
    ColorKernelSelector select = nullptr;

    // One band through the engine's band entry: `rgb` rows of 3 bytes per pixel from column x,
    // into `out` rows of all planes.
    int32_t run(const std::vector<const uint8_t*>& rgb, std::vector<std::vector<uint8_t>>& out,
                int32_t x, int32_t count, int32_t start_phase, int32_t line) {
        uint8_t* dst[2] = {out[0].data(), out.size() > 1 ? out[1].data() : nullptr};
        if (select != nullptr) {
            return Refine_HalftoneBand(select, ht.get(), rgb.data(), dst,
                                       static_cast<uint32_t>(planeBytes()), start_phase,
                                       static_cast<uint32_t>(count), static_cast<uint32_t>(x),
                                       static_cast<uint32_t>(rgb.size()),
                                       static_cast<uint32_t>(line));
        }
        return Refine_Halftone(ht.get(), rgb.data(), dst, static_cast<uint32_t>(planeBytes()),
                               start_phase, static_cast<uint32_t>(count), static_cast<uint32_t>(x),
                               static_cast<uint32_t>(rgb.size()), static_cast<uint32_t>(line), 0,
                               nullptr);
    }

    // A page of `lines` rows of a horizontal grey ramp (or a flat `level`), two rows per band
    // from line 0, each band's two output rows after the other; *rc the first band result that
    // is not 0 (0 when every band succeeded).
    std::vector<uint8_t> page(int32_t lines, int32_t level, int32_t* rc) {
        std::vector<uint8_t> rgb(size_t(width) * 3 + 12);
        for (int32_t x = 0; x < width; ++x) {
            const auto v =
                static_cast<uint8_t>(level >= 0 ? level : 255 - x * 255 / (width - 1));
            rgb[size_t(x) * 3] = rgb[size_t(x) * 3 + 1] = rgb[size_t(x) * 3 + 2] = v;
        }
        std::vector<uint8_t> all;
        *rc = 0;
        for (int32_t y = 0; y < lines; y += 2) {
            auto rows = outRows(2);
            const int32_t r = run({rgb.data(), rgb.data()}, rows, 0, width, 0, y);
            *rc = *rc != 0 ? *rc : r;
            all.insert(all.end(), rows[0].begin(), rows[0].end());
            all.insert(all.end(), rows[1].begin(), rows[1].end());
        }
        return all;
    }

    std::vector<std::vector<uint8_t>> outRows(int32_t rows) const {
        return std::vector<std::vector<uint8_t>>(
            rows, std::vector<uint8_t>(size_t(planeBytes()) * inks, 0));
    }
};

// How the planes of split bands (engine-b/halftone/BandPlanes.h) that carry error rows run: band
// after band, or (Wave) every band at once on a thread of its own behind the band above, each
// walk calling `pace` at every publication of its progress (at every cell), so that the band
// below comes up against it.
// (WaveBehindSlow: only every other band's walk is paced, so that the band below each one keeps
// coming up against it.)
enum class Chained { InOrder, Wave, WaveBehindSlow };

// The conversions and planes of split bands whose ordered steps have all run, in an order the
// whole band call never takes: the conversions last band first, then the planes that carry no
// error rows from the last band to the first, then the others as `chained` says (band after band
// with their planes in reverse order).
inline void RunSplitBands(const std::vector<std::unique_ptr<HtBandPlanes>>& planes,
                          Chained chained, void (*pace)(int32_t column)) {
    for (size_t b = planes.size(); b-- > 0;) {
        planes[b]->Convert();
    }
    for (size_t b = planes.size(); b-- > 0;) {
        for (int32_t i = 0; i < planes[b]->Count(); ++i) {
            if (!planes[b]->CarriesError(i)) {
                planes[b]->Run(i);
            }
        }
    }
    if (chained == Chained::InOrder) {
        for (const auto& p : planes) {
            for (int32_t i = p->Count(); i-- > 0;) {
                if (p->CarriesError(i)) {
                    p->Run(i);
                }
            }
        }
        return;
    }
    std::vector<std::thread> walks;
    for (size_t b = planes.size(); b-- > 0;) { // the band below may start first
        for (int32_t i = 0; i < planes[b]->Count(); ++i) {
            if (planes[b]->CarriesError(i)) {
                PlaneWave wave;
                wave.above = b > 0 ? planes[b - 1].get() : nullptr;
                wave.chunk = 2; // a publication at every cell
                wave.pace = chained == Chained::Wave || b % 2 == 0 ? pace : nullptr;
                walks.emplace_back([&planes, b, i, wave] { planes[b]->Run(i, wave); });
            }
        }
    }
    for (std::thread& w : walks) {
        w.join();
    }
}

} // namespace hl::genB::test
