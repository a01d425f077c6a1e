// The test-pattern reader takes any text: it must refuse or read it without reading outside
// its grid, and deliver the image lines of what it read.
#include "halftone-tool/input/PatInput.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        std::freopen("/dev/null", "w", stdout);
        return true;
    }();
    (void)quiet;
    if (size < 2) {
        return 0;
    }
    // The first two bytes pick the image size, the rest is the file.
    const int32_t width = 1 + data[0] % 64;
    const int32_t height = 1 + data[1] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    hl::genB::PatternGrid grid;
    if (!grid.LoadText(text, width, height)) {
        return 0;
    }
    std::vector<uint8_t> line(size_t(width) * size_t(grid.PatColorNQ()));
    while (grid.GetLine(line.data())) {
    }
    return 0;
}
