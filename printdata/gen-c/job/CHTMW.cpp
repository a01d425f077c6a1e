#include "gen-c/job/CHTMW.h"

#include "common/MemoryManager.h"
#include "road/ChartJob.h"
#include "road/ModelTable.h"
#include "road/JobChecks.h"

#include <cstring>
#include <mutex>
#include <new>

namespace hl::genC {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEightChannels = 8;
constexpr uint16_t kRemoteOn = 1;

// One job at a time in this plug-in (the imaging engine's memory manager and the resource
// template are module state).
std::mutex& JobLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

ResourceTemplate NobResources(const fs::path& resourceFolder) {
    const road::ModelEntry* model = road::FindModel("QM14");
    return ResourceTemplate::Split(road::HandedPathOf(*model, resourceFolder.string(), 0));
}

CHTMW::CHTMW(const road::JobRequest& request, EngineFront& engine, JobSetup setup)
    : m_request(request), m_engine(engine), m_setup(std::move(setup)) {}

CHTMW::~CHTMW() { DoFinish(); }

PdCode CHTMW::getPrintMode(const road::JobRequest& request) {
    const PrintModeKey key{request.media,
                           static_cast<uint32_t>(request.inkMode),
                           request.hRes,
                           request.vRes,
                           request.bidirectional ? 1u : 0u,
                           (request.optionFlags & kHTMWSuperMode) != 0};
    return GetPrintMode(PrintDefo(), key, m_printMode);
}

PdCode CHTMW::DoPrepare() {
    // A second start is refused before the handle table is reset, so the running job's handles
    // stay known until its DoFinish frees them.
    if (m_link || m_input || m_writer) {
        return kPdFailure;
    }
    const PdCode code = pd::CatchingFailures([this] {
        const pd::Ht2MemchkCL memoryCheck; // this job's handle table starts empty
        return prepare();
    });
    m_options.DropBytes(); // the third path's contents were only for the set-up
    if (code != kPdOk) {
        DoFinish();
    }
    return code;
}

PdCode CHTMW::prepare() {
    if (road::CheckJobRequest(m_request, true) == 0) {
        return kPdInvalid;
    }
    road::TiffCheck chart;
    uint32_t expX = 0;
    uint32_t expY = 0;
    if (const PdCode code = road::CheckChartExpansion(m_request, chart, expX, expY);
        code != kPdOk) {
        return code;
    }
    if (const PdCode code = getPrintMode(m_request); code != kPdOk) {
        return code;
    }

    m_link = std::make_unique<CMRHTLink>(m_engine, m_setup.resources);
    uint32_t size = 0;
    if (const PdCode code =
            road::EstimatePrnSize(road::PrnFileSizeQM10(), chart.width, chart.length,
                                    chart.xRes, chart.yRes, float(m_request.hRes),
                                    float(m_request.vRes), size);
        code != kPdOk) {
        return code;
    }
    if (const PdCode code = road::CheckJobDiskSpace(m_request.job, size, m_setup.freeSpace);
        code != kPdOk) {
        return code;
    }
    m_staged = std::make_unique<road::StagedJobFile>();
    if (const PdCode code = m_staged->Create(m_request.job); code != kPdOk) {
        return code;
    }
    m_writer = std::make_unique<CCreatePrnQy>(m_request, m_staged->path(), kRemoteOn,
                                              m_setup.applicationName);
    // Every part of the job goes through the staged file's descriptor.
    m_writer->UseJobFile(m_staged->fd());
    const uint32_t width = chart.width;
    const uint32_t lineDots = expX * width; // HT_INFO word 9, before the split below
    m_printWidth = float(lineDots) / float(m_request.hRes);
    m_printHeight = float(expY * chart.length) / float(m_request.vRes);
    if (chart.samples != kEightChannels) {
        return kPdFailure;
    }
    uint32_t dotFactor = 1;
    if (expX % 2 == 0) {
        expX /= 2;
        dotFactor = 2;
    }
    m_inputExpX = expX;
    m_expansionFilter = expX > 1;
    if (const PdCode code = road::OpenChartInput(m_request.chart, width, expX, expY, m_input);
        code != kPdOk) {
        return code;
    }
    if (const PdCode code = road::ReadJobOptions(m_request, m_options); code != kPdOk) {
        return code;
    }

    m_cmmInfo = {};
    m_htInfo = {};
    auto& cw = m_cmmInfo.word;
    auto& hw = m_htInfo.word;
    cw[genB::kCmmSubType] = m_printMode.bidirectional;
    cw[genB::kCmmMediaType] = m_printMode.colourTable;
    cw[genB::kCmmColourMode] = 0; // the colour path; never the monochrome-photo mode
    m_cmmInfo.options = m_options.list.get();
    m_cmmInfo.tone_params = nullptr;
    hw[genB::kHtMethod] = m_printMode.htMethod;
    hw[genB::kHtSubMethod] = m_printMode.htTypeRow;
    hw[genB::kHtBitsPerDot] = m_printMode.bitsPerDot;
    road::FillCommonHtInfo(m_htInfo, m_request, dotFactor, lineDots);
    hw[genB::kHtBorderInfo] = 0; // no extra resource
    return m_link->InitMRHT(&m_cmmInfo, &m_htInfo, m_input.get(), m_writer.get());
}

PdCode CHTMW::DoHalftone() {
    PdCode code = kPdFailure;
    try {
        code = halftone();
    } catch (const pd::PdError& e) {
        code = e.pdCode();
    } catch (...) {
        code = kPdFailure;
    }
    if (code != kPdOk && m_writer && m_writer->IsOpen()) {
        m_writer->ClosePrn();
    }
    if (code != kPdOk) {
        m_staged.reset(); // no partial job file
    }
    return code;
}

PdCode CHTMW::halftone() {
    if (!m_writer || !m_link || !m_staged) {
        return kPdFailure;
    }
    const road::RasterMode mode{static_cast<int16_t>(m_printMode.bitsPerDot),
                                  static_cast<int16_t>(m_printMode.dotSize),
                                  m_printMode.interlace};
    return road::WriteJobPage(*m_writer, m_htInfo, mode, m_printWidth, m_printHeight,
                                [this] { return m_link->HalftoneExec(); }, *m_staged);
}

PdCode CHTMW::DoFinish() {
    PdCode code = kPdOk;
    if (m_link) {
        code = m_link->FinishMRHT();
        m_link.reset();
    }
    m_input.reset();
    m_writer.reset();
    m_staged.reset(); // a job file not given its name is removed
    m_options.Reset();
    return code;
}

PdCode RunGenCJob(const HTMW_INFO_EX* info, const fs::path& resourceFolder, EngineFront& engine,
                  const road::FreeSpaceQuery* freeSpace) {
    const std::lock_guard<std::mutex> hold(JobLock());
    if (info == nullptr || info->version != kHTMWInfoVersion) {
        return kPdInvalid;
    }
    road::JobRequest request;
    if (const PdCode code = road::ParseJobRequest(*info, request); code != kPdOk) {
        return code;
    }
    JobSetup setup;
    setup.resources = NobResources(resourceFolder);
    setup.applicationName.assign(info->app_name, strnlen(info->app_name, sizeof info->app_name));
    if (freeSpace != nullptr) {
        setup.freeSpace = *freeSpace;
    }
    CHTMW driver(request, engine, std::move(setup));
    if (const PdCode code = driver.DoPrepare(); code != kPdOk) {
        return code;
    }
    if (const PdCode code = driver.DoHalftone(); code != kPdOk) {
        driver.DoFinish();
        return code;
    }
    return driver.DoFinish();
}

} // namespace hl::genC
