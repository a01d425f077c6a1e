// The job decoder over arbitrary bytes: every command and raster row is bounded.
#include "jobdecode/JobDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hl::jobdecode::DecodeOptions o;
    o.max_rasters = 4096;
    o.max_dots = 1 << 14;
    (void)hl::jobdecode::DecodeJob({data, size}, o);
    return 0;
}
