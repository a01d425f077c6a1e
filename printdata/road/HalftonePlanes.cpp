/*
 * Gathers a raster's ink planes in memory and writes them out as one dump at the end. Begin fixes
 * the geometry and starts afresh, Add packs each line into the current block, and Write sends the
 * header, the blocks in order and the trailer. The flag m_begun ties them together: Begin sets it
 * only for a valid geometry, and a refused line or a lack of memory clears it. From then until
 * another Begin, Add ignores lines and Write refuses.
 */
#include "road/HalftonePlanes.h"

#include "foundation/ByteOrder.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace hl::road {

namespace {

// The bytes of one block of collected lines (at least one line).
constexpr size_t kBlockBytes = size_t(4) << 20;

} // namespace

// The buffer starts zeroed, so bytes no field covers, such as 4 to 7 after the magic, stay zero.
std::vector<uint8_t> H2oHeader(const PlaneGeometry& g, uint32_t lines) {
    std::vector<uint8_t> head(h2o::kHeaderSize, 0);
    std::memcpy(head.data(), h2o::kMagic, sizeof h2o::kMagic);
    StoreBE32(head.data() + h2o::kPlanes, uint32_t(g.planes));
    StoreBE32(head.data() + h2o::kBits, uint32_t(g.bits));
    StoreBE32(head.data() + h2o::kWidth, uint32_t(g.width));
    StoreBE32(head.data() + h2o::kLineBytes, uint32_t(g.LineBytes()));
    StoreBE32(head.data() + h2o::kLines, lines);
    StoreBE32(head.data() + h2o::kVres, uint32_t(g.vres));
    StoreBE32(head.data() + h2o::kHres, uint32_t(g.hres));
    return head;
}

// Padding between planes is dropped: with 90 line bytes and a stride of 100, bytes 0 to 89, 100 to
// 189 and so on are kept.
void AppendH2oLine(std::vector<uint8_t>& to, const PlaneGeometry& g, const uint8_t* line) {
    const size_t bytes = size_t(g.LineBytes());
    for (int32_t p = 0; p < g.planes; ++p) {
        const uint8_t* plane = line + size_t(p) * size_t(g.planeStride);
        to.insert(to.end(), plane, plane + bytes);
    }
}

std::unique_ptr<HalftonePlanes> HalftonePlanes::ForJob() {
    const char* file = std::getenv(kHalftonePlanesVariable);
    if (file == nullptr || *file == 0) {
        return nullptr;
    }
    return std::make_unique<HalftonePlanes>(file);
}

void HalftonePlanes::Begin(PlaneGeometry g) {
    m_geometry = g;
    m_strideOfLength = g.planeStride == 0;
    if (m_strideOfLength) {
        // Valid refuses a stride of 0 for several planes, so the tightest stride stands in until
        // Add derives the real one.
        m_geometry.planeStride = g.LineBytes(); // checked against each line's length in Add
    }
    m_begun = m_geometry.Valid();
    m_lines = 0;
    m_blocks.clear();
}

void HalftonePlanes::Add(const uint8_t* line, size_t length) {
    if (!m_begun || line == nullptr) {
        return;
    }
    if (m_strideOfLength) {
        m_geometry.planeStride = int32_t(length / size_t(m_geometry.planes));
    }
    // The last plane needs no padding: 4 planes of 90 bytes at stride 100 need 3 x 100 + 90 = 390
    // bytes.
    const size_t needed = size_t(m_geometry.planes - 1) * size_t(m_geometry.planeStride) +
                          size_t(m_geometry.LineBytes());
    if (length < needed || m_geometry.planeStride < m_geometry.LineBytes()) {
        m_begun = false;
        m_blocks = {};
        return;
    }
    try {
        const size_t lineSize = size_t(m_geometry.planes) * size_t(m_geometry.LineBytes());
        // A line must fit the capacity left, so appending never reallocates a block; lines of
        // 3,000,000 bytes get one block each.
        if (m_blocks.empty() || m_blocks.back().size() + lineSize > m_blocks.back().capacity()) {
            m_blocks.emplace_back().reserve(std::max(kBlockBytes, lineSize));
        }
        AppendH2oLine(m_blocks.back(), m_geometry, line);
        ++m_lines;
    } catch (const std::bad_alloc&) {
        // The planes are a test's view of the job: without memory for them the job goes on
        // and no planes file is written.
        m_begun = false;
        m_blocks = {};
    }
}

std::error_code HalftonePlanes::Write() const {
    if (!m_begun) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    try {
        const std::vector<uint8_t> head = H2oHeader(m_geometry, m_lines);
        // The lines go from where they were collected: a job's planes are not copied again.
        return WriteFileAtomicallyWith(m_file, [&](int fd) {
            std::error_code ec = WriteAll(fd, head);
            for (size_t b = 0; !ec && b < m_blocks.size(); ++b) {
                ec = WriteAll(fd, m_blocks[b]);
            }
            // The trailer follows only when every block went out.
            return ec ? ec : WriteAll(fd, h2o::kTrailer);
        });
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    } catch (...) {
        return std::make_error_code(std::errc::io_error); // a job never fails for its planes
    }
}

} // namespace hl::road
