#include "reswriter/MonoWriter.h"

#include <cstddef>
#include <utility>

namespace hl::res {

namespace {

void put16(Bytes& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(Bytes& out, size_t at, uint32_t v) {
    for (int32_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void append(Bytes& out, uint32_t v, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void appendTriples(Bytes& out, const std::vector<RateTriple>& rows, int32_t bytes) {
    for (const RateTriple& r : rows) {
        for (uint32_t v : r) {
            append(out, v, bytes);
        }
    }
}

} // namespace

Bytes WriteMonoMatrixIndex(const std::vector<int16_t>& numbers) {
    Bytes out;
    for (int16_t n : numbers) {
        append(out, static_cast<uint16_t>(n), 2);
    }
    append(out, 0xFFFF, 2);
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
    out[4] = 0xCF;
    out[5] = 0xF9;
    out[6] = 0x2E;
    out[7] = 0x47;
    put32(out, 16, level_range);
    put32(out, 20, m.width);
    put32(out, 24, m.height);
    for (uint16_t v : m.values) {
        append(out, v, 2);
    }
    return out;
}

Bytes WriteMonoMatrixPlain(const MonoMatrix& m) {
    Bytes out(4, 0);
    out[0] = static_cast<uint8_t>(m.width >= 255 ? 255 : m.width);
    out[1] = static_cast<uint8_t>(m.height >= 255 ? 255 : m.height);
    for (uint16_t v : m.values) {
        append(out, v, 2);
    }
    return out;
}

Bytes WriteMonoMiscRecord(int16_t version, int16_t smb_number) {
    Bytes out(12, 0);
    put32(out, 0, 4);
    put16(out, 4, static_cast<uint16_t>(version));
    put16(out, 6, static_cast<uint16_t>(smb_number));
    out[8] = 0xFB;
    out[9] = 0x69;
    out[10] = 0xF7;
    out[11] = 0xDC;
    return out;
}

Bytes WriteMonoDotSize(const MonoDotSize& d) {
    Bytes out;
    if (d.version == -1) {
        appendTriples(out, d.table1, 1);
        return out;
    }
    out.assign(d.version == 4 ? 48 : 32, 0);
    out[4] = 0xFB;
    out[5] = 0x69;
    out[6] = 0xF7;
    out[7] = 0xDC;
    put32(out, 8, static_cast<uint32_t>(d.version));
    put16(out, 18, static_cast<uint32_t>(d.levels));
    switch (d.version) {
    case 0:
        put16(out, 16, static_cast<uint32_t>(d.size_count));
        appendTriples(out, d.table1, 1);
        break;
    case 2: {
        out[16] = static_cast<uint8_t>(d.size_count);
        out[17] = static_cast<uint8_t>(d.second_kind);
        out[20] = static_cast<uint8_t>(d.bits / 8);
        out[21] = 2;
        appendTriples(out, d.table1, d.bits / 8);
        for (const RateTriple& r : d.table2) {
            if (d.second_kind == 1) {
                append(out, r[0], 2);
            } else if (d.second_kind == 2) {
                append(out, r[0], 2);
                append(out, r[2], 2);
            } else {
                for (uint32_t v : r) {
                    append(out, v, 2);
                }
            }
        }
        break;
    }
    case 3:
        put16(out, 16, static_cast<uint32_t>(d.size_count));
        put16(out, 20, static_cast<uint32_t>(d.bits));
        put16(out, 22, static_cast<uint32_t>(d.shift));
        put16(out, 24, static_cast<uint32_t>(d.full_scale_flag));
        appendTriples(out, d.table1, d.bits / 8);
        break;
    case 4: {
        put16(out, 20, static_cast<uint32_t>(d.bits));
        put16(out, 22, static_cast<uint32_t>(d.shift));
        put16(out, 24, static_cast<uint32_t>(d.full_scale_flag));
        // Two directory entries: one of another kind, then the rate block.
        put16(out, 34, 2);
        Bytes dir(16, 0);
        dir[0] = 1;
        const uint32_t block = 48 + 16;
        dir[8] = 0;
        for (int32_t i = 0; i < 4; ++i) {
            dir[9 + i] = static_cast<uint8_t>(block >> (8 * i));
        }
        out.insert(out.end(), dir.begin(), dir.end());
        Bytes head(96, 0);
        put16(head, 8, static_cast<uint32_t>(d.size_count));
        out.insert(out.end(), head.begin(), head.end());
        for (int32_t k = 0; k < 3; ++k) {
            for (const RateTriple& r : d.table1) {
                append(out, r[k], 2);
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

std::vector<RateTriple> LinearRates(int32_t levels, uint32_t full_scale,
                                    const std::array<uint32_t, 3>& weight_per_mille) {
    std::vector<RateTriple> rows(static_cast<size_t>(levels));
    for (int32_t i = 0; i < levels; ++i) {
        for (int32_t k = 0; k < 3; ++k) {
            rows[i][k] = static_cast<uint32_t>(static_cast<uint64_t>(full_scale) * i *
                                               weight_per_mille[k] / 1000 / (levels - 1));
        }
    }
    return rows;
}

} // namespace hl::res
