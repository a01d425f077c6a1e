// Writers of the resources of the monochrome error-diffusion engine: the matrix index, the
// dispersed matrix (tagged and plain forms), the misc record of a LUT and the dot-size (dot
// rate) resource in the forms that engine reads.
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

// Dot-size resource. Rates are per level: small, middle, large.
using RateTriple = std::array<uint32_t, 3>;
struct MonoDotSize {
    int32_t version = 0; // -1 (untagged), 0, 2, 3 or 4
    int32_t levels = 256;
    int32_t bits = 8;            // 8 or 16 bits per rate (version 2: table 1; versions 3, 4)
    int32_t shift = 0;           // versions 3, 4
    int32_t full_scale_flag = 0; // versions 3, 4
    std::vector<RateTriple> table1;
    // Version 2 only: 0 none, 1 (small), 2 (small and large) or 3 rates per level, 16-bit.
    int32_t second_kind = 0;
    std::vector<RateTriple> table2;
    int32_t size_count = 3; // written as given (readers want 3)
};
Bytes WriteMonoDotSize(const MonoDotSize& d);

// A dot-size table of `levels` rows rising linearly: rate r of level i is
// full_scale * i * weight[r] / (levels - 1), rounded down.
std::vector<RateTriple> LinearRates(int32_t levels, uint32_t full_scale,
                                    const std::array<uint32_t, 3>& weight_per_mille);

} // namespace hl::res
