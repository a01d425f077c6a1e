// Re-sampling of an encoded colour table onto the kernels' fixed 64-point grid: the 8-bit
// codes are decoded to a linear scale, interpolated there and encoded back.
#pragma once

#include "engine-b/colour/ColorConversion.h"
#include "foundation/WorkerPool.h"

#include <cstdint>

namespace hl::genB {

// Where each input level falls in the old table's grid.
struct INP_COLOR_GRID_STRUCT_tag {
    int32_t cell[256];     // old grid cell index of each level
    int32_t fraction[256]; // position inside that cell in 1/128 (0 to 128)
    int32_t points;        // old grid point count per axis
    int32_t channels;      // channel count of the old table
    const uint8_t* data;   // the old table, `channels` bytes per node, first axis slowest
};

// Decode curve of the table's two gains: input an 8-bit code times 32 (0 to 8160).
uint32_t dbg_gamma_decode_core(uint32_t a, uint32_t b, uint32_t c);

// Fills `out` (64 x 64 x 64 x channels bytes) from the old table described by `grid`; `lut`
// supplies the gains, the channel count and the optional 16-bit gray record; `levels` are the
// 64 grid levels. With `threads` above 1 the work is shared by that many threads of `pool` (at
// most 16 and the pool's size, the caller's among them; a thread that cannot start leaves its
// share to the others). `form` picks the arithmetic (Base: the form for any processor, for
// tests). The bytes are the same for any thread count and form. 0, kStatusBadResource for
// unusable parameters, or kStatusAllocFailed to kStatusFreeFailed for the work block (which holds
// the decoded old nodes).
// `codeOne` says which new nodes' code 1 becomes 0 (before the gray record is applied).
enum class ResampleForm { Vector, Base }; // Vector: 256-bit vectors where the processor has them
enum class CodeOneRule {
    WideTables, // channels 0, 2 and 5 of every table of more than five channels
    Keep,       // none: every code stays as interpolated
};
int enc_dec_lut_rebuild(uint8_t* out, const LUT_STRUCT* lut, const INP_COLOR_GRID_STRUCT_tag* grid,
                        const int32_t* levels, int32_t threads = 1,
                        ResampleForm form = ResampleForm::Vector,
                        WorkerPool& pool = ModuleWorkerPool(),
                        CodeOneRule codeOne = CodeOneRule::WideTables);

} // namespace hl::genB
