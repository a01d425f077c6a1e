// The job driver of front end A: one print job from the checked request to the finished printer
// job, in three phases.
//  - DoPrepare checks the request and the chart, picks the print-mode (and, for QM09, the
//    print-header) row, estimates the job size against the free space of the job folder's
//    volume, and builds the writer, the image input and the engine link, setting the engine up;
//  - DoHalftone writes the header, runs the raster and writes the footer;
//  - DoFinish releases everything (a second call does nothing).
// Everything a job holds lives in this object: the tables, the writer and its file, the band
// generator, the input, the link. The job file is written under a temporary name in its folder
// and gets its name only when complete: a job that fails leaves no job file.
//
// Results are the family's codes (common/PdError.h); the plug-in entry turns them into the
// record's result with pd::ToJobResult.
#pragma once

#include "engine-b/EngineTypes.h"
#include "frontend-a/input/DataInput.h"
#include "frontend-a/job/CCreatePrn.h"
#include "frontend-a/job/CCreatePrnVUD.h"
#include "frontend-a/job/CMRHTLink.h"
#include "frontend-a/job/ModelTable.h"
#include "frontend-a/settings/PrintSettings.h"
#include "frontend-b/job/CHTMW.h"
#include "frontend-b/job/JobRequest.h"
#include "frontend-b/job/StagedJobFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hl::frontA {

// The option tags of CMM_INFO word 14: the calibration record and the colour-identification data.
inline constexpr int32_t kOptionCalibRecord = 560;
inline constexpr int32_t kOptionColorId = 514;

// What a front-end-A job runs with besides the request.
struct JobSetup {
    JobLayer layer = JobLayer::FrontEndAFile; // file settings (QM09) or compiled (QM10 to QM12)
    // QM09: the resource folder; QM10 to QM12: the halftone resource template.
    std::string path;
    std::string applicationName; // the record's application name (QM10 to QM12's header)
    std::string hostName = GetHostName();
    genB::FreeSpaceQuery freeSpace = &genB::GetVolumeFreeSpace;
};

// 1 when `request` passes the job drivers' own checks, else 0: the chart is named ".tif" or
// ".tiff" (any letter case) and opens, the file at the third path opens when the job brings one,
// and with `needExpand` the first resolution-ratio word is not 0.
int32_t CheckJobRequest(const genB::JobRequest& request, bool needExpand);
// kPdOk when the volume of the job's folder has `size` bytes free (always for 0); kPdDiskFull
// when not; kPdInvalid for an empty job path; kPdWriteFailed when the volume cannot be asked.
PdCode CheckJobDiskSpace(const std::filesystem::path& job, uint32_t size,
                         const genB::FreeSpaceQuery& freeSpace);

// The chart's geometry (CheckTiffFile) and how many times each of the request's resolutions
// holds the chart's (taken as whole dpi): kPdOk, the chart check's codes, or kPdInvalid when one
// is not a whole multiple.
PdCode CheckChartExpansion(const genB::JobRequest& request, TiffCheck& chart, uint32_t& expX,
                           uint32_t& expY);

// The chart's input chain: the TIFF as 8 channels repeated `expX` times across and `expY` times
// down, the 8-to-8 channel filter and, when expX is above 1, the expansion filter. kPdOk or the
// input's codes; `input` holds what was made.
PdCode OpenChartInput(const std::filesystem::path& chart, uint32_t width, uint32_t expX,
                      uint32_t expY, std::unique_ptr<CDataInputTiff>& input);

// The option list of CMM_INFO word 14: one entry that carries the file at the third path, tagged
// kOptionCalibRecord or kOptionColorId; none when the job brings no file.
struct JobOptions {
    std::unique_ptr<genB::CMM_OPTION_LIST> list;
    std::unique_ptr<genB::CMM_OPTION_ENTRY> entry;
    std::vector<uint8_t> bytes; // the file, held only while the engine is set up

    // Gives the file's bytes back once the engine has taken what it needs of them.
    void DropBytes();
    void Reset();
};
// Reads the file at the third path into `out` when the request names one: kPdOk, ReadWholeFile's
// codes, or kPdOptionRefused for a calibration record shorter than its size word (or than the
// word itself) and colour-identification data shorter than their count says (byte 1 less one
// values from byte 3) or without a count.
PdCode ReadJobOptions(const genB::JobRequest& request, JobOptions& out);

