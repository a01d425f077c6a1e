// The five band kernels of generation B: the band driver for each pair of bits per dot and dot
// mode, drawing from the record's MT19937.
#include "engine-b/omvo/OmvoBandDriver.h"

namespace hl::genB {

namespace {

int32_t omvo_2i_D_MODE1x1(OMVO_HT_STRUCT_tag* ht) {
    return omvo_band_driver<1, OMVO_D_MODE1x1>(ht);
}
int32_t omvo_2i_D_MODE2x1(OMVO_HT_STRUCT_tag* ht) {
    return omvo_band_driver<1, OMVO_D_MODE2x1>(ht);
}
int32_t omvo_4i_D_MODE1x1(OMVO_HT_STRUCT_tag* ht) {
    return omvo_band_driver<2, OMVO_D_MODE1x1>(ht);
}
int32_t omvo_4i_D_MODE2x1(OMVO_HT_STRUCT_tag* ht) {
    return omvo_band_driver<2, OMVO_D_MODE2x1>(ht);
}
int32_t omvo_4i_D_MODE4x1(OMVO_HT_STRUCT_tag* ht) {
    return omvo_band_driver<2, OMVO_D_MODE4x1>(ht);
}

} // namespace

const OmvoKernels kOmvoKernelsB = {omvo_2i_D_MODE1x1, omvo_2i_D_MODE2x1, omvo_4i_D_MODE1x1,
                                   omvo_4i_D_MODE2x1, omvo_4i_D_MODE4x1};

} // namespace hl::genB
