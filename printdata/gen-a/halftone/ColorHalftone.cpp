#include "gen-a/halftone/ColorHalftone.h"

namespace hl::genA {

int32_t color_halftone_new(const HT_INFO*, LUT_STRUCT* const*, int32_t*, HT_STRUCT_tag** engine) {
    if (engine != nullptr) {
        *engine = nullptr;
    }
    return pd::kStatusBadArgument;
}

int32_t color_halftone_set_resouce(HT_STRUCT_tag*, const uint8_t*, size_t, int32_t*) {
    return pd::kStatusBadArgument;
}

int32_t Refine_HalftoneNew(const HT_INFO*, void* const*, const void*, int32_t*, void** engine) {
    if (engine != nullptr) {
        *engine = nullptr;
    }
    return pd::kStatusBadArgument;
}

int32_t Refine_HalftoneSetResource(void*, const uint8_t*, size_t, int32_t*) {
    return pd::kStatusBadArgument;
}

int32_t Refine_Halftone(void*, const uint8_t* const*, uint8_t* const*, uint32_t, int32_t, uint32_t,
                        uint32_t, uint32_t, uint32_t, int32_t, void*) {
    return pd::kStatusBadArgument;
}

int32_t Refine_HalftonePageEnd(void*) {
    return pd::kStatusBadArgument;
}

int32_t Refine_HalftoneDelete(void*) {
    return pd::kStatusBadArgument;
}

int32_t Refine_HalftoneWorkSize(void*) {
    return 0;
}

int32_t RefSetRRhHtData(void*, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t,
                        int32_t) {
    return pd::kStatusBadArgument;
}

} // namespace hl::genA
