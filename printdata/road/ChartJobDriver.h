// The job driver of the chart-job front ends (front end A, generation C and those of their
// shape), on the job driver (JobDriver.h): the chart image through the chart input chain
// (ChartJob.h) into a generation's engine link (ChartEngineLink.h) and writer (CCreatePrn.h).
//  - DoPrepare (JobDriver::Prepare), in this order: the request check (CheckParam), the
//    front end's tables (LoadTables), the chart and its expansion (CheckChartExpansion), the
//    print-mode row (SelectPrintMode), the link (MakeLink), the job-size estimate with the
//    front end's size table against the free space of the job folder's volume; then the staged
//    job file, the writer on it (MakeWriter), the printed size, the samples check of the chart
//    form (ChartJobForm), the expansion split (eight inks: an even horizontal expansion leaves a
//    factor of 2 to the engine, HT_INFO word 7 = 1, and the input makes the rest; ten inks: the
//    engine makes all of it; HT_INFO word 9 is the whole expanded width), the chart input, the job options, the CMM_INFO and HT_INFO words (the front end's by
//    FillWords, the common ones by FillCommonHtInfo) and the link's InitMRHT;
//  - DoHalftone (JobDriver::Page): header, raster start, the link's raster, raster end, footer;
//  - DoFinish (JobDriver::Finish): the link's FinishMRHT and everything released.
// The handle table of the imaging engine starts empty with each job.
// InkOrRgbChartDriver, below, is the driver of the front ends whose charts are eight ink
// channels or RGB (generations D and E).
#pragma once

#include "engine-b/EngineTypes.h"
#include "road/CCreatePrn.h"
#include "road/ChartEngineLink.h"
#include "road/ChartJob.h"
#include "road/DataInput.h"
#include "road/JobChecks.h"
#include "road/JobDriver.h"
#include "road/JobRequest.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace hl::road {

class ChartJobDriver : public JobDriver {
public:
    // `needExpand`: the request check refuses a first resolution-ratio word of 0. `form`: the
    // chart's channels, the engine's input and output types and the expansion's split.
    ChartJobDriver(const JobRequest& request, FreeSpaceQuery freeSpace, bool needExpand,
                   const ChartJobForm& form = kEightInkJob);
    ChartJobDriver(const ChartJobDriver&) = delete;
    ChartJobDriver& operator=(const ChartJobDriver&) = delete;
    ~ChartJobDriver() override;

    // kPdOk, or: kPdFailure when a job was prepared already, the chart has not the form's samples
    // or an unexpected failure; kPdOpenFailed when the job file cannot be made; kPdInvalid for a refused request (CheckParam), resolutions that are
    // not whole multiples of the chart's, no print-mode row or size row; the front end's codes;
    // the chart check's codes; kPdDiskFull; kPdNoMemory; the link's codes. A failure releases
    // everything.
    PdCode DoPrepare() { return Prepare(m_request); }
    // Header, raster, footer; on success the job file gets its name. A failure closes and
    // removes the job's file; kPdFailure without a prepared job.
    PdCode DoHalftone() { return Page(); }
    // Ends the engine and releases every object: the link's result (kPdOk when there is none).
    PdCode DoFinish() { return Finish(); }

    // 1 when the request passes the driver's own checks (CheckJobRequest), else 0.
    int32_t CheckParam() const;
    // The job-size estimate of the chart at the request's resolutions (CheckTiffFile's codes,
    // EstimatePrnSize's).
    PdCode getPrnSize(uint32_t& size) const;
    // CheckJobDiskSpace with the driver's free-space query.
    PdCode checkDiskSpaceForPrn(uint32_t size) const;

    const pd::CMM_INFO& CmmInfo() const { return m_cmmInfo; }
    const pd::HT_INFO& HtInfo() const { return m_htInfo; }
    // The input's own horizontal expansion (after the split) and whether it has the expansion
    // filter.
    uint32_t InputExpansionX() const { return m_inputExpX; }
    bool HasExpansionFilter() const { return m_expansionFilter; }
    float PrintWidth() const { return m_printWidth; }
    float PrintHeight() const { return m_printHeight; }
    bool Prepared() const { return m_link != nullptr; }

protected:
    const JobRequest& m_request;

