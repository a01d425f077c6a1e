// The universal microweave output of the halftone tool: opens the printer job for appending
// (common/JobStream.h), sets the engine up from the tool's settings, feeds it every halftoned
// line and ends the page.
#pragma once

#include "foundation/WorkerPool.h"
#include "microweave/MwEngine.h"
#include "microweave/OutputCL.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hl::mw {

// What the output class reads of the tool's settings.
struct CUMWCLParams {
    int32_t output_type = 1;  // the tool's output type (planes: HtOutputPlanes)
    int32_t page_lines = 0;   // lines the tool sends
    int32_t plane_stride = 0; // bytes of one plane of one line
    int32_t left_margin = 0;  // millimetres
    int32_t p_path = 0;       // paper path; 3 is roll paper
    uint32_t extension_param =
        0;             // bit 0: top blank lines and six-phase layout; bit 2: mode variant
    std::string out;   // the job file, appended to
    int out_file = -1; // the job file held open (common/JobStream.h), or -1: `out` is opened
    int32_t h_res = 720;
    int32_t v_res = 720;
    int32_t media_type = 0;     // media code
    int32_t helper_threads = 0; // threads that help prepare the colour bands of each pass
};

// Planes of a tool output type (0 to 10), or 0 for an unknown type.
int32_t HtOutputPlanes(int32_t output_type);
// Engine colour definition of a plane count, or -1 when the engine has none for it.
TAG_COLOR_DEF MwColorDefOfPlanes(int32_t planes);
// Engine paper type of a media code, or -1 for a media the engine does not print.
TAG_PAPER_TYPE_DEF MwPaperTypeOf(int32_t media_code);
// Flag word of MwInit2 for the tool's paper path and extension bits.
uint32_t MwFlagWordOf(int32_t p_path, uint32_t extension_param);
// Left margin in dots at `res` of a margin in millimetres (truncated).
uint32_t MwLeftMarginDots(int32_t millimetres, int32_t res);
// Blank lines written above the page: 0.127 of the vertical resolution when the paper is not
// roll paper and extension bit 0 is set, else 0.
int32_t MwTopBlankLines(const CUMWCLParams& params);

class CUMWCL final : public OutputCL {
public:
    // `result` becomes 1 when the class is ready, else 0 (unknown media or output type, no
    // resource folder, a job file that cannot be opened for appending, a failed engine set-up or
    // a failed top blank line). The colour bands' helpers (`helper_threads`) come from `pool`.
    CUMWCL(const CUMWCLParams& params, const std::string& resource_folder, int32_t& result,
           WorkerPool& pool = ModuleWorkerPool());
    ~CUMWCL() override;

    uint8_t** GetBuffer() override;
    uint8_t** Out(uint8_t** slot) override;
    // Stores the line straight from where it is (the engine copies it into its raster ring).
    uint8_t** OutLine(uint8_t** slot, const uint8_t* line, size_t bytes) override;
    // Ends the page and closes the job file; 0 when a line, the end of the page or any write
    // (also the last one, at the close) failed. A second call answers the same.
    int32_t Flush() override;
    // Ends the page once: kPdOk, or kPdFlushFailed when the last passes could not be written.
    pd::PdCode PageEnd();

    UNI_MW_GLOBAL* engine() const { return m_engine; }

private:
    int32_t closeJob();
    // Hands one line (the planes at the plane stride) to the engine.
    uint8_t** outPlanes(uint8_t** slot, const uint8_t* line);

    std::vector<uint8_t*> m_buffer_list;
    std::vector<uint8_t> m_line_buffer;
    int32_t m_colors = 0;
    int32_t m_line_size = 0;
    UNI_MW_GLOBAL* m_engine = nullptr;
    MW_INIT_PARAM m_page;
    MW_INIT_REC m_init;
    INPUT_RASTER_2 m_block;
    DRVDEP m_res_ctx;
    std::unique_ptr<char[]> m_job_buffer; // the job stream's buffer; outlives the stream
    int32_t m_plane_stride = 0;
    bool m_failed = false; // a line or the end of the page failed
    bool m_flushed = false;
    int32_t m_flush_result = 0;
};

} // namespace hl::mw
