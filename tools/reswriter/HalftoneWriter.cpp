#include "reswriter/HalftoneWriter.h"

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstddef>

namespace hl::res {

namespace {

void put16(Bytes& b, size_t at, uint32_t v) {
    hl::StoreLE16(b.data() + at, static_cast<uint16_t>(v));
}

void put32(Bytes& b, size_t at, uint32_t v) {
    hl::StoreLE32(b.data() + at, v);
}

void putStarts(Bytes& b, size_t at, const StartList& list) {
    for (size_t k = 0; k < list.size(); ++k) {
        put16(b, at + 4 * k, static_cast<uint16_t>(list[k].first));
        put16(b, at + 4 * k + 2, static_cast<uint16_t>(list[k].second));
    }
}

size_t align4(size_t n) {
    return (n + 3) & ~size_t{3};
}

} // namespace

std::vector<int16_t> InterleaveMask(const std::vector<int16_t>& rows, int32_t width,
                                    int32_t height) {
    const size_t w = static_cast<size_t>(width);
    const size_t cells = w * static_cast<size_t>(height);
    std::vector<int16_t> out(cells + 2, 0);
    for (size_t r = 0; r < static_cast<size_t>(height); ++r) {
        for (size_t c = 0; c < w; ++c) {
            out[(r - r % 2) * w + 2 * c + r % 2] = rows[r * w + c];
        }
    }
    if (cells >= 2) {
        out[cells] = out[0];
        out[cells + 1] = out[1];
    }
    return out;
}

Bytes WriteDitherMask(const DitherMaskRes& m) {
    const bool v2 = m.version == 2;
    const size_t lists_end = v2 ? 132 : 99;
    const size_t offset = m.data_offset >= 0 ? static_cast<size_t>(m.data_offset) : lists_end;
    const std::vector<int16_t> values =
        m.interleaved ? InterleaveMask(m.rows, m.width, m.height) : m.rows;
    Bytes b(std::max(offset, lists_end) + 2 * values.size(), 0);
    for (size_t i = 0; i < 4; ++i) {
        b[4 + i] = m.tag[i];
    }
    b[8] = m.format;
    b[9] = static_cast<uint8_t>(m.version);
    put16(b, 10, static_cast<uint32_t>(offset));
    put16(b, 12, static_cast<uint32_t>(m.width));
    put16(b, 14, static_cast<uint32_t>(m.height));
    b[22] = m.value_size;
    b[23] = m.byte23;
    if (v2) {
        b[24] = m.flag_b;
        b[25] = m.byte25_v2;
    } else {
        b[25] = m.interleaved ? 1 : m.flag_b;
    }
    b[26] = m.flag_a;
    putStarts(b, v2 ? 32 : 31, m.starts4);
    putStarts(b, v2 ? 48 : 47, m.starts6);
    putStarts(b, v2 ? 72 : 71, m.starts7);
    if (v2) {
        putStarts(b, 100, m.starts8);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        put16(b, offset + 2 * i, static_cast<uint16_t>(values[i]));
    }
    return b;
}

HtRecord HtDotRateRecord(int32_t itf_colour_index, int32_t size_num,
                         const std::vector<uint16_t>& rates, int32_t rows, int32_t full_scale) {
    HtRecord r;
    r.kind = 0x10001u + static_cast<uint32_t>(itf_colour_index);
    r.data.assign(16 + 2 * rates.size(), 0);
    put32(r.data, 0, 1);
    r.data[4] = static_cast<uint8_t>(size_num);
    r.data[5] = 2;
    put16(r.data, 8, static_cast<uint32_t>(full_scale));
    put16(r.data, 10, static_cast<uint32_t>(rows));
    for (size_t i = 0; i < rates.size(); ++i) {
        put16(r.data, 16 + 2 * i, rates[i]);
    }
    return r;
}

HtRecord HtGridRecord(const std::vector<uint8_t>& levels) {
    HtRecord r;
    r.kind = 0x20001;
    r.data.assign(align4(6 + levels.size()), 0);
    put32(r.data, 0, 1);
    put16(r.data, 4, static_cast<uint32_t>(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i) {
        r.data[6 + i] = levels[i];
    }
    return r;
}

HtRecord HtMaskRecord(int32_t width, int32_t height, const std::vector<int16_t>& stored,
                      uint8_t layout_byte, uint16_t word10) {
    HtRecord r;
    r.kind = 0x30001;
    r.data.assign(align4(16 + 2 * stored.size()), 0);
    put32(r.data, 0, 1);
    put16(r.data, 4, static_cast<uint32_t>(width));
    put16(r.data, 6, static_cast<uint32_t>(height));
    r.data[8] = 1;
    r.data[9] = layout_byte;
    put16(r.data, 10, word10);
    for (size_t i = 0; i < stored.size(); ++i) {
        put16(r.data, 16 + 2 * i, static_cast<uint16_t>(stored[i]));
    }
    return r;
}

HtRecord HtStartRecord(int32_t itf_colour_index, uint16_t h, uint16_t v) {
    HtRecord r;
    r.kind = 0x30003u + static_cast<uint32_t>(itf_colour_index);
    r.data.assign(8, 0);
    put32(r.data, 0, 1);
    put16(r.data, 4, h);
    put16(r.data, 6, v);
    return r;
}

HtRecord HtColourTableRecord(int32_t g, uint8_t output_type, const std::vector<uint8_t>& inks8,
                             uint32_t kind) {
    HtRecord r;
    r.kind = kind;
    r.data.assign(16 + inks8.size(), 0);
    put32(r.data, 0, 1);
    r.data[4] = 8;
    r.data[5] = output_type;
    put16(r.data, 6, static_cast<uint32_t>(g));
    for (size_t i = 0; i < inks8.size(); ++i) {
        r.data[16 + i] = inks8[i];
    }
    return r;
}

Bytes WriteHtData(const std::vector<HtRecord>& records) {
    Bytes out;
    for (const HtRecord& r : records) {
        const size_t at = out.size();
        out.resize(at + 8 + r.data.size(), 0);
        put32(out, at, r.kind);
        put32(out, at + 4, static_cast<uint32_t>(r.data.size()));
        std::copy(r.data.begin(), r.data.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 8));
    }
    out.resize(out.size() + 8, 0);
    return out;
}

} // namespace hl::res