    // The front end's tables, read before the chart is checked (default: none).
    virtual PdCode LoadTables() { return kPdOk; }
    // The request's print-mode row (and what goes with it): kPdOk or the refusal.
    virtual PdCode SelectPrintMode() = 0;
    virtual std::span<const PrnFileSizeRow> SizeTable() const = 0;
    virtual std::unique_ptr<ChartEngineLink> MakeLink() = 0;
    // The writer of the job file at `path` (the staged file; the driver hands it the descriptor).
    virtual std::unique_ptr<CCreatePrn> MakeWriter(const std::string& path) = 0;
    // The front end's CMM_INFO and HT_INFO words (both zeroed before).
    virtual void FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const = 0;
    // The raster start's mode of the print-mode row.
    virtual RasterMode RasterModeOf() const = 0;
    // The job's form for the chart the check found (default: the driver's form); a front end
    // whose form takes charts of two sample counts answers the one of this chart.
    virtual ChartJobForm JobFormOf(const TiffCheck& /*chart*/) const { return m_form; }
    // The chart's input chain (default: OpenChartInput with the form's chart).
    virtual PdCode OpenInput(const ChartJobForm& form, uint32_t width, uint32_t expX,
                             uint32_t expY, std::unique_ptr<CDataInputTiff>& input) {
        return OpenChartInput(m_request.chart, width, expX, expY, input, form.chart);
    }
    // The option list of CMM_INFO word 14 (default: ReadJobOptions).
    virtual PdCode ReadOptions(JobOptions& options) { return ReadJobOptions(m_request, options); }

    PdCode ReleaseJob() override;

    // The chart the check found and the request's vertical repeat of it (valid from the check on).
    const TiffCheck& Chart() const { return m_chart; }
    uint32_t ExpansionY() const { return m_expY; }

private:
    PdCode CheckJob() override;
    // The job file that cannot be made is one that cannot be opened (the writer's OpenPrn).
    PdCode JobFileNotMade() const override { return kPdOpenFailed; }
    PdCode SetUp(StagedJobFile& staged) override;
    PdCode WriteHeader() override;
    PdCode WriteRaster() override;
    PdCode WriteFooter() override;
    void AbandonPage() override;
    PdCode estimate(const TiffCheck& chart, uint32_t& size) const;

    FreeSpaceQuery m_freeSpace;
    bool m_needExpand;
    ChartJobForm m_form;
    TiffCheck m_chart;
    uint32_t m_expX = 0;
    uint32_t m_expY = 0;
    pd::CMM_INFO m_cmmInfo{};
    pd::HT_INFO m_htInfo{};
    JobOptions m_options;
    std::unique_ptr<CCreatePrn> m_writer;
    std::unique_ptr<CDataInputTiff> m_input;
    std::unique_ptr<ChartEngineLink> m_link;
    uint32_t m_inputExpX = 0;
    bool m_expansionFilter = false;
    float m_printWidth = 0;
    float m_printHeight = 0;
};

// The chart-job driver of the front ends that take charts of eight ink channels (kInkChartJob)
// or RGB (kRgbChartJob), the form chosen by the chart's samples; the request check refuses a
// first resolution-ratio word of 0. What they share:
//  - the input chain: the TIFF as eight destination channels repeated `expX` times across and
//    `expY` times down, the front end's channel filters (AddChannelFilters), and, when expX is
//    above 1, the expansion filter by the chart's own pixel size (an RGB pixel is three bytes);
//  - the option list: tag 1 with the value 220, then, when the request names a file at the third
//    path and the front end has a tag for its kind, that file with the tag.
class InkOrRgbChartDriver : public ChartJobDriver {
public:
    // The option list handed to the engine (null before the set-up).
    const pd::CMM_OPTION_LIST* Options() const { return CmmInfo().options; }

protected:
    // The option tag of the file at the third path, by its kind; 0: the file is not in the list
    // (nor read for it).
    struct ThirdPathTags {
        int32_t calibRecord;
        int32_t colorId;
    };
    InkOrRgbChartDriver(const JobRequest& request, FreeSpaceQuery freeSpace, ThirdPathTags tags);

    // The filters between the input and the expansion for a chart of `channels` samples: kPdOk
    // or the refusal (default: CDataModify8to8 for eight channels, none for RGB).
    virtual PdCode AddChannelFilters(CDataInputTiff& input, uint32_t channels, uint32_t width);

private:
    ChartJobForm JobFormOf(const TiffCheck& chart) const final;
    PdCode OpenInput(const ChartJobForm& form, uint32_t width, uint32_t expX, uint32_t expY,
                     std::unique_ptr<CDataInputTiff>& input) final;
    PdCode ReadOptions(JobOptions& options) final;

    ThirdPathTags m_tags;
    int32_t m_gamma = kOptionGammaValue;
};

} // namespace hl::road
