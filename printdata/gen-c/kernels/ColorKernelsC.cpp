#include "gen-c/kernels/ColorKernelsC.h"

#include "common/MpsRandom.h"
#include "engine-b/kernels/KernelTop.h"

namespace hl::genC {

namespace {

using genB::kern::EdFamily;

template <int Bits, int Inks>
inline constexpr int32_t kOrderC[8] = {0, 1, 3, 2};
template <>
inline constexpr int32_t kOrderC<2, 8>[8] = {4, 5, 6, 0, 1, 2, 3, 7};
template <>
inline constexpr int32_t kOrderC<1, 8>[8] = {4, 5, 6, 0, 1, 3, 7, 2};

// Generation C's differences from genB::kern::GenerationB (ColorKernelsC.h).
struct GenerationC {
    static uint32_t draw(COLOR_HT_STRUCT_tag* st) { return pd::get_mps_rand_int32(&st->mps_rand); }
    template <class Rules>
    using Pool = genB::kern::MpsPool<Rules>;
    template <int Bits, int Inks>
    static constexpr const int32_t* order = kOrderC<Bits, Inks>;
    template <int Inks>
    static bool diffusesPlane(const COLOR_HT_STRUCT_tag* st, int32_t i, int32_t k) {
        if constexpr (Inks == 4) {
            return i < 2 && st->method == 1;
        } else {
            return st->ink_ht_type[genB::kern::smb_slot[k]] == 1;
        }
    }
    // The one-bit 1x1 worker places no dot but takes its call's word.
    static void noDiffusion(COLOR_HT_STRUCT_tag* st) { draw(st); }
};

template <int Bits, int Inks, EdFamily Fam>
int32_t kernelC(COLOR_HT_STRUCT_tag* state) {
    return genB::kern::colorKernel<Bits, Inks, Fam, GenerationC>(state);
}

} // namespace

const int32_t* plane_order(int32_t bits, int32_t inks) {
    if (inks == 4) {
        return bits == 1 ? kOrderC<1, 4> : kOrderC<2, 4>;
    }
    return bits == 1 ? kOrderC<1, 8> : kOrderC<2, 8>;
}

#define HL_COLOR_KERNEL_C(name, bits, inks, family)                                                \
    int32_t name(COLOR_HT_STRUCT_tag* state) {                                                     \
        return kernelC<bits, inks, EdFamily::family>(state);                                       \
    }

HL_COLOR_KERNEL_C(ked2i6d_D_MODE1x1_COLOR_4, 1, 4, Mode1x1)
HL_COLOR_KERNEL_C(ked2i6d_D_MODE1x1_COLOR_8, 1, 8, Mode1x1)
HL_COLOR_KERNEL_C(ked2i6d_D_MODE2x1_COLOR_4, 1, 4, Mode2x1)
HL_COLOR_KERNEL_C(ked2i6d_D_MODE2x1_COLOR_8, 1, 8, Mode2x1)
HL_COLOR_KERNEL_C(ked4i6d_D_MODE1x1_COLOR_4, 2, 4, Mode1x1)
HL_COLOR_KERNEL_C(ked4i6d_D_MODE1x1_COLOR_8, 2, 8, Mode1x1)
HL_COLOR_KERNEL_C(ked4i6d_D_MODE1x2_COLOR_4, 2, 4, Mode1x2)
HL_COLOR_KERNEL_C(ked4i6d_D_MODE1x2_COLOR_8, 2, 8, Mode1x2)
HL_COLOR_KERNEL_C(ked4i6d_D_MODE2x1_COLOR_4, 2, 4, Mode2x1)
HL_COLOR_KERNEL_C(ked4i6d_D_MODE2x1_COLOR_8, 2, 8, Mode2x1)
HL_COLOR_KERNEL_C(ked4i6d_D_MODE4x1_COLOR_4, 2, 4, Mode4x1)
HL_COLOR_KERNEL_C(ked4i6d_D_MODE4x1_COLOR_8, 2, 8, Mode4x1)

#undef HL_COLOR_KERNEL_C

} // namespace hl::genC
