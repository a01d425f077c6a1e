// The job decoder over arbitrary bytes: every command and raster row is bounded, and the job
// fed as a stream in pieces (of a size the input's first byte chooses) decodes as the whole job.
#include "jobdecode/JobDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using hl::jobdecode::DecodedJob;

bool SameDecoding(const DecodedJob& a, const DecodedJob& b) {
    auto sameCommand = [](const auto& x, const auto& y) {
        return x.offset == y.offset && x.kind == y.kind && x.name == y.name &&
               x.params == y.params;
    };
    auto sameError = [](const auto& x, const auto& y) {
        return x.offset == y.offset && x.message == y.message;
    };
    auto samePlane = [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.rows == y.second.rows;
    };
    return std::equal(a.commands.begin(), a.commands.end(), b.commands.begin(), b.commands.end(),
                      sameCommand) &&
           std::equal(a.errors.begin(), a.errors.end(), b.errors.begin(), b.errors.end(),
                      sameError) &&
           std::equal(a.planes.begin(), a.planes.end(), b.planes.begin(), b.planes.end(),
                      samePlane) &&
           a.page.top_margin == b.page.top_margin && a.page.bottom_margin == b.page.bottom_margin &&
           a.page.page_length == b.page.page_length && a.page.paper_width == b.page.paper_width &&
           a.page.paper_length == b.page.paper_length && a.raster_bands == b.raster_bands &&
           a.pages == b.pages && a.overlapping_dots == b.overlapping_dots &&
           a.h_res == b.h_res && a.v_res == b.v_res;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hl::jobdecode::DecodeOptions o;
    o.max_rasters = 4096;
    o.max_dots = 1 << 14;
    const DecodedJob whole = hl::jobdecode::DecodeJob({data, size}, o);
    if (size == 0) {
        return 0;
    }
    const size_t piece = size_t(data[0]) + 1;
    hl::jobdecode::JobStream stream(o);
    size_t at = 0;
    for (; size - at > piece; at += piece) {
        stream.feed({data + at, piece});
    }
    if (!SameDecoding(stream.finish({data + at, size - at}), whole)) {
        std::abort(); // the stream decodes otherwise than the whole job
    }
    return 0;
}
