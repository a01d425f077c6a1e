/*
 * Builds small binary resources in memory and returns them by value, with no state kept between
 * calls. BayerMatrix makes a matrix that either matrix writer can take; the two differ in the
 * header they put before the same 16-bit little-endian values. Neither checks that the number of
 * values equals width times height.
 */
#include "reswriter/MonoWriter.h"

#include "engine-b/halftone/DotSizeLayout.h"
#include "foundation/ByteOrder.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/HalftoneWriter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace hl::res {

Bytes WriteMonoMatrixIndex(const std::vector<int16_t>& numbers) {
    Bytes out;
    for (int16_t n : numbers) {
        hl::AppendLE16(out, static_cast<uint16_t>(n));
    }
    // Terminator: a -1 among the numbers would look just like it.
    hl::AppendLE16(out, 0xFFFF);
    return out;
}

MonoMatrix BayerMatrix(int32_t log2_size) {
    MonoMatrix m;
    m.width = m.height = 1u;
    m.values = {0};
    for (int32_t step = 0; step < log2_size; ++step) {
        const uint32_t n = m.width;
        std::vector<uint16_t> next(4 * n * n);
        static constexpr uint16_t kQuadrant[2][2] = {{0, 2}, {3, 1}};
        for (uint32_t y = 0; y < 2 * n; ++y) {
            for (uint32_t x = 0; x < 2 * n; ++x) {
                // Each old value v becomes 4v plus its quadrant's offset, so values stay distinct:
                // {0} gives 0 2 / 3 1, whose next first row is 0 8 2 10. At log2_size 8 the top
                // value is 65535, the most 16 bits hold.
                next[y * 2 * n + x] = static_cast<uint16_t>(4 * m.values[(y % n) * n + x % n] +
                                                            kQuadrant[y / n][x / n]);
            }
        }
        m.width = m.height = 2 * n;
        m.values = std::move(next);
    }
    return m;
}

Bytes WriteMonoMatrixTagged(const MonoMatrix& m, uint32_t level_range) {
    Bytes out(32, 0);
    std::copy(std::begin(genB::kMatrixTag), std::end(genB::kMatrixTag), out.begin() + 4);
    hl::StoreLE32(out.data() + 16, level_range);
    hl::StoreLE32(out.data() + 20, m.width);
    hl::StoreLE32(out.data() + 24, m.height);
    for (uint16_t v : m.values) {
        hl::AppendLE16(out, v);
    }
    return out;
}

Bytes WriteMonoMatrixPlain(const MonoMatrix& m) {
    Bytes out(4, 0);
    // One byte per side, so 255 stands for 255 and anything larger.
    out[0] = static_cast<uint8_t>(m.width >= 255 ? 255 : m.width);
    out[1] = static_cast<uint8_t>(m.height >= 255 ? 255 : m.height);
    for (uint16_t v : m.values) {
        hl::AppendLE16(out, v);
    }
    return out;
}

Bytes WriteMonoMiscRecord(int16_t version, int16_t smb_number) {
    Bytes out(12, 0);
    hl::StoreLE32(out.data(), 4);
    hl::StoreLE16(out.data() + 4, static_cast<uint16_t>(version));
    hl::StoreLE16(out.data() + 6, static_cast<uint16_t>(smb_number));
    std::copy(std::begin(genB::kSmbTag), std::end(genB::kSmbTag), out.begin() + 8);
    return out;
}

} // namespace hl::res
