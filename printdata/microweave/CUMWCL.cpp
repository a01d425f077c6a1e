#include "microweave/CUMWCL.h"

#include "common/JobStream.h"
#include "microweave/MwHost.h"
#include "microweave/OutputType.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace hl::mw {

namespace {

// Paper path of roll paper.
constexpr int32_t kRollPaperPath = 3;
constexpr uint32_t kExtTopBlank = 0x1;
constexpr uint32_t kExtModeVariant = 0x4;
// Blank lines above the page when asked for: 0.127 of the vertical resolution (1/8 inch less a
// little), at most the page can hold.
constexpr double kTopBlankInches = 0.127;

} // namespace

int32_t HtOutputPlanes(int32_t output_type) {
    return HtOutputType::PlanesOf(output_type);
}

TAG_COLOR_DEF MwColorDefOfPlanes(int32_t planes) {
    switch (planes) {
    case 1:
        return 0;
    case 4:
        return 1;
    case 3:
        return 2;
    case 6:
        return 3;
    case 7:
        return 7;
    case 8:
        return 8;
    default:
        return -1;
    }
}

TAG_PAPER_TYPE_DEF MwPaperTypeOf(int32_t media_code) {
    switch (media_code) {
    case 107:
    case 144:
    case 145:
    case 153:
        return 16;
    case 115:
        return 0;
    case 142:
    case 158:
        return 17;
    case 150:
        return 54;
    default:
        return -1;
    }
}

uint32_t MwFlagWordOf(int32_t p_path, uint32_t extension_param) {
    uint32_t flags = 0x90; // microweave, 2 bits per dot
    if (p_path == kRollPaperPath) {
        flags = 0x2090;
    } else if (extension_param & kExtTopBlank) {
        flags = 0x490;
    }
    if (extension_param & kExtModeVariant) {
        flags |= 0x1;
    }
    return flags;
}

uint32_t MwLeftMarginDots(int32_t millimetres, int32_t res) {
    if (millimetres <= 0 || res <= 0) {
        return 0;
    }
    return uint32_t(int64_t(millimetres) * res * 10 / 254);
}

int32_t MwTopBlankLines(const CUMWCLParams& params) {
    if (params.p_path == kRollPaperPath || !(params.extension_param & kExtTopBlank)) {
        return 0;
    }
    return int32_t(params.v_res * kTopBlankInches);
}

CUMWCL::CUMWCL(const CUMWCLParams& params, const std::string& resource_folder, int32_t& result,
               WorkerPool& pool)
    : m_buffer_list(1, nullptr), m_plane_stride(params.plane_stride) {
    result = 0;
    m_colors = HtOutputPlanes(params.output_type);
    const TAG_COLOR_DEF colorDef = MwColorDefOfPlanes(m_colors);
    if (colorDef < 0 || params.plane_stride <= 0 || params.page_lines < 0 || params.h_res <= 0 ||
        params.h_res > 0xFFFF || params.v_res <= 0 || params.v_res > 0xFFFF) {
        return;
    }
    const int32_t blankLines = MwTopBlankLines(params);
    m_page.page_rasters = blankLines + params.page_lines;
    m_page.required_mode = -1;
    m_init.kind = 1;
    m_init.param = &m_page;
    // The left margin is realised by the engine (head position and data shift) from the dots
    // given to MwInit2; the stored lines carry no lead bytes of their own.
    m_block.lead_bytes = 0;
    m_block.line_bytes = params.plane_stride;
    m_block.first_raster = 0;
    m_block.line_count = 1;
    const TAG_PAPER_TYPE_DEF paper = MwPaperTypeOf(params.media_type);
    if (paper < 0 || resource_folder.empty() ||
        resource_folder.size() >= sizeof m_res_ctx.res_dir) {
        return;
    }
    // The job's stream is not inherited by child processes.
    m_res_ctx.spool = pd::OpenJobStream(params.out_file, params.out);
    if (m_res_ctx.spool == nullptr) {
        return;
    }
    // An object whose construction throws is not destroyed: what the destructor would release
    // (the engine, the job file, whose stream buffer goes with the members) is released here.
    try {
        pd::BufferJobStream(m_res_ctx.spool, m_job_buffer);
        std::memcpy(m_res_ctx.res_dir, resource_folder.c_str(), resource_folder.size() + 1);
        m_res_ctx.reserved = 0;
        m_res_ctx.res_folder = 3000;
        const uint32_t flags = MwFlagWordOf(params.p_path, params.extension_param);
        // The engine's left margin is in dots of the horizontal resolution (it takes the head's
        // part in its positioning unit itself).
        const uint32_t margin = MwLeftMarginDots(params.left_margin, params.h_res);
        if (MwInit2(&m_engine, colorDef, uint16_t(params.h_res), uint16_t(params.v_res), paper,
                    flags, margin, uint32_t(params.plane_stride), params.page_lines, &m_res_ctx,
                    &m_init) == 0) {
            m_engine = nullptr;
            return;
        }
        m_line_size = params.plane_stride * m_colors;
        if (params.helper_threads > 0) {
            // The helpers and this thread.
            m_engine->parallel = [&pool, threads = params.helper_threads + 1](
                                     int32_t count, const std::function<void(int32_t)>& body) {
                pool.forEach(count, threads, body);
            };
        }
        if (blankLines > 0) {
            m_line_buffer.assign(size_t(m_line_size), 0);
            m_buffer_list[0] = m_line_buffer.data();
            for (int32_t i = 0; i < blankLines; ++i) {
                if (Out(m_buffer_list.data()) == nullptr) {
                    return;
                }
            }
            m_line_buffer.clear();
            m_buffer_list[0] = nullptr;
        }
    } catch (...) {
        if (m_engine != nullptr) {
            MwEnd(m_engine);
            m_engine = nullptr;
        }
        closeJob();
        throw;
    }
    result = 1;
}

