// The resource set of one colour job of the generation-B engine, as the engine pulls it: the
// LUT-ID text (resource 0) with one row ("HT_DITHER", "PLAIN", "DOC0", 720 x 720 dpi), the main
// LUT, the dot-size table and, for a full set, a second additional LUT, a matrix and a source
// profile whose dual-LUT rebuild runs. Benchmarks and the fuzzers' seed writer share it; a
// dot-size stage that accepts any table lets the pull run without a dot-size engine.
#pragma once

#include "engine-b/colour/ColorConversion.h"
#include "reswriter/LutWriter.h"

#include <cstdint>
#include <map>
#include <vector>

namespace hl::res {

// The resource numbers the set's LUT-ID row names.
inline constexpr int32_t kColourJobMainLut = 2001;
inline constexpr int32_t kColourJobAddLut = 2200;
inline constexpr int32_t kColourJobMatrix = 2300;
inline constexpr int32_t kColourJobSourceProfile = 2400;
inline constexpr int32_t kColourJobDotSize = 2500;

struct ColourJobSpec {
    bool full = false;    // also the additional LUT, the matrix and the source profile
    bool format1 = false; // a format-1 main LUT with four outputs, else format 2
    int32_t grid = 5;     // points per axis of the main LUT
    // Format 2: the main LUT's ink codes (one output each) and its R, G, B axis (empty: even).
    std::vector<uint8_t> inkCodes = {1, 2, 3, 0};
    std::vector<uint8_t> axis;
    int32_t extraPoints = 3; // points per axis of the additional LUT and the source profile
    int32_t outBit = 1;      // the row's bits per dot
    std::vector<uint8_t> dotSizeTable; // empty: a flat version-0 table of three dot sizes
    int32_t htId = 0; // the row's HT-ID, the halftone object's first resource (0: none)
};

// Resource number -> bytes.
std::map<int32_t, Bytes> ColourJobResources(const ColourJobSpec& spec);

// A dot-size stage that accepts any table and answers one bit for every colour.
inline genB::CmDotSizeStage AcceptingDotSizeStage() {
    genB::CmDotSizeStage stage{};
    stage.get_smb_from_resource = [](void*, const uint8_t*, size_t) { return 0; };
    stage.trans_dotrate_to_output_bit_per_color = [](void*, int32_t) { return 1; };
    stage.trans_other_color = [](void*, int32_t) { return 1; };
    return stage;
}

} // namespace hl::res
