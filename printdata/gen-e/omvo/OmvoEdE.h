// Generation E's monochrome-photo error diffusion: the per-job record with one error-line block
// per plane, the threshold table of each parameter set and the ten kernels. The kernels run the
// one cell-rule core of imaging core B (engine-b/omvo/OmvoErrorDiffusion.h) with generation E's
// trait (OmvoGenE below): core B's rule tables of each dot mode, the seed pool that takes one
// generator word a call, and this generation's frame (error columns, first byte, matrix walk).
#pragma once

#include "engine-b/omvo/OmvoCellRules.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/omvo/OmvoDitherE.h"

#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kOmvoMaxPlanes = 10;
// Spare words of an error line on each side of its columns.
inline constexpr int32_t kOmvoErrorSpare = 30;

// The error-diffusion parameter sets this path uses (ED_PARAM_NO): none, 2 bits 1x1, 2x1, 4x1,
// 1 bit 1x1, 2x1.
enum class OmvoEdParam : int32_t {
    None = 0,
    TwoBit1x1 = 1,
    TwoBit2x1 = 3,
    TwoBit4x1 = 5,
    OneBit1x1 = 7,
    OneBit2x1 = 8,
};

struct OMVO_ERROR_DIFFUSION_STRUCT {
    int32_t* err_block[kOmvoMaxPlanes]; // per plane, (width + 60) x 2 words, or null
    int32_t* err_line0[kOmvoMaxPlanes]; // column 0 of the channel-0 line
    int32_t* err_line1[kOmvoMaxPlanes]; // column 0 of the channel-1 line
    uint32_t err_block_words;           // 2 x width + 120; 0 without lines
    int32_t adapted_thresh[256];        // threshold of each cell amount / 64
    OmvoKernelFn ed_kernel;
    // The two-bit kernels' matrix walk of one call, a cell after the other (a power of two of
    // 16-bit words, at least four a cell of the widest run plus one cell).
    int16_t* walk;
    int32_t walk_words;
    // The plane's matrix as 16-bit values where the core can walk it as it is (a power-of-two
    // size, vertical shift 2), which spares the walk; else null.
    const int16_t* mask16[kOmvoMaxPlanes];
};

// The threshold table of a parameter set's control points with shift 2: nothing for a set
// without one.
void omvo_ed_thresholds(OmvoEdParam set, int32_t bits, int32_t* table);

// Null for a null error out. kQzvBadArgument for a null manager or an input kind, bits per dot
// and set that name no kernel; memory codes. A method other than 1 gives a record without lines,
// thresholds or kernel.
OMVO_ERROR_DIFFUSION_STRUCT* OmvoInitEd(int32_t method, int32_t planes, int32_t width,
                                        int32_t bits, int32_t input_kind, OmvoEdParam set,
                                        MemManageBlock* memory, int32_t* error);
// Zeroes the error lines of planes 0 .. planes - 1.
int32_t QZVOmvoClearErrorBuffer(OMVO_ERROR_DIFFUSION_STRUCT* ed, int32_t planes);

// The ten kernels (arguments as OmvoKernelFn).
#define HL_OMVO_ED_KERNEL_DECL(name)                                                              \
    void name(uint8_t* const* out, const OmvoLevelRow* table, const uint32_t* input,              \
              const DITHER_MATRIX_INFO_STRUCT_TAG* matrix, int32_t left, int32_t count,           \
              int32_t phase, int32_t start, MPS_RAND_STRUCT* rand,                                \
              OMVO_ERROR_DIFFUSION_STRUCT* ed, const int32_t* correction, int32_t plane)
HL_OMVO_ED_KERNEL_DECL(omvo_halftone_ed_1bit_mode1x1);
HL_OMVO_ED_KERNEL_DECL(omvo_halftone_ed_2bit_mode1x1);
HL_OMVO_ED_KERNEL_DECL(omvo_halftone_ed_1bit_mode2x1);
HL_OMVO_ED_KERNEL_DECL(omvo_halftone_ed_2bit_mode2x1);
HL_OMVO_ED_KERNEL_DECL(omvo_halftone_ed_2bit_mode4x1);
HL_OMVO_ED_KERNEL_DECL(omvo_drt_halftone_ed_1bit_mode1x1);
HL_OMVO_ED_KERNEL_DECL(omvo_drt_halftone_ed_2bit_mode1x1);
HL_OMVO_ED_KERNEL_DECL(omvo_drt_halftone_ed_1bit_mode2x1);
HL_OMVO_ED_KERNEL_DECL(omvo_drt_halftone_ed_2bit_mode2x1);
HL_OMVO_ED_KERNEL_DECL(omvo_drt_halftone_ed_2bit_mode4x1);
#undef HL_OMVO_ED_KERNEL_DECL

// Generation E's rules: core B's table of each bits per dot and dot mode (1x1 serves both bits
// per dot; the 1-bit 2x1 rules end their first regime at 575).
struct OmvoGenE {
    template <int Bits, int DotMode>
    static constexpr const genB::OmvoModeRules* kRules =
        DotMode == 1   ? &genB::kOmvoRules1x1
        : DotMode == 2 ? (Bits == 2 ? &genB::kOmvoRules2x1 : &genB::kOmvoRules2x1OneBit)
                       : &genB::kOmvoRules4x1;
};

} // namespace hl::genE
