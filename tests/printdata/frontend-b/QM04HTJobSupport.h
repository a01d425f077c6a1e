// Shared pieces of the whole-job tests and benchmark of QM04HT: the print modes of the QM04
// definition, their job records, a small chart, a fixed clock, and tool stages that keep every
// line the halftone tool hands to the microweave output.
#pragma once

#include "FrontendBTestSupport.h"
#include "frontend-b/tool/ToolStages.h"
#include "jobdecode/JobDecoder.h"

#include <ctime>
#include <filesystem>
#include <memory>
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

// The record the application fills for the mode on the sheet feeder (paper path 65281).
HTMW_INFO_EX ModeRecord(const QM04Mode& m, const std::string& chart, const std::string& job);

// A 48 x 24 chart at 180 dpi: white, a grey ramp, the primaries and secondaries, black.
void WriteSmallChart(const std::filesystem::path& path, uint32_t width = 48, uint32_t length = 24);

// 2004-07-23 12:34:56, the time of every golden job.
std::tm FixedClock();

// The bundle's Resources folder (the generated pack and the microweave set).
std::string ResourceFolder();

// What one run handed to the microweave output.
struct CapturedRun {
    std::vector<std::vector<uint8_t>> lines; // planes x plane_stride bytes each
    int32_t planes = 0;
    int32_t plane_stride = 0;
    int32_t top_offset = 0;
    int32_t left_dots = 0; // the left margin the engine realises, in dots of h_res
    int32_t h_res = 0;
    int32_t v_res = 0;
};

// The stages of this build, with the microweave output wrapped so that it records every line.
class CapturingStages final : public ToolStages {
public:
    explicit CapturingStages(CapturedRun& run) : m_inner(MakeToolStages()), m_run(run) {}
    int32_t SetOtherPara(ToolRecords& r) override { return m_inner->SetOtherPara(r); }
    int32_t SetPaperSize(ToolRecords& r) override { return m_inner->SetPaperSize(r); }
    bool AllocateLineBuffer() override { return m_inner->AllocateLineBuffer(); }
    InputCL* Input() override { return m_inner->Input(); }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind kind, ToolRecords& r,
                                           const char* mwFolder) override;
    std::unique_ptr<MrhtInterface> CreateEngine() override { return m_inner->CreateEngine(); }

private:
    std::unique_ptr<ToolStages> m_inner;
    CapturedRun& m_run;
};

// Decodes the job and compares every plane, line by line, with the captured lines.
void ExpectDecodesToCapturedPlanes(const std::vector<uint8_t>& job, const CapturedRun& run);

// Compares the lines of a halftone dump (".h2o") with the captured lines.
void ExpectDumpHoldsCapturedPlanes(const std::vector<uint8_t>& dump, const CapturedRun& run);

// The number of planes with at least one dot; the dots of one plane.
int32_t InkedPlanes(const CapturedRun& run);
int64_t DotsOfPlane(const CapturedRun& run, int32_t plane);

} // namespace hl::genB::test
