/*
 * Runs a chart job in stages: check the request, build the writer, input chain and engine set-up
 * on a staged file, write header, raster and footer, then release everything. The check stage
 * leaves the chart, the expansion factors and the link in members that the set-up relies on, so it
 * must come first. During the raster the link pulls lines from the input and hands them to the
 * writer. InkOrRgbChartDriver changes only the form, the input chain and the option list, picking
 * the form by the chart's sample count.
 */
#include "road/ChartJobDriver.h"

#include "common/MemoryManager.h"

namespace hl::road {

// The request is held by reference, so it must outlive the driver; the form is copied.
ChartJobDriver::ChartJobDriver(const JobRequest& request, FreeSpaceQuery freeSpace,
                               bool needExpand, const ChartJobForm& form)
    : m_request(request), m_freeSpace(std::move(freeSpace)), m_needExpand(needExpand),
      m_form(form) {}

// Finish here, while the hooks it calls are still this class's.
ChartJobDriver::~ChartJobDriver() { Finish(); }

int32_t ChartJobDriver::CheckParam() const { return CheckJobRequest(m_request, m_needExpand); }

PdCode ChartJobDriver::estimate(const TiffCheck& chart, uint32_t& size) const {
    return EstimatePrnSize(SizeTable(), chart.width, chart.length, chart.xRes, chart.yRes,
                           float(m_request.hRes), float(m_request.vRes), size);
}

// Checks the chart afresh into a local, so it works before a job is prepared and leaves a prepared
// job's chart untouched.
PdCode ChartJobDriver::getPrnSize(uint32_t& size) const {
    TiffCheck chart;
    if (const PdCode code = CheckTiffFile(m_request.chart, chart, m_form.chart); code != kPdOk) {
        return code;
    }
    return estimate(chart, size);
}

PdCode ChartJobDriver::checkDiskSpaceForPrn(uint32_t size) const {
    return CheckJobDiskSpace(m_request.job, size, m_freeSpace);
}

PdCode ChartJobDriver::CheckJob() {
    // The second start was refused before this: the running job's handles stay known until its
    // finish frees them.
    const pd::Ht2MemchkCL memoryCheck; // this job's handle table starts empty
    if (CheckParam() == 0) {
        return kPdInvalid;
    }
    if (const PdCode code = LoadTables(); code != kPdOk) {
        return code;
    }
    if (const PdCode code = CheckChartExpansion(m_request, m_chart, m_expX, m_expY, m_form.chart);
        code != kPdOk) {
        return code;
    }
    if (const PdCode code = SelectPrintMode(); code != kPdOk) {
        return code;
    }
    // Prepared() tests this pointer, so it turns true here, before the size and disk checks;
    // ReleaseJob must run after a later failure to turn it back.
    m_link = MakeLink();
    uint32_t size = 0;
    if (const PdCode code = estimate(m_chart, size); code != kPdOk) {
        return code;
    }
    return checkDiskSpaceForPrn(size);
}

PdCode ChartJobDriver::SetUp(StagedJobFile& staged) {
    m_writer = MakeWriter(staged.path());
    // Every part of the job goes through the staged file's descriptor.
    m_writer->UseJobFile(staged.fd());
    m_writer->CollectPlanes(Planes());
    const uint32_t width = m_chart.width;
    const uint32_t lineDots = m_expX * width; // HT_INFO word 9, before the split below
    m_printWidth = float(lineDots) / float(m_request.hRes);
    m_printHeight = float(m_expY * m_chart.length) / float(m_request.vRes);
    const ChartJobForm form = JobFormOf(m_chart);
    // JobFormOf may fall back to a form that does not match the chart; stopping here keeps the
    // filters below from being built for the wrong pixel size.
    if (m_chart.samples != form.chart.samples) {
        return kPdFailure;
    }
    // Splits a local copy, so m_expX and lineDots keep the whole expansion. Without engineExpands,
    // a factor of 4 gives the input 2 and the engine 2, a factor of 3 stays with the input, and a
    // factor of 2 goes to the engine and leaves the input no expansion filter.
    uint32_t expX = m_expX;
    uint32_t dotFactor = 1;
    if (form.engineExpands) {
        dotFactor = expX;
        expX = 1;
    } else if (expX % 2 == 0) {
        expX /= 2;
        dotFactor = 2;
    }
    m_inputExpX = expX;
    m_expansionFilter = expX > 1;
    if (const PdCode code = OpenInput(form, width, expX, m_expY, m_input); code != kPdOk) {
        return code;
    }
    if (const PdCode code = ReadOptions(m_options); code != kPdOk) {
        return code;
    }
    m_cmmInfo = {};
    m_htInfo = {};
    // The front end's words go in before the common ones, so FillCommonHtInfo wins wherever both
    // set the same word.
    FillWords(m_cmmInfo, m_htInfo);
    m_cmmInfo.options = m_options.list.get();
    m_cmmInfo.tone_params = nullptr;
    FillCommonHtInfo(m_htInfo, m_request, dotFactor, lineDots, form);
    const PdCode code = m_link->InitMRHT(&m_cmmInfo, &m_htInfo, m_input.get(), m_writer.get());
    m_options.DropBytes(); // the third path's contents were only for the set-up
    return code;
}

PdCode ChartJobDriver::WriteHeader() { return m_writer->WriteHeader(); }

// AfterRasterOutput runs only after a complete raster; an earlier failure can leave the job file
// open, which AbandonPage then closes.
PdCode ChartJobDriver::WriteRaster() {
    const RasterMode mode = RasterModeOf();
    if (const PdCode code =
            m_writer->PreviousRasterOutput(&m_htInfo, &mode, m_printWidth, m_printHeight);
        code != kPdOk) {
        return code;
    }
    if (const PdCode code = m_link->HalftoneExec(); code != kPdOk) {
        return code;
    }
    return m_writer->AfterRasterOutput();
}

PdCode ChartJobDriver::WriteFooter() { return m_writer->WriteFooter(); }

void ChartJobDriver::AbandonPage() {
    if (m_writer && m_writer->IsOpen()) {
        m_writer->ClosePrn();
    }
}

// The link was set up with raw pointers to the input and the writer, so it is finished and
// destroyed before them. With no link left, a repeated call returns kPdOk.
PdCode ChartJobDriver::ReleaseJob() {
    PdCode code = kPdOk;
    if (m_link) {
        code = m_link->FinishMRHT();
        m_link.reset();
    }
    m_input.reset();
    m_writer.reset();
    m_options.Reset();
    return code;
}

// The base's chart checks use the eight-ink form for both kinds of chart; JobFormOf picks the
// actual form once the sample count is known.
InkOrRgbChartDriver::InkOrRgbChartDriver(const JobRequest& request, FreeSpaceQuery freeSpace,
                                         ThirdPathTags tags)
    : ChartJobDriver(request, std::move(freeSpace), true, kInkChartJob), m_tags(tags) {}

ChartJobForm InkOrRgbChartDriver::JobFormOf(const TiffCheck& chart) const {
    return chart.samples == kRgbChartJob.chart.samples ? kRgbChartJob : kInkChartJob;
}

PdCode InkOrRgbChartDriver::AddChannelFilters(CDataInputTiff& input, uint32_t channels,
                                              uint32_t width) {
    if (channels != kInkChartJob.chart.samples) {
        return kPdOk;
    }
    return input.AddModifyClass(std::make_unique<CDataModify8to8>(width));
}

PdCode InkOrRgbChartDriver::OpenInput(const ChartJobForm& form, uint32_t width, uint32_t expX,
                                      uint32_t expY, std::unique_ptr<CDataInputTiff>& input) {
    const uint32_t channels = form.chart.samples;
    // The reader is given eight channels even for an RGB chart, while the filters below go by the
    // chart's own sample count.
    input = std::make_unique<CDataInputTiff>(m_request.chart, kInkChartJob.chart.samples, expX,
                                             expY, 0);
    if (const PdCode code = input->Prepare(); code != kPdOk) {
        return code;
    }
    if (const PdCode code = AddChannelFilters(*input, channels, width); code != kPdOk) {
        return code;
    }
    if (expX > 1) {
        // Repeated by the chart's own pixel size: an RGB pixel is three bytes.
        return input->AddModifyClass(
            std::make_unique<CDataModifyExp>(width, channels, channels, expX));
    }
    return kPdOk;
}

PdCode InkOrRgbChartDriver::ReadOptions(JobOptions& options) {
    // The entry points at a member because the engine's list outlives this call; the entry itself
    // may be local, as ReadJobOptions copies it.
    const pd::CMM_OPTION_ENTRY gamma{kOptionGammaTag, &m_gamma, sizeof m_gamma};
    // The engines of these front ends read the file within the entry's length.
    const JobOptionForm form{{&gamma, 1}, m_tags.calibRecord, m_tags.colorId, false};
    return ReadJobOptions(m_request, options, form);
}

} // namespace hl::road
