#include "gen-c/kernels/ColorKernelsC.h"

#include "common/MpsRandom.h"
#include "engine-b/kernels/KernelTop.h"

#include <algorithm>

namespace hl::genC {

namespace {

using genB::kern::BandJobs;
using genB::kern::EdFamily;
using genB::kern::PlaneJob;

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
    // Each error-diffused plane draws one word at its start, whatever its cells.
    static constexpr bool kDrawsPerCell = false;
};

// The pool of a split band's plane: genB::kern::MpsPool, started from the word the ordered step
// drew for the plane (PlaneJob::seed) instead of a word drawn here.
template <class Rules>
struct MpsSeededPool : genB::kern::MpsPool<Rules> {
    explicit MpsSeededPool(const PlaneJob& job) : genB::kern::MpsPool<Rules>(job.seed) {}
};

// The planes of a split band: every word they use was drawn by its ordered step.
struct GenerationCSplit : GenerationC {
    template <class Rules>
    using Pool = MpsSeededPool<Rules>;
    static void noDiffusion(COLOR_HT_STRUCT_tag* /*st*/) {}
};

template <int Bits, int Inks, EdFamily Fam>
int32_t kernelC(COLOR_HT_STRUCT_tag* state) {
    return genB::kern::colorKernel<Bits, Inks, Fam, GenerationC>(state);
}

// The split form: the ordered step into the band's own cells, then, in the plane order, the
// word of every plane that diffuses (also the one a one-bit 1x1 plane takes and does not use),
// as the whole call's planes draw them when they start. Those planes carry error rows from band
// to band (the one-bit 1x1 ones clear the two entries at their row's end) and move to the front
// of the jobs in their order: four-ink modules have them first already, and with eight inks
// whether a plane diffuses depends on its ink alone, so every job keeps its kind.
template <int Bits, int Inks, EdFamily Fam>
int32_t splitKernelC(COLOR_HT_STRUCT_tag* st, BandJobs& band) {
    uint32_t* cells[8];
    genB::kern::splitBandCells(st, band, cells);
    const int32_t rc = genB::kern::prepareBand<Bits, Inks, Fam, GenerationCSplit>(
        st, band, cells, band.edges.data(), true);
    if (rc != pd::kStatusOk) {
        return rc;
    }
    bool diffused[8] = {};
    int32_t carrying = 0;
    for (int32_t i = 0; i < band.count; ++i) {
        diffused[i] = GenerationC::diffusesPlane<Inks>(st, i, band.ink[i]);
        if (diffused[i]) {
            band.jobs[i].seed = GenerationC::draw(st);
            ++carrying;
        }
    }
    PlaneJob jobs[8];
    int32_t inks[8] = {};
    for (int32_t i = 0, front = 0, back = carrying; i < band.count; ++i) {
        const int32_t at = diffused[i] ? front++ : back++;
        jobs[at] = band.jobs[i];
        inks[at] = band.ink[i];
    }
    std::copy(jobs, jobs + band.count, band.jobs);
    std::copy(inks, inks + band.count, band.ink);
    band.error_jobs = carrying;
    for (genB::kern::WaveProgress& walked : band.walked) {
        walked.Reset(); // no walk yet
    }
    return pd::kStatusOk;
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
    }                                                                                              \
    int32_t name##_split(COLOR_HT_STRUCT_tag* state, BandJobs& band) {                             \
        return splitKernelC<bits, inks, EdFamily::family>(state, band);                            \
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