// The HT_INFO words every front-end-A driver fills alike: input and output type 9 (eight inks),
// the record's resolutions, the engine's share of the expansion (word 7 = dotFactor - 1), two
// lines a call (word 8 = 0), the line width in dots (word 9), the format word 0x50000 and -1 in
// words 13 and 15 to 18.
void FillCommonHtInfo(genB::HT_INFO& ht, const genB::JobRequest& request, uint32_t dotFactor,
                      uint32_t lineDots);

// The page of a prepared job: the header, the raster start, `raster` (the link's page), the
// raster end and the footer, the first failure ending it; on success the staged job file gets
// its name.
PdCode WriteJobPage(CCreatePrn& writer, const genB::HT_INFO& ht, const RasterMode& mode,
                    float width, float height, const std::function<PdCode()>& raster,
                    genB::StagedJobFile& staged);

class CHTMW {
public:
    CHTMW(const genB::JobRequest& request, JobSetup setup);
    CHTMW(const CHTMW&) = delete;
    CHTMW& operator=(const CHTMW&) = delete;
    virtual ~CHTMW();

    // kPdOk, or: kPdFailure when a job was prepared already or an unexpected failure;
    // kPdInvalid for a refused request (CheckParam), resolutions that are not whole multiples of
    // the chart's, no print-mode, print-header or size row, an engine's argument refusal;
    // kPdMissingResource for a missing settings file or resource; the chart check's codes;
    // kPdDiskFull; kPdNoMemory. A failure after the link was made releases everything.
    virtual PdCode DoPrepare();
    // Header, raster, footer; on success the job file gets its name. A failure closes and
    // removes the job's file.
    virtual PdCode DoHalftone();
    virtual PdCode DoFinish();

    // 1 when the request passes the driver's own checks, else 0.
    int32_t CheckParam() const;
    // The job-size estimate of the chart at the request's resolutions.
    PdCode getPrnSize(uint32_t& size) const;
    // kPdOk when the job folder's volume has `size` bytes free; kPdDiskFull when not; kPdInvalid
    // for an empty job path; kPdWriteFailed when the volume cannot be asked.
    PdCode checkDiskSpaceForPrn(uint32_t size) const;

    const genB::CMM_INFO& CmmInfo() const { return m_cmmInfo; }
    const genB::HT_INFO& HtInfo() const { return m_htInfo; }
    bool Prepared() const { return m_link != nullptr; }

private:
    bool compiled() const { return m_setup.layer == JobLayer::FrontEndACompiled; }
    PdCode prepare();
    PdCode halftone();

    const genB::JobRequest& m_request;
    JobSetup m_setup;
    ResourceTemplate m_resources;
    std::filesystem::path m_settingsPath;
    std::filesystem::path m_nozzlePath;
    genB::CMM_INFO m_cmmInfo{};
    genB::HT_INFO m_htInfo{};
    std::vector<PRINT_MODE> m_printModes;
    std::vector<PRINT_HEADER> m_printHeaders;
    PRINT_MODE m_printMode{};
    PRINT_MODE_C m_printModeC{};
    PRINT_HEADER m_printHeader{};
    JobOptions m_options;
    std::unique_ptr<genB::StagedJobFile> m_staged;
    std::unique_ptr<CCreatePrn> m_writer;
    std::unique_ptr<CDataInputTiff> m_input;
    std::unique_ptr<CMRHTLink> m_link;
    float m_printWidth = 0;
    float m_printLength = 0;
};

// The entry's road for a front-end-A model: one job at a time in the plug-in (a lock); a null
// record, a version word other than 0x220 or a refused record give kPdInvalid; the layers of the
// generation-C and -D drivers (not in this library) give kPdNotBuilt. DoPrepare, DoHalftone (and
// DoFinish after a failure) as the phases say; nothing is held when it returns.
PdCode RunFrontendAJob(const ModelEntry& model, const HTMW_INFO_EX* info,
                       const std::filesystem::path& resourceFolder,
                       const JobSetup* overrides = nullptr);

} // namespace hl::frontA
