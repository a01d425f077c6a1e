/*
 * Dumps halftoned lines to a file and turns a line into palette indices with a matching colour
 * map. The dump's constructor writes the header, Out appends every buffered line, and Flush adds
 * the trailer and goes back to store the line count in the header. One failed write stops further
 * writing. TiffPaletteRow and TiffPaletteOf must agree on the index bit of each plane, so change
 * them together.
 */
#include "halftone-tool/output/HtOutputs.h"

#include "common/PdError.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace hl::genB {

// A factor below 1 counts as 1, so the block is never empty and the slot has a real address.
NullOutCL::NullOutCL(int32_t bits, int32_t planes, int32_t width, int32_t linesPerCall)
    : m_block(size_t(std::max(bits, 1)) * size_t(std::max(planes, 1)) * size_t(std::max(width, 1)) *
              size_t(std::max(linesPerCall, 1))) {
    m_slot[0] = m_block.data();
}

HtOutCL::HtOutCL(const std::string& path, int32_t planes, int32_t width, int32_t planeStride,
                 int32_t linesPerCall, int32_t bits, int32_t hres, int32_t vres)
    : m_geometry{planes, width, bits, planeStride, hres, vres} {
    // Tested before fopen, because mode "wb" would already have emptied an existing file.
    if (!m_geometry.Valid() || linesPerCall < 1) {
        std::fprintf(stderr, "HtOut parameter error\n");
        throw pd::PdError(pd::kPdInvalid);
    }
    m_file.reset(std::fopen(path.c_str(), "wb"));
    if (m_file == nullptr) {
        std::fprintf(stderr, "HtOut can not open file %s\n", path.c_str());
        throw pd::PdError(pd::kPdOpenFailed);
    }
    const size_t lineBytes = size_t(m_geometry.LineBytes());
    // The last plane needs only its dots, not a full stride: 4 planes at stride 100 with 90 line
    // bytes need 390, and the buffer takes the larger 400.
    const size_t lineSize = size_t(planes - 1) * size_t(planeStride) + lineBytes;
    m_buffers.assign(size_t(linesPerCall), std::vector<uint8_t>(std::max<size_t>(
                                               lineSize, size_t(planes) * size_t(planeStride))));
    for (auto& b : m_buffers) {
        m_slot.push_back(b.data());
    }
    m_line.reserve(size_t(planes) * lineBytes);
    const std::vector<uint8_t> head = road::H2oHeader(m_geometry, 0);
    if (!write(head.data(), head.size())) {
        throw pd::PdError(pd::kPdWriteFailed);
    }
}

bool HtOutCL::write(const void* bytes, size_t count) {
    if (m_failed || m_file == nullptr) {
        return false;
    }
    if (std::fwrite(bytes, 1, count, m_file.get()) != count) {
        std::fputs("HtOut write error\n", stderr);
        m_failed = true;
    }
    return !m_failed;
}

uint8_t** HtOutCL::GetBuffer() {
    return Ok() ? m_slot.data() : nullptr;
}

uint8_t** HtOutCL::Out(uint8_t** slot) {
    if (!Ok() || slot != m_slot.data()) {
        return nullptr;
    }
    for (uint8_t* line : m_slot) {
        m_line.clear();
        road::AppendH2oLine(m_line, m_geometry, line);
        if (!write(m_line.data(), m_line.size())) {
            return nullptr;
        }
        ++m_lines;
    }
    return m_slot.data();
}

int32_t HtOutCL::Flush() {
    if (m_flushed >= 0) {
        return m_flushed;
    }
    // The trailer comes first, while the file position is still at the end; the seek then moves it
    // into the header. After an earlier failure write answers false, which also keeps fseek from a
    // null file.
    bool ok = write(h2o::kTrailer, sizeof h2o::kTrailer);
    uint8_t count[4];
    StoreBE32(count, m_lines);
    ok = ok && std::fseek(m_file.get(), long(h2o::kLines), SEEK_SET) == 0 && write(count, 4);
    // release keeps the deleter from closing the file twice and leaves m_file null, so GetBuffer
    // and Out answer null from here on.
    if (m_file != nullptr && std::fclose(m_file.release()) != 0) {
        ok = false;
    }
    m_flushed = ok ? 1 : 0;
    return m_flushed;
}

