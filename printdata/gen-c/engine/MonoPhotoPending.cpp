// The monochrome-photo halftone engine behind kind 2 is not built yet: every entry answers
// kStatusBadArgument, so no kind-2 object is ever made. Its set-up replaces this file.
#include "gen-c/engine/HalftoneObject.h"

namespace hl::genC {

namespace {

int32_t monoPhotoCreate(const HT_INFO*, void* const*, const void*, int32_t*, void**) {
    return kStatusBadArgument;
}
int32_t monoPhotoSetResource(void*, const uint8_t*, size_t, int32_t*) {
    return kStatusBadArgument;
}
int32_t monoPhotoHalftone(void*, const uint8_t* const*, uint8_t* const*, uint32_t, int32_t,
                          uint32_t, uint32_t, uint32_t, uint32_t, int32_t, void*) {
    return kStatusBadArgument;
}
int32_t monoPhotoEntry(void*) {
    return kStatusBadArgument;
}
int32_t monoPhotoWorkSize(void*) {
    return 0;
}
const void* monoPhotoGetHtData(void*, uint32_t*) {
    return nullptr;
}
int32_t monoPhotoInitFromHtData(void**, const uint8_t*, size_t) {
    return kStatusBadArgument;
}
int32_t monoPhotoSetGeometry(void*, const int32_t*) {
    return kStatusBadArgument;
}

} // namespace

const HtEngineOps kMonoPhotoEngine = {
    monoPhotoCreate,    monoPhotoSetResource,    monoPhotoHalftone,    monoPhotoEntry,
    monoPhotoEntry,     monoPhotoEntry,          monoPhotoEntry,       monoPhotoWorkSize,
    monoPhotoGetHtData, monoPhotoInitFromHtData, monoPhotoSetGeometry,
};

} // namespace hl::genC
