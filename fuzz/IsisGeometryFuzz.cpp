// The i1iSis chart geometry reader: any text must be read without a crash or a read out of
// bounds, and a geometry it accepts must describe a chart of at most kMaxChartPatches patches
// whose lengths are finite numbers.
#include "instruments/isis/IsisReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hl::isis;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ChartInfo info;
    if (ReadChartGeometry(text, info) == kIsisAccessorOk) {
        const bool sane = info.rows > 0 && info.columns > 0 &&
                          info.patchCount == info.rows * info.columns &&
                          info.patchCount <= kMaxChartPatches && std::isfinite(info.chartSizeX) &&
                          std::isfinite(info.patchSizeX) && std::isfinite(info.markersDistance);
        if (!sane) {
            std::abort();
        }
    }
    return 0;
}
