// Generation E's monochrome-photo error diffusion on core B's cell-rule core.
#include "gen-e/omvo/OmvoEdE.h"

#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/omvo/OmvoBandDriver.h"
#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvRecords.h"

#include <algorithm>
#include <cstring>

namespace hl::genE {

// What the core reads of a band: its matrix walk (a power of two of words, one row), the
// thresholds and the run's positions. Generation E's band rows are never blended; line 1 goes
// out before line 0 and the pixel after an odd end is cleared.
using OmvoEdBand = genB::OmvoCoreBand<genB::kOmvoFormPlainRows>;

// A level-table row as the core's thresholds: small, medium and big-dot amounts of a 2-bit
// plane, or the one dot of a 1-bit plane.
template <int Bits>
struct OmvoRowRef {
    const uint32_t* v;
};
inline genB::OmvoThresholds omvo_thresholds_of(OmvoRowRef<2> r) {
    return {int32_t(r.v[0]), int32_t(r.v[1]), int32_t(r.v[2])};
}
inline genB::OmvoThresholds omvo_thresholds_of(OmvoRowRef<1> r) {
    const int32_t one = int32_t(r.v[0]);
    return {one, one, one};
}

// The plane's level table by pixel level: gray levels as they are, ink-direct amounts through
// the correction table.
template <int Bits, bool Direct>
struct OmvoLevelSet {
    const OmvoLevelRow* rows;
    const int32_t* correction;
    OmvoRowRef<Bits> operator[](int32_t level) const {
        if constexpr (Direct) {
            return {rows[omvo_direct_level(correction, uint32_t(level))]};
        } else {
            return {rows[level]};
        }
    }
};

namespace {

constexpr int32_t kDotMode1x1 = 1, kDotMode2x1 = 2, kDotMode4x1 = 4;

// The matrix words of the run's cells in the order the walk visits them, so that the core
// steps through them four words a cell.
int32_t fillWalk(OMVO_ERROR_DIFFUSION_STRUCT* ed, const DITHER_MATRIX_INFO_STRUCT_TAG& m,
                 int32_t s, int32_t cells) {
    const int32_t size = m.width * m.height;
    int16_t* walk = ed->walk;
    for (int32_t i = 0; i < cells; ++i) {
        for (int32_t q = 0; q < 4; ++q) {
            // Any matrix value from 32,767 up lies above every dot amount (at most 4080).
            walk[4 * i + q] = static_cast<int16_t>(std::min<uint32_t>(m.thresholds[s + q], 32767));
        }
        s = omvo_dither_next(s, m.width, size, m.shift_v);
    }
    return s;
}

template <int Bits, bool Direct, int DotMode>
void edKernel(uint8_t* const* out, const OmvoLevelRow* table, const uint32_t* input,
              const DITHER_MATRIX_INFO_STRUCT_TAG* matrix, int32_t left, int32_t count,
              int32_t phase, int32_t start, MPS_RAND_STRUCT* rand,
              OMVO_ERROR_DIFFUSION_STRUCT* ed, const int32_t* correction, int32_t plane) {
    static constexpr genB::OmvoDotMasks<Bits> kMasks{};
    uint32_t acc[2];
    const int32_t s = omvo_first_byte<Bits, Direct>(acc, out, table, input, *matrix, phase, start,
                                                    correction);
    // The first full pair: position phase rounded up to even, input pair (phase + 1) / 2, error
    // column left + phase mod 2.
    const int32_t first = (phase + 1) / 2;
    const int32_t x = left + (phase & 1);
    const int32_t end = left + count;
    const int32_t cells = x < end ? (end - x + 1) / 2 : 0;
    OmvoEdBand band{{1, 1}, nullptr, ed->adapted_thresh, uint32_t(count), phase, nullptr};
    int32_t index = 0;
    if constexpr (Bits == 2) {
        if (ed->mask16[plane] != nullptr) {
            band.dm.width = matrix->width * matrix->height;
            band.dither_mask = ed->mask16[plane];
            index = s - 4;
        } else {
            fillWalk(ed, *matrix, s, cells);
            band.dm.width = ed->walk_words;
            band.dither_mask = ed->walk;
            index = ed->walk_words - 4;
        }
    }
    genB::OMVO_AREA_STRUCT_tag areas[5] = {};
    areas[0] = {x, x + 2 * cells, 2 * cells, 1};
    for (int32_t k = 1; k < 5; ++k) {
        areas[k] = {end, end, 0, 1};
    }
    const OmvoLevelSet<Bits, Direct> set{table, correction};
    const genB::OmvoPlaneOut plane_out{{out[0], out[1]}, kMasks.s};
    // The core's words hold the first byte least significant first.
    const uint32_t w0 = acc[0] >> 24, w1 = acc[1] >> 24;
    const int32_t pos = (phase + 1) & ~1;
    const uint32_t* cell_input = input + (Direct ? 2 : 1) * first;
    const auto draw = [rand] { return QZVGetRandUint32(rand); };
    genB::omvo_ink_halftone_edMS<Bits, Direct, OmvoGenE::kRules<Bits, DotMode>,
                                 genB::omvo_ed::OmvoSeedPool>(
        &band, areas, w0, w1, &set, 0, pos, index, cell_input, plane_out, ed->err_line1[plane],
        ed->err_line0[plane], draw);
}

int32_t nextPowerOfTwo(int32_t n) {
    int32_t p = 4;
    while (p < n) {
        p *= 2;
    }
    return p;
}

} // namespace

void omvo_ed_thresholds(OmvoEdParam set, int32_t bits, int32_t* table) {
    // Core B's control points are those of every parameter set: 1x1 for both bits per dot, 2x1
    // with its own points for each, 4x1.
    switch (set) {
    case OmvoEdParam::TwoBit1x1:
    case OmvoEdParam::OneBit1x1:
        genB::set_color_adapted_thresh(genB::D_MODE1x1, bits, table);
        break;
    case OmvoEdParam::TwoBit2x1:
    case OmvoEdParam::OneBit2x1:
        genB::set_color_adapted_thresh(genB::D_MODE2x1, bits, table);
        break;
    case OmvoEdParam::TwoBit4x1:
        genB::set_color_adapted_thresh(genB::D_MODE4x1, bits, table);
        break;
    default:
        break;
    }
}

OMVO_ERROR_DIFFUSION_STRUCT* OmvoInitEd(int32_t method, int32_t planes, int32_t width,
                                        int32_t bits, int32_t input_kind, OmvoEdParam set,
                                        MemManageBlock* memory, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr || planes < 0 || planes > kOmvoMaxPlanes || width < 0) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* ed = static_cast<OMVO_ERROR_DIFFUSION_STRUCT*>(
        QZVMemAlloc(memory, sizeof(OMVO_ERROR_DIFFUSION_STRUCT), 1, error));
    if (ed == nullptr) {
        return nullptr;
    }
    ed->ed_kernel = nullptr;
    if (method != 1) {
        *error = kQzvOk;
        return ed;
    }
    const uint32_t words = 2 * uint32_t(width) + 4 * kOmvoErrorSpare;
    for (int32_t p = 0; p < planes; ++p) {
        auto* block = static_cast<int32_t*>(QZVMemAlloc(memory, words * 4, 1, error));
        if (block == nullptr) {
            return nullptr;
        }
        ed->err_block[p] = block;
        ed->err_line1[p] = block + kOmvoErrorSpare;
        ed->err_line0[p] = block + width + 3 * kOmvoErrorSpare;
    }
    ed->err_block_words = words;
    // One cell past the widest run, so that the core's first step lands on word 0.
    ed->walk_words = nextPowerOfTwo(2 * width + 8);
    ed->walk = static_cast<int16_t*>(QZVMemAlloc(memory, uint32_t(ed->walk_words) * 2, 1, error));
    if (ed->walk == nullptr) {
        return nullptr;
    }
    const bool direct = QZVIsInkDirect(input_kind);
    OmvoKernelFn kernel = nullptr;
    if (bits == 1 && set == OmvoEdParam::OneBit1x1) {
        kernel = direct ? omvo_drt_halftone_ed_1bit_mode1x1 : omvo_halftone_ed_1bit_mode1x1;
    } else if (bits == 1 && set == OmvoEdParam::OneBit2x1) {
        kernel = direct ? omvo_drt_halftone_ed_1bit_mode2x1 : omvo_halftone_ed_1bit_mode2x1;
    } else if (bits == 2 && set == OmvoEdParam::TwoBit1x1) {
        kernel = direct ? omvo_drt_halftone_ed_2bit_mode1x1 : omvo_halftone_ed_2bit_mode1x1;
    } else if (bits == 2 && set == OmvoEdParam::TwoBit2x1) {
        kernel = direct ? omvo_drt_halftone_ed_2bit_mode2x1 : omvo_halftone_ed_2bit_mode2x1;
    } else if (bits == 2 && set == OmvoEdParam::TwoBit4x1) {
        kernel = direct ? omvo_drt_halftone_ed_2bit_mode4x1 : omvo_halftone_ed_2bit_mode4x1;
    }
    if (kernel == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    omvo_ed_thresholds(set, bits, ed->adapted_thresh);
    ed->ed_kernel = kernel;
    *error = kQzvOk;
    return ed;
}

int32_t QZVOmvoClearErrorBuffer(OMVO_ERROR_DIFFUSION_STRUCT* ed, int32_t planes) {
    for (int32_t p = 0; p < planes && p < kOmvoMaxPlanes; ++p) {
        if (ed->err_block[p] != nullptr) {
            std::memset(ed->err_block[p], 0, size_t(ed->err_block_words) * 4);
        }
    }
    return kQzvOk;
}

#define HL_OMVO_ED_KERNEL(name, Bits, Direct, DotMode)                                            \
    void name(uint8_t* const* out, const OmvoLevelRow* table, const uint32_t* input,              \
              const DITHER_MATRIX_INFO_STRUCT_TAG* matrix, int32_t left, int32_t count,           \
              int32_t phase, int32_t start, MPS_RAND_STRUCT* rand,                                \
              OMVO_ERROR_DIFFUSION_STRUCT* ed, const int32_t* correction, int32_t plane) {        \
        edKernel<Bits, Direct, DotMode>(out, table, input, matrix, left, count, phase, start,     \
                                        rand, ed, correction, plane);                             \
    }
HL_OMVO_ED_KERNEL(omvo_halftone_ed_1bit_mode1x1, 1, false, kDotMode1x1)
HL_OMVO_ED_KERNEL(omvo_halftone_ed_2bit_mode1x1, 2, false, kDotMode1x1)
HL_OMVO_ED_KERNEL(omvo_halftone_ed_1bit_mode2x1, 1, false, kDotMode2x1)
HL_OMVO_ED_KERNEL(omvo_halftone_ed_2bit_mode2x1, 2, false, kDotMode2x1)
HL_OMVO_ED_KERNEL(omvo_halftone_ed_2bit_mode4x1, 2, false, kDotMode4x1)
HL_OMVO_ED_KERNEL(omvo_drt_halftone_ed_1bit_mode1x1, 1, true, kDotMode1x1)
HL_OMVO_ED_KERNEL(omvo_drt_halftone_ed_2bit_mode1x1, 2, true, kDotMode1x1)
HL_OMVO_ED_KERNEL(omvo_drt_halftone_ed_1bit_mode2x1, 1, true, kDotMode2x1)
HL_OMVO_ED_KERNEL(omvo_drt_halftone_ed_2bit_mode2x1, 2, true, kDotMode2x1)
HL_OMVO_ED_KERNEL(omvo_drt_halftone_ed_2bit_mode4x1, 2, true, kDotMode4x1)
#undef HL_OMVO_ED_KERNEL

} // namespace hl::genE
