/*
 * Writes halftoned lines to a printer stream file through one shared line buffer: the caller fills
 * what GetBuffer returns and hands the same slot to Out, which sends the line at once. The SMwCL
 * constructor opens the file, sets the geometry and writes the set-up block, in that order,
 * because each step needs what the earlier ones stored. Every byte goes through write, where the
 * first failure is latched and stops later output. Flush must end the job, since the destructor
 * closes the file without padding or end block.
 */
#include "halftone-tool/output/SimplePrn.h"

#include "common/PdError.h"
#include "foundation/ByteOrder.h"
#include "microweave/OutputType.h"

#include <algorithm>
#include <cstring>

namespace hl::genB {

SimplePrn::~SimplePrn() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

int32_t SimplePrn::OutFileOpen(const std::string& name) {
    m_file = std::fopen(name.c_str(), "wb");
    if (m_file == nullptr) {
        std::fprintf(stderr, "SimplePrn can not open file %s\n", name.c_str());
        return 0;
    }
    return 1;
}

bool SimplePrn::SetParam(int32_t width, int32_t planes, int32_t planeStride, int32_t left,
                         int32_t top, int32_t dotSize) {
    m_width = width;
    // At 2 bits per dot a width of 5 takes (10 + 7) / 8 = 2 bytes; the 64-bit product keeps a
    // large width from overflowing. The limit of 0xFFFF below comes from the raster command, which
    // carries this count in 16 bits.
    m_lineBytes = int32_t((int64_t(std::max(width, 0)) * 2 + 7) / 8);
    m_planes = planes;
    m_planeStride = planeStride;
    m_left = left;
    m_top = top;
    m_dotSize = dotSize;
    m_lines = 0;
    if (planes < 1 || planes > 6 || width < 1 || (planes > 1 && planeStride < m_lineBytes) ||
        m_lineBytes > 0xFFFF) {
        m_failed = true;
        return false;
    }
    m_line.assign(planes == 1 ? size_t(m_lineBytes) : size_t(planes) * size_t(planeStride), 0);
    return true;
}

bool SimplePrn::write(const uint8_t* bytes, size_t count) {
    if (!Ok()) {
        return false;
    }
    if (std::fwrite(bytes, 1, count, m_file) != count) {
        std::fputs("SimplePrn write error\n", stderr);
        m_failed = true;
    }
    return !m_failed;
}

bool SimplePrn::writeLE32(std::initializer_list<uint8_t> head, int32_t value) {
    uint8_t bytes[9];
    std::copy(head.begin(), head.end(), bytes);
    StoreLEI32(bytes + head.size(), value);
    return write(bytes, head.size() + 4);
}

bool SimplePrn::InitUnit() {
    uint8_t ini[sizeof kSimpleIniData];
    std::memcpy(ini, kSimpleIniData, sizeof ini);
    ini[kSimpleDotSizeAt] = uint8_t(m_dotSize);
    return write(ini, sizeof ini);
}

bool SimplePrn::Set1LineData() {
    const int32_t move = m_lines == 0 ? m_top : 1;
    if (move > 0 && !writeLE32({0x1B, 0x28, 0x76, 0x04, 0x00}, move)) {
        return false;
    }
    for (int32_t p = 0; p < m_planes; ++p) {
        // Repeated for each plane, because the carriage return after the previous plane takes the
        // position back to the start of the line.
        if (m_left > 0 && !writeLE32({0x1B, 0x28, 0x24, 0x04, 0x00}, m_left)) {
            return false;
        }
        // ESC i, colour, no compression, 2 bits, bytes of the line, one line.
        uint8_t head[9] = {0x1B, 0x69, kSimpleColorCode[p], 0x00, 0x02};
        StoreLE16(head + 5, uint16_t(m_lineBytes));
        StoreLE16(head + 7, 1);
        const uint8_t cr = 0x0D;
        if (!write(head, sizeof head) ||
            !write(m_line.data() + size_t(p) * size_t(m_planeStride), size_t(m_lineBytes)) ||
            !write(&cr, 1)) {
            return false;
        }
    }
    ++m_lines;
    return true;
}

bool SimplePrn::DataEnd() {
    std::fill(m_line.begin(), m_line.end(), 0);
    bool ok = Set1LineData();
    // 752 is 16 x 47, so padding runs 16 steps past the last full one: 100 lines and the blank one
    // above make 101, and 47 x (853 / 47) = 846 is the target.
    const int32_t target = kSimplePageStep * ((m_lines + 752) / kSimplePageStep);
    while (ok && m_lines < target) {
        ok = Set1LineData();
    }
    ok = ok && write(kSimpleEndData, sizeof kSimpleEndData);
    // Buffered bytes may fail only now, so the close has a say in the result. The null set below
    // keeps the destructor from closing twice.
    if (m_file != nullptr && std::fclose(m_file) != 0) {
        ok = false;
    }
    m_file = nullptr;
    return ok;
}

int32_t SimpleDotSize(int32_t microDot) {
    return microDot >= 100 && microDot <= 199 ? microDot - 100 : microDot;
}

SMwCL::SMwCL(int32_t hres, int32_t vres, const HtInternalParamST& ip, const std::string& file) {
    if (m_prn.OutFileOpen(file) == 0) {
        throw pd::PdError(pd::kPdOpenFailed);
    }
    const int32_t left = int32_t(hres * ip.left_margin / 25.4);
    const int32_t top = int32_t(vres * ip.top_margin / 25.4);
    if (!m_prn.SetParam(ip.line_width, hl::mw::HtOutputType::PlanesOf(ip.output), ip.plane_stride,
                        left, top, SimpleDotSize(ip.micro_dot))) {
        throw pd::PdError(pd::kPdInvalid);
    }
    if (!m_prn.InitUnit()) {
        throw pd::PdError(pd::kPdWriteFailed);
    }
    m_slot[0] = m_prn.LineBuffer();
}

uint8_t** SMwCL::GetBuffer() {
    return m_prn.Ok() ? m_slot.data() : nullptr;
}

uint8_t** SMwCL::Out(uint8_t** slot) {
    if (slot != m_slot.data() || !m_prn.Set1LineData()) {
        return nullptr;
    }
    return m_slot.data();
}

int32_t SMwCL::Flush() {
    if (m_flushed < 0) {
        m_flushed = m_prn.Ok() && m_prn.DataEnd() ? 1 : 0;
    }
    return m_flushed;
}

} // namespace hl::genB
