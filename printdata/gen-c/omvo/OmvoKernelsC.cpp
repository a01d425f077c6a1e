// The five band kernels of generation C on the one band driver.
#include "gen-c/omvo/OmvoKernelsC.h"

namespace hl::genC {

namespace {

using genB::OMVO_D_MODE1x1;
using genB::OMVO_D_MODE2x1;
using genB::OMVO_D_MODE4x1;

// Takes the engine-B record, so one instance serves both the named modules and the kernel table.
// OmvoGenC::draw casts that record back to the generation-C object, so `ht` must be the `b` member
// of one; with a bare engine-B record the draw would read past its end.
template <int Bits, OMVO_MODE_ENUM_tag Mode>
int32_t band(genB::OMVO_HT_STRUCT_tag* ht) {
    return genB::omvo_band_driver<Bits, Mode, OmvoGenC>(ht);
}

} // namespace

// `o` must not be null in this and the other named modules; only OmvoHalftone checks it.
int32_t omvo_2i_D_MODE1x1(OMVO_HT_STRUCT_tag* o) {
    return band<1, OMVO_D_MODE1x1>(&o->b);
}
int32_t omvo_2i_D_MODE2x1(OMVO_HT_STRUCT_tag* o) {
    return band<1, OMVO_D_MODE2x1>(&o->b);
}
int32_t omvo_4i_D_MODE1x1(OMVO_HT_STRUCT_tag* o) {
    return band<2, OMVO_D_MODE1x1>(&o->b);
}
int32_t omvo_4i_D_MODE2x1(OMVO_HT_STRUCT_tag* o) {
    return band<2, OMVO_D_MODE2x1>(&o->b);
}
int32_t omvo_4i_D_MODE4x1(OMVO_HT_STRUCT_tag* o) {
    return band<2, OMVO_D_MODE4x1>(&o->b);
}

// Entries are matched by position and share one type, so a swapped pair would still compile and
// run the wrong bits or mode.
const genB::OmvoKernels kOmvoKernelsC = {band<1, OMVO_D_MODE1x1>, band<1, OMVO_D_MODE2x1>,
                                         band<2, OMVO_D_MODE1x1>, band<2, OMVO_D_MODE2x1>,
                                         band<2, OMVO_D_MODE4x1>};

int32_t OmvoHalftone(OMVO_HT_STRUCT_tag* o, const uint8_t* const* src, uint8_t* const* dst,
                     uint32_t out_stride, int32_t out_shift, uint32_t px_count, uint32_t px_offset,
                     uint32_t in_lines, uint32_t line_no, int32_t /*reserved*/,
                     void* /*reserved_ptr*/) {
    if (o == nullptr) {
        return kStatusBadArgument;
    }
    return genB::omvo_halftone_band(&o->b, &kOmvoKernelsC, src, dst, out_stride, out_shift,
                                    px_count, px_offset, in_lines, line_no);
}

} // namespace hl::genC
