/*
 * Turns slots of halftoned plane lines into TIFF rows, or for one class into empty files. Each
 * constructor checks its geometry, opens its files and allocates the slot that GetBuffer hands
 * out. In the classes that write rows, Out wants the same pointer back, converts each line and
 * passes the rows to writeRow. The index given to writeRow is the order in which openTiff
 * succeeded, so opening and writing must number the files alike. A failed row is latched in
 * m_failed, which refuses later rows and makes Flush return 0.
 */
#include "halftone-tool/output/TiffOutputs.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace hl::genB {

using pd::PdError;

std::string TiffPlaneName(const std::string& pattern, int32_t number) {
    const size_t at = pattern.find("%d");
    if (at == std::string::npos) {
        return pattern;
    }
    return pattern.substr(0, at) + std::to_string(number) + pattern.substr(at + 2);
}

bool TiffOutBase::allocate(size_t lines, size_t bytes) {
    try {
        // At least one line is made, so GetBuffer has a first pointer even for a count of 0. The
        // pointers are taken once all lines exist, and m_slot is appended to, so this is to be
        // called once per object.
        m_lines.assign(std::max<size_t>(lines, 1), std::vector<uint8_t>(bytes, 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (auto& l : m_lines) {
        m_slot.push_back(l.data());
    }
    return true;
}

bool TiffOutBase::openTiff(const std::string& name, TiffRW::TiffType type, int32_t width,
                           int32_t height, const TiffPalette* palette) {
    auto file = InitLibTiff();
    if (file->Open(name, TiffRW::Write) != 1) {
        return false;
    }
    try {
        if (palette != nullptr) {
            // The colour map goes with the header.
            file->SetParams(width, height, type);
            file->SetPallet(palette->red.data(), palette->green.data(), palette->blue.data());
            file->WriteHeader();
        } else {
            file->SetParams(width, height, type);
        }
    } catch (const pd::PdError&) {
        return false;
    }
    // Kept only after the parameters were accepted, so m_files holds no half-made entry and its
    // indexes stay in step with the files.
    m_files.push_back(std::move(file));
    return true;
}

bool TiffOutBase::writeRow(size_t file, const uint8_t* row) {
    // An index past the opened files counts as a failure too. The message appears for the first
    // failure only.
    if (m_failed || file >= m_files.size() || m_files[file]->Write1Line(row) != 1) {
        if (!m_failed) {
            std::fputs("TiffOut write error\n", stderr);
        }
        m_failed = true;
        return false;
    }
    return true;
}

int32_t TiffOutBase::Flush() {
    // The first call closes the files and fixes the answer; later calls repeat it.
    if (m_flushed < 0) {
        for (auto& f : m_files) {
            f->Close();
        }
        m_flushed = m_failed ? 0 : 1;
    }
    return m_flushed;
}

// ---- One palette TIFF ----------------------------------------------------------------------

TiffOutCL::TiffOutCL(const std::string& path, int32_t planes, int32_t width, int32_t bitOffset,
                     int32_t height, int32_t planeStride, int32_t linesPerCall)
    : m_planes(planes), m_width(width), m_bitOffset(bitOffset), m_planeStride(planeStride) {
    if (planes != 1 && planes != 4 && planes != 6) {
        throw PdError(pd::kPdOutPlanes);
    }
    // One bit per dot, starting bitOffset bits into the plane: width 100 at offset 5 needs 105
    // bits, so a stride of 13 bytes (104 bits) is refused and 14 passes.
    if (bitOffset < 0 || bitOffset > 7 || width < 1 ||
        int64_t(planeStride) * 8 < int64_t(width) + bitOffset) {
        throw PdError(pd::kPdOutBits);
    }
    const TiffPalette palette = TiffPaletteOf(planes);
    if (!openTiff(path, planes == 6 ? TiffRW::Palette8 : TiffRW::Palette4, width, height,
                  &palette)) {
        throw PdError(pd::kPdOpenFailed);
    }
    if (!allocate(size_t(linesPerCall), size_t(planes) * size_t(planeStride))) {
        throw PdError(pd::kPdNoMemory);
    }
    // The row size is asked of the opened file, so this must come after openTiff.
    m_row.assign(size_t(m_files[0]->ReqBufferSize()), 0);
}

uint8_t** TiffOutCL::Out(uint8_t** slot) {
    if (slot != m_slot.data()) {
        return nullptr;
    }
    for (uint8_t* line : m_slot) {
        TiffPaletteRow(line, m_planes, m_width, m_bitOffset, m_planeStride, m_row.data());
        if (!writeRow(0, m_row.data())) {
            return nullptr;
        }
    }
    return m_slot.data();
}

// ---- One grey TIFF per plane ---------------------------------------------------------------

McTiffOutCL::McTiffOutCL(const std::string& pattern, int32_t planes, int32_t width,
                         int32_t bitOffset, int32_t height, int32_t planeStride, int32_t bits,
                         int32_t linesPerCall)
    : m_planes(planes), m_width(width), m_planeStride(planeStride), m_bits(bits) {
    if (planes < 1 || planes > 16) {
        throw PdError(pd::kPdOutPlanes);
    }
    if (bitOffset != 0 || (bits != 1 && bits != 2) ||
        int64_t(planeStride) * 8 < int64_t(width) * bits) {
        throw PdError(pd::kPdOutBits);
    }
    for (int32_t p = 0; p < planes; ++p) {
        if (!openTiff(TiffPlaneName(pattern, p), TiffRW::Gray8, width, height)) {
            throw PdError(pd::kPdOpenFailed);
        }
    }
    if (!allocate(size_t(linesPerCall), size_t(planes) * size_t(planeStride))) {
        throw PdError(pd::kPdNoMemory);
    }
    const int32_t levels = 1 << bits;
    for (int32_t v = 0; v < levels; ++v) {
        // With 2 bits the codes 0 to 3 become 0, 64, 128 and 255; with 1 bit, 0 and 255. The top
        // code is set apart because 3 * 256 / 4 would stop at 192.
        m_levels.push_back(v == levels - 1 ? 255 : uint8_t(v * 256 / levels));
    }
    m_row.assign(size_t(width), 0);
}

uint8_t** McTiffOutCL::Out(uint8_t** slot) {
    if (slot != m_slot.data()) {
        return nullptr;
    }
    const uint32_t mask = (1u << m_bits) - 1;
    for (uint8_t* line : m_slot) {
        for (int32_t p = 0; p < m_planes; ++p) {
            const uint8_t* plane = line + size_t(p) * size_t(m_planeStride);
            for (int32_t x = 0; x < m_width; ++x) {
                const int32_t bit = x * m_bits;
                // The leftmost dot sits in the high bits: with 2 bits, x = 5 starts at bit 10, so
                // byte 1 is shifted right by 8 - 2 - 2 = 4. Dots of one or two bits never straddle
                // a byte.
                m_row[size_t(x)] = m_levels[(plane[bit / 8] >> (8 - m_bits - bit % 8)) & mask];
            }
            if (!writeRow(size_t(p), m_row.data())) {
                return nullptr;
            }
        }
    }
    return m_slot.data();
}

// ---- Four-bit dots -------------------------------------------------------------------------

uint8_t Dot6TiffOutCL::Level(uint8_t code) {
    // Only the low four bits count, so 0x12 is read as 2 and gives 170.
    switch (code & 0xF) {
    case 1:
        return 85;
    case 2:
        return 170;
    case 4:
        return 42;
    case 8:
        return 128;
    case 10:
        return 213;
    case 15:
        return 255;
    default:
        return 0;
    }
}

Dot6TiffOutCL::Dot6TiffOutCL(const std::string& pattern, int32_t planes, int32_t width,
                             int32_t bitOffset, int32_t, int32_t planeStride, int32_t bits,
                             int32_t linesPerCall) {
    if (bits != 4) {
        throw PdError(pd::kPdNoMemory);
    }
    if (planes < 1 || planes > 16) {
        throw PdError(pd::kPdOutPlanes);
    }
    if (bitOffset != 0) {
        throw PdError(pd::kPdOutBits);
    }
    for (int32_t p = 0; p < planes; ++p) {
        const std::string name = TiffPlaneName(pattern, p);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            std::fprintf(stderr, "TiffOut can not create file %s\n", name.c_str());
            throw PdError(pd::kPdOpenFailed);
        }
        ::close(fd);
    }
    // The larger of the given stride and the packed size is taken, so a small stride still leaves
    // room for the dots: width 101 needs (404 + 7) / 8 = 51 bytes a plane.
    const size_t bytes = std::max(size_t(planes) * size_t(std::max(planeStride, 0)),
                                  size_t(planes) * ((size_t(std::max(width, 0)) * 4 + 7) / 8));
    if (!allocate(size_t(linesPerCall), bytes)) {
        throw PdError(pd::kPdNoMemory);
    }
}

// ---- One-bit planes ------------------------------------------------------------------------

Tiff2bOut::Tiff2bOut(const std::string& pattern, int32_t planes, int32_t width, int32_t height,
                     int32_t planeStride, int32_t bits, int32_t count, const int32_t* list)
    : m_width(width), m_planeStride(planeStride), m_bits(bits) {
    if (count < 0) {
        throw PdError(pd::kPdInvalid);
    }
    if (bits < 1 || bits > 2 || width < 1 || planes < 1 ||
        int64_t(planeStride) * 8 < int64_t(width) * bits) {
        throw PdError(pd::kPdOpenFailed);
    }
    if (count == 0) {
        for (int32_t p = 0; p < planes; ++p) {
            m_list.push_back(p);
        }
    } else {
        m_list.assign(list, list + count);
    }
    for (int32_t entry : m_list) {
        if (entry >= planes || entry < -1) {
            throw PdError(pd::kPdOpenFailed);
        }
    }
    const int32_t n = int32_t(m_list.size());
    for (int32_t j = 0; j < bits; ++j) {
        for (int32_t k = 0; k < n; ++k) {
            // Opened in the order of their numbers, so that j * n + k is also the index in m_files
            // that Out uses. With 2 bits and 3 listed planes, files 0 to 2 take the high bits and
            // 3 to 5 the low ones.
            if (!openTiff(TiffPlaneName(pattern, j * n + k), TiffRW::Bit1, width, height)) {
                std::fprintf(stderr, "TiffOut can not open file %s\n",
                             TiffPlaneName(pattern, j * n + k).c_str());
                throw PdError(pd::kPdOpenFailed);
            }
        }
    }
    if (!allocate(1, size_t(planes) * size_t(planeStride))) {
        throw PdError(pd::kPdOpenFailed);
    }
    m_row.assign((size_t(width) + 7) / 8, 0);
}

uint8_t** Tiff2bOut::Out(uint8_t** slot) {
    if (slot != m_slot.data()) {
        return nullptr;
    }
    const uint8_t* line = m_slot[0];
    const int32_t n = int32_t(m_list.size());
    for (int32_t j = 0; j < m_bits; ++j) {
        for (int32_t k = 0; k < n; ++k) {
            // The row is reused and bits are only ORed in below, so it must be cleared each time;
            // a plane of -1 is written as this blank row.
            std::fill(m_row.begin(), m_row.end(), 0);
            const int32_t plane = m_list[size_t(k)];
            if (plane >= 0) {
                const uint8_t* src = line + size_t(plane) * size_t(m_planeStride);
                for (int32_t x = 0; x < m_width; ++x) {
                    // For a 2-bit dot at x = 5 and j = 1 this is bit 11: byte 1, mask 0x10.
                    const int32_t bit = x * m_bits + (m_bits == 2 ? j : 0);
                    if (src[bit / 8] & (0x80 >> (bit % 8))) {
                        m_row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                    }
                }
            }
            if (!writeRow(size_t(j * n + k), m_row.data())) {
                return nullptr;
            }
        }
    }
    return m_slot.data();
}

} // namespace hl::genB
