// The monochrome-photo engine behind kind 2: the handle operations of this generation's
// monochrome-photo set-up (gen-c/omvo/OmvoSetup.h) and its band call on the generation-C kernels
// (gen-c/omvo/OmvoKernelsC.h). The export and import of its halftone data have no module in this
// generation's set-up: they answer null (export) and kStatusBadArgument (import: no object).
#include "gen-c/engine/HalftoneObject.h"
#include "gen-c/omvo/OmvoKernelsC.h"
#include "gen-c/omvo/OmvoSetup.h"

namespace hl::genC {

namespace {

OMVO_HT_STRUCT_tag* asMono(void* engine) {
    return static_cast<OMVO_HT_STRUCT_tag*>(engine);
}

int32_t monoPhotoCreate(const HT_INFO* ht, void* const* luts, const void* reserved, int32_t* next,
                        void** engine) {
    OMVO_HT_STRUCT_tag* record = nullptr;
    const int32_t rc = OmvoHalftoneNew(ht, luts, reserved, next, &record);
    *engine = record;
    return rc;
}
int32_t monoPhotoHalftone(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                          uint32_t out_stride, int32_t out_shift, uint32_t px_count,
                          uint32_t px_offset, uint32_t in_lines, uint32_t line_no, int32_t reserved,
                          void* reserved_ptr) {
    return OmvoHalftone(asMono(engine), src, dst, out_stride, out_shift, px_count, px_offset,
                        in_lines, line_no, reserved, reserved_ptr);
}
const void* monoPhotoGetHtData(void*, uint32_t*) {
    return nullptr;
}
int32_t monoPhotoInitFromHtData(void** engine, const uint8_t*, size_t) {
    *engine = nullptr;
    return kStatusBadArgument;
}

} // namespace

const HtEngineOps kMonoPhotoEngine = {
    monoPhotoCreate,
    [](void* e, const uint8_t* data, size_t len, int32_t* next) {
        return OmvoHalftoneSetResource(asMono(e), data, len, next);
    },
    monoPhotoHalftone,
    [](void* e) { return OmvoHalftonePageEnd(asMono(e)); },
    [](void* e) { return OmvoHalftoneDelete(asMono(e)); },
    [](void* e) { return OmvoHalftoneLock(asMono(e)); },
    [](void* e) { return OmvoHalftoneUnlock(asMono(e)); },
    [](void* e) { return OmvoHalftoneWorkSize(asMono(e)); },
    monoPhotoGetHtData,
    monoPhotoInitFromHtData,
    [](void* e, const int32_t* g) {
        return OmvoSetRRhHtData(asMono(e), g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    },
};

} // namespace hl::genC
