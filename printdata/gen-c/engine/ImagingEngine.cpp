/*
 * Passes both calls to the road's front with kEngineSelector as the first argument and returns the
 * front's result unchanged.
 */
#include "gen-c/engine/ImagingEngine.h"

namespace hl::genC {

int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version, const MRHT_INIT_INFO* info) {
    return road::MrhtInitWith(kEngineSelector, handle, version, info);
}

int32_t InitFromHtData(MrhtCommonHandle** handle, const uint8_t* data, size_t length) {
    return road::InitFromHtDataWith(kEngineSelector, handle, data, length);
}

} // namespace hl::genC
