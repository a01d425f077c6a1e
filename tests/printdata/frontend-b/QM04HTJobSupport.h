// Shared pieces of the whole-job tests and benchmark of QM04HT: the print modes of the QM04
// definition, their job records, a small chart, a fixed clock, and tool stages that keep every
// line the halftone tool hands to the microweave output.
#pragma once

#include "FrontendBTestSupport.h"
#include "halftone-tool/tool/ToolStages.h"
#include "jobdecode/JobDecoder.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hl::genB::test {

// One print mode of the QM04 definition ([CalibIndex]): the media's main id, the resolutions
// and the black ink. `printable` is false for the modes the plug-in refuses (no print-mode row).
struct QM04Mode {
    const char* calibIndex;
    uint32_t media;
    uint32_t h_res, v_res;
    uint32_t ink_mode;
    uint32_t openApiId;
    bool printable;
};
const std::vector<QM04Mode>& QM04Modes();

// The record the application fills for the mode, on the sheet feeder (paper path 65281) with
// margins of 3 mm unless told otherwise.
HTMW_INFO_EX ModeRecord(const QM04Mode& m, const std::string& chart, const std::string& job,
                        uint32_t p_path = 65281, uint32_t margin_mm = 3);

// The paper paths of the QM04 definition: sheet feeder, manual feed, roll (continuous paper).
inline constexpr uint32_t kQM04PaperPaths[] = {65281, 3, 259};

// Where the chart lies on the paper of a job made from `info`: its first line `top` rasters
// below the top edge of the paper (the page-size records put it 0.1167 inch below the edge, and
// 0.127 inch lower with the blank top of extension bit 0 off the roll), its first dot `left`
// dots right of the left edge (the record's left margin).
struct ChartPlacement {
    int32_t top = 0;
    int32_t left = 0;
};
ChartPlacement ChartPlacementOf(const HTMW_INFO_EX& info);

// A 48 x 24 chart at 180 dpi: white, a grey ramp, the primaries and secondaries, black; or
// (`gray`) the grey ramp on every line.
void WriteSmallChart(const std::filesystem::path& path, uint32_t width = 48, uint32_t length = 24,
                     bool gray = false);

// 2004-07-23 12:34:56, the time of every golden job.
std::tm FixedClock();

// The bundle's Resources folder (the generated pack and the microweave set).
std::string ResourceFolder();

// What one run handed to the microweave output.
struct CapturedRun {
    std::vector<std::vector<uint8_t>> lines; // planes x plane_stride bytes each
    int32_t planes = 0;
    int32_t plane_stride = 0;
    int32_t h_res = 0;
    int32_t v_res = 0;
    int32_t bits = 2; // per dot
};

// The stages of this build, with the microweave output wrapped so that it records every line.
class CapturingStages final : public ToolStages {
public:
    explicit CapturingStages(CapturedRun& run) : m_inner(MakeToolStages()), m_run(run) {}
    pd::PdCode SetOtherPara(ToolRecords& r) override { return m_inner->SetOtherPara(r); }
    pd::PdCode SetPaperSize(ToolRecords& r) override { return m_inner->SetPaperSize(r); }
    bool AllocateLineBuffer() override { return m_inner->AllocateLineBuffer(); }
    InputCL* Input() override { return m_inner->Input(); }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind kind, ToolRecords& r,
                                           const char* mwFolder) override;
    std::unique_ptr<MrhtInterface> CreateEngine() override { return m_inner->CreateEngine(); }

private:
    std::unique_ptr<ToolStages> m_inner;
    CapturedRun& m_run;
};

// Decodes the job as the printer reads it and compares the dots on the page, plane by plane,
// with the captured lines placed where the chart lies on the paper (every dot of the job, none
// elsewhere).
void ExpectDecodesToCapturedPlanes(const std::vector<uint8_t>& job, const CapturedRun& run,
                                   const HTMW_INFO_EX& info);
// The same with the chart placed at `at`; the page's length must be `pageLength` when given,
// else at least the chart's end; `pages` form feeds.
void ExpectDecodesToCapturedPlanes(const std::vector<uint8_t>& job, const CapturedRun& run,
                                   const ChartPlacement& at, std::optional<int32_t> pageLength,
                                   int32_t pages = 1);

// The tool's argument vector with the value of "out" replaced by `out` (which must outlive it),
// null-terminated: the same run with another output.
std::vector<char*> WithOutput(int32_t argc, char** argv, std::string& out);

// Compares the lines of a halftone dump (".h2o") with the captured lines.
void ExpectDumpHoldsCapturedPlanes(const std::vector<uint8_t>& dump, const CapturedRun& run);

// Runs `run` with the process's file-size limit at `bytes` (support/TestSupport.h).
using hl::test::WithFileSizeLimit;

// The number of planes with at least one dot; the dots of one plane.
int32_t InkedPlanes(const CapturedRun& run);
int64_t DotsOfPlane(const CapturedRun& run, int32_t plane);

} // namespace hl::genB::test