CUMWCL::~CUMWCL() {
    // A run that ends without Flush has failed already; its page is ended for the engine's
    // sake, and the job is not reported complete.
    PageEnd();
    closeJob();
}

uint8_t** CUMWCL::GetBuffer() {
    if (m_line_size <= 0) {
        return nullptr;
    }
    m_line_buffer.assign(size_t(m_line_size), 0);
    m_buffer_list[0] = m_line_buffer.data();
    return m_buffer_list.data();
}

uint8_t** CUMWCL::Out(uint8_t** slot) {
    if (slot == nullptr) {
        return nullptr;
    }
    return outPlanes(slot, slot[0]);
}

uint8_t** CUMWCL::OutLine(uint8_t** slot, const uint8_t* line, size_t bytes) {
    if (slot == nullptr || slot[0] == nullptr) {
        return nullptr;
    }
    if (bytes < size_t(std::max(m_line_size, 0))) {
        return OutputCL::OutLine(slot, line, bytes); // the rest of the line is the slot's
    }
    return outPlanes(slot, line);
}

uint8_t** CUMWCL::outPlanes(uint8_t** slot, const uint8_t* line) {
    if (m_engine == nullptr || slot[0] == nullptr || line == nullptr) {
        return nullptr;
    }
    for (int32_t k = 0; k < m_colors && k < kMaxColors; ++k) {
        m_block.planes[k] = line + size_t(k) * size_t(m_plane_stride);
    }
    INPUT_RASTER_PARAM param{kInputFull, &m_block};
    if (MwWrite2(m_engine, &param, 0, 1, 0) == 0) {
        m_failed = true;
        PageEnd();
        return nullptr;
    }
    ++m_block.first_raster;
    return slot;
}

pd::PdCode CUMWCL::PageEnd() {
    std::fill(std::begin(m_block.planes), std::end(m_block.planes), nullptr);
    if (m_engine == nullptr) {
        return pd::kPdOk;
    }
    INPUT_RASTER_PARAM param{kInputFull, &m_block};
    const bool ended = MwWrite2(m_engine, &param, 1, 1, 1) != 0;
    const bool released = MwEnd(m_engine) != 0; // the engine is released either way
    m_engine = nullptr;
    const bool ok = ended && released;
    m_failed = m_failed || !ok;
    return ok ? pd::kPdOk : pd::kPdFlushFailed;
}

int32_t CUMWCL::closeJob() {
    if (m_res_ctx.spool == nullptr) {
        return 1;
    }
    // Buffered bytes reach the file only here: a full disk shows at the flush or the close.
    bool ok = std::fflush(m_res_ctx.spool) == 0 && std::ferror(m_res_ctx.spool) == 0;
    ok = std::fclose(m_res_ctx.spool) == 0 && ok;
    m_res_ctx.spool = nullptr;
    return ok ? 1 : 0;
}

int32_t CUMWCL::Flush() {
    if (!m_flushed) {
        const pd::PdCode page = PageEnd();
        const int32_t closed = closeJob();
        m_flush_result = page == pd::kPdOk && closed != 0 && !m_failed ? 1 : 0;
        m_flushed = true;
    }
    return m_flush_result;
}

} // namespace hl::mw
