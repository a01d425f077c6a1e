/*
 * Picks a band kernel from constant tables by bits per dot, dot mode and ink count. select_kernel
 * checks its three arguments and then indexes; select_split asks select_kernel first, so a split
 * form is looked up just where a kernel exists. Null means no kernel, whereas S is a callable
 * entry that answers an error code.
 */
#include "gen-c/engine/KernelTable.h"

#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/kernels/ColorKernels.h"
#include "gen-c/kernels/ColorKernelsC.h"

namespace hl::genC {

namespace {

using genB::COLOR_HT_STRUCT_tag;
using genB::ColorKernel;
using pd::kStatusBadArgument;

// The six- and seven-ink forms, which the family does not have.
int32_t noSixOrSevenInks(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}

constexpr ColorKernel S = noSixOrSevenInks;

// [bits per dot - 1][dot mode 1x1, 1x2, 2x1, 4x1][inks 4, 6, 7, 8]
constexpr ColorKernel kKernels[2][4][4] = {
    {{ked2i6d_D_MODE1x1_COLOR_4, nullptr, nullptr, ked2i6d_D_MODE1x1_COLOR_8},
     {nullptr, nullptr, nullptr, nullptr},
     {ked2i6d_D_MODE2x1_COLOR_4, S, S, ked2i6d_D_MODE2x1_COLOR_8},
     {nullptr, nullptr, nullptr, nullptr}},
    {{ked4i6d_D_MODE1x1_COLOR_4, S, S, ked4i6d_D_MODE1x1_COLOR_8},
     {ked4i6d_D_MODE1x2_COLOR_4, S, S, ked4i6d_D_MODE1x2_COLOR_8},
     {ked4i6d_D_MODE2x1_COLOR_4, S, S, ked4i6d_D_MODE2x1_COLOR_8},
     {ked4i6d_D_MODE4x1_COLOR_4, S, S, ked4i6d_D_MODE4x1_COLOR_8}},
};

// The split forms of the family's modules (gen-c/kernels/ColorKernelsC.h), laid out as engine B's.
constexpr genB::SplitKernel kSplit[2][4][2] = HL_SPLIT_KERNEL_TABLE(hl::genC);

// Gives the column of kKernels. The -1 for an ink count without a column has to be rejected before
// it is used as an index.
int32_t inkSlot(int32_t ink_count) {
    switch (ink_count) {
    case 4:
        return 0;
    case 6:
        return 1;
    case 7:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

} // namespace

ColorKernel select_kernel(int32_t bits_per_dot, int32_t dot_mode, int32_t ink_count) {
    const int32_t inks = inkSlot(ink_count);
    if ((bits_per_dot != 1 && bits_per_dot != 2) || dot_mode < genB::D_MODE1x1 ||
        dot_mode > genB::D_MODE4x1 || inks < 0) {
        return nullptr;
    }
    return kKernels[bits_per_dot - 1][dot_mode][inks];
}

// The ink test is needed besides the null test: S is not null, and kSplit has two ink columns, so
// six inks would otherwise fall into column 0 and get the four-ink form.
genB::SplitKernel select_split(int32_t bits_per_dot, int32_t dot_mode, int32_t ink_count) {
    if (select_kernel(bits_per_dot, dot_mode, ink_count) == nullptr ||
        (ink_count != 4 && ink_count != 8)) {
        return nullptr;
    }
    return kSplit[bits_per_dot - 1][dot_mode][ink_count == 8 ? 1 : 0];
}

} // namespace hl::genC
