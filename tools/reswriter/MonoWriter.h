// Writers of the resources of the monochrome error-diffusion engine: the matrix index, the
// dispersed matrix (tagged and plain forms) and the misc record of a LUT.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hl::res {

using Bytes = std::vector<uint8_t>;

// Matrix index: the resource numbers, then -1 (signed 16-bit each).
Bytes WriteMonoMatrixIndex(const std::vector<int16_t>& numbers);

// Dispersed matrix, row by row.
struct MonoMatrix {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t> values;
};
// Recursive Bayer matrix of 2^log2_size x 2^log2_size with the values 0 .. size^2 - 1.
MonoMatrix BayerMatrix(int32_t log2_size);
// Tagged form: CF F9 2E 47 at 4, level range at 16, width at 20, height at 24, values at 32.
Bytes WriteMonoMatrixTagged(const MonoMatrix& m, uint32_t level_range);
// Plain form: width and height in bytes 0 and 1 (256 written as 255), values from offset 4.
Bytes WriteMonoMatrixPlain(const MonoMatrix& m);

// Misc record of a LUT: 4, version, dot-size resource number, FB 69 F7 DC.
Bytes WriteMonoMiscRecord(int16_t version, int16_t smb_number);

// The dot-size resource this engine reads is written by the dot-size writers
// (reswriter/DotSizeWriter.h: WriteSmbUntagged, WriteSmbV0, WriteSmbV2, WriteSmbV3, WriteSmbV4).

} // namespace hl::res