void TiffPaletteRow(const uint8_t* line, int32_t planes, int32_t width, int32_t bitOffset,
                    int32_t planeStride, uint8_t* row) {
    auto dot = [&](int32_t plane, int32_t x) {
        // The high bit is the leftmost dot: offset 3 and x 6 give bit 9, which is byte 1 under
        // mask 0x40.
        const int32_t bit = bitOffset + x;
        return (line[size_t(plane) * size_t(planeStride) + size_t(bit / 8)] &
                (0x80 >> (bit % 8))) != 0;
    };
    if (planes == 6) {
        static constexpr uint8_t kWeight[6] = {1, 4, 16, 32, 2, 8};
        for (int32_t x = 0; x < width; ++x) {
            uint8_t v = 0;
            for (int32_t p = 0; p < 6; ++p) {
                v |= dot(p, x) ? kWeight[p] : 0;
            }
            row[x] = v;
        }
        return;
    }
    std::memset(row, 0, size_t(width + 1) / 2);
    for (int32_t x = 0; x < width; ++x) {
        uint8_t v = 0;
        for (int32_t p = 0; p < planes && p < 4; ++p) {
            v |= dot(p, x) ? uint8_t(1 << p) : 0;
        }
        // Indices 5 and 8 of the first two pixels make 0x58; the OR relies on the cleared row.
        row[x / 2] |= x % 2 == 0 ? uint8_t(v << 4) : v;
    }
}

TiffPalette TiffPaletteOf(int32_t planes) {
    TiffPalette t;
    auto set = [&](size_t i, uint16_t r, uint16_t g, uint16_t b) {
        t.red[i] = r;
        t.green[i] = g;
        t.blue[i] = b;
    };
    if (planes == 1) {
        set(0, 0xFFFF, 0xFFFF, 0xFFFF);
        set(1, 0, 0, 0);
        for (size_t i = 2; i < 256; ++i) {
            set(i, 0xFFFF, 0, 0);
        }
    } else if (planes == 4) {
        // Index bits: 1 C, 2 M, 4 Y, 8 K.
        for (size_t i = 0; i < 15; ++i) {
            // Black dims the rest: index 9 (C and K) gives red 0, green and blue 0x1919. Index 7
            // comes out as 0 here and is raised to 0x3232 after the loop.
            const uint16_t on = i < 8 ? 0xFFFF : 0x1919;
            set(i, (i & 1) ? 0 : on, (i & 2) ? 0 : on, (i & 4) ? 0 : on);
        }
        set(7, 0x3232, 0x3232, 0x3232);
        set(15, 0, 0, 0);
        for (size_t i = 16; i < 256; ++i) {
            set(i, 0x0A0A, 0x0A0A, 0x0A0A);
        }
    } else if (planes == 6) {
        // Index bits: 1 C, 2 c, 4 M, 8 m, 16 Y, 32 K.
        for (size_t i = 0; i < 64; ++i) {
            const bool k = (i & 32) != 0;
            const uint16_t white = k ? 0x3232 : 0xFFFF;
            const uint16_t light = k ? 0x1919 : 0x7F7F;
            auto channel = [&](bool dark, bool pale) -> uint16_t {
                // A dark dot hides a pale one: index 2 gives red 0x7F7F, index 3 red 0, index 34
                // (c and K) red 0x1919.
                return dark ? 0 : pale ? light : white;
            };
            const uint16_t blue = (i & 16) ? 0 : (k ? 0x1919 : 0xFFFF);
            set(i, channel(i & 1, i & 2), channel(i & 4, i & 8), blue);
        }
        set(21, 0x6464, 0x6464, 0x6464);
        set(53, 0, 0, 0);
        for (size_t i = 64; i < 256; ++i) {
            set(i, 0x0A0A, 0x0A0A, 0x0A0A);
        }
    }
    // Another plane count leaves every entry 0.
    return t;
}

} // namespace hl::genB
