#include "frontend-a/job/CHTMW.h"

#include "common/MemoryManager.h"
#include "foundation/ByteOrder.h"
#include "frontend-a/job/CCreatePrnWumk.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace hl::frontA {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsName = "PrintSettings.ini";
constexpr const char* kNozzleName = "NozzlePattern.prn";
constexpr const char* kQm09Halftone = "HT";
constexpr const char* kQm09Pattern = "Wumk%3.3d.bin";
constexpr int32_t kEightChannels = 8;
constexpr int32_t kCompiledHtType = 1;

PrintKey KeyOf(const road::JobRequest& r) {
    return {r.media, static_cast<uint32_t>(r.inkMode), r.hRes, r.vRes,
            static_cast<uint32_t>(r.paperPath), (r.optionFlags & kSuperModeFlag) != 0};
}

// One job at a time in this plug-in (the imaging engine's memory manager is module state).
std::mutex& JobLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

CHTMW::CHTMW(const road::JobRequest& request, JobSetup setup)
    : m_request(request), m_setup(std::move(setup)) {
    if (compiled()) {
        m_resources = ResourceTemplate::Split(m_setup.path);
    } else if (!m_setup.path.empty()) {
        const fs::path folder(m_setup.path);
        m_resources = {folder / kQm09Halftone, kQm09Pattern};
        m_settingsPath = folder / kSettingsName;
        m_nozzlePath = folder / kNozzleName;
    }
}

CHTMW::~CHTMW() { DoFinish(); }

int32_t CHTMW::CheckParam() const { return CheckJobRequest(m_request, compiled()); }

PdCode CHTMW::getPrnSize(uint32_t& size) const {
    TiffCheck chart;
    if (const PdCode code = CheckTiffFile(m_request.chart, chart); code != kPdOk) {
        return code;
    }
    return EstimatePrnSize(compiled() ? PrnFileSizeQM10() : PrnFileSizeQM09(), chart.width,
                           chart.length, chart.xRes, chart.yRes, float(m_request.hRes),
                           float(m_request.vRes), size);
}

PdCode CHTMW::checkDiskSpaceForPrn(uint32_t size) const {
    return CheckJobDiskSpace(m_request.job, size, m_setup.freeSpace);
}

PdCode CHTMW::DoPrepare() {
    // One job per driver: a second start is refused before the handle table is reset, so the
    // running job's handles stay known until its DoFinish frees them.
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
    if (m_link || m_input || m_writer) {
        return kPdFailure;
    }
    if (CheckParam() == 0) {
        return kPdInvalid;
    }
    if (!compiled()) {
        if (const PdCode code = CreatePrintModeTable(m_settingsPath, m_printModes); code != kPdOk) {
            return code;
        }
        if (const PdCode code = CreatePrintHeaderTable(m_settingsPath, m_printHeaders);
            code != kPdOk) {
            return code;
        }
    }
    TiffCheck chart;
    uint32_t h = 0;
    uint32_t v = 0;
    if (const PdCode code = CheckChartExpansion(m_request, chart, h, v); code != kPdOk) {
        return code;
    }
    const PrintKey key = KeyOf(m_request);
    if (compiled()) {
        if (const PdCode code = GetPrintMode(PrintDefo(), key, m_printModeC); code != kPdOk) {
            return code;
        }
    } else {
        if (const PdCode code = GetPrintMode(m_printModes, key, m_printMode); code != kPdOk) {
            return code;
        }
        if (const PdCode code = GetPrintHeader(m_printHeaders, key, m_printHeader);
            code != kPdOk) {
            return code;
        }
    }

    m_link = std::make_unique<CMRHTLink>(m_resources);
    uint32_t size = 0;
    if (const PdCode code = getPrnSize(size); code != kPdOk) {
        return code;
    }
    if (const PdCode code = checkDiskSpaceForPrn(size); code != kPdOk) {
        return code;
    }
    m_staged = std::make_unique<road::StagedJobFile>();
    if (const PdCode code = m_staged->Create(m_request.job); code != kPdOk) {
        return code;
    }
    if (compiled()) {
        m_writer = std::make_unique<CCreatePrnVUD>(m_request, m_staged->path(), 1,
                                                   m_setup.applicationName, m_setup.hostName);
    } else {
        m_writer = std::make_unique<CCreatePrnWumk>(m_request, m_staged->path(), m_nozzlePath, 1,
                                                    m_printHeader);
    }
    // Every part of the job goes through the staged file's descriptor.
    m_writer->UseJobFile(m_staged->fd());
    m_printWidth = float(h * chart.width) / float(m_request.hRes);
    m_printLength = float(v * chart.length) / float(m_request.vRes);
    if (chart.samples != kEightChannels) {
        return kPdFailure;
    }
    const uint32_t width = chart.width;
    const uint32_t lineDots = h * width; // HT_INFO word 9, before the halving below
    uint32_t f = 1;
    if (h % 2 == 0) {
        h /= 2;
        f = 2;
    }
    if (const PdCode code = OpenChartInput(m_request.chart, width, h, v, m_input); code != kPdOk) {
        return code;
    }
    if (const PdCode code = ReadJobOptions(m_request, m_options); code != kPdOk) {
        return code;
    }

    m_cmmInfo = {};
    m_htInfo = {};
    auto& cw = m_cmmInfo.word;
    auto& hw = m_htInfo.word;
    if (compiled()) {
        cw[genB::kCmmMediaType] = m_printModeC.media_type;
        hw[genB::kHtMethod] = kCompiledHtType;
        hw[genB::kHtSubMethod] = 0;
        hw[genB::kHtBitsPerDot] = m_printModeC.output_bit;
    } else {
        cw[genB::kCmmSubType] = m_printMode.cm_option;
        cw[genB::kCmmMediaType] = m_printMode.media_type;
        cw[genB::kCmmColourMode] = m_printMode.color_mode;
        hw[genB::kHtMethod] = m_printMode.ht_type;
        hw[genB::kHtSubMethod] = m_printMode.ht_sub_type;
        hw[genB::kHtBitsPerDot] = m_printMode.output_bit;
    }
    m_cmmInfo.options = m_options.list.get();
    m_cmmInfo.tone_params = nullptr; // never supplied by front end A
    FillCommonHtInfo(m_htInfo, m_request, f, lineDots);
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
    const RasterMode mode = compiled() ? RasterMode{m_printModeC.output_bit, m_printModeC.dot_size}
                                       : RasterMode{m_printMode.output_bit, m_printMode.dot_size};
    return WriteJobPage(*m_writer, m_htInfo, mode, m_printWidth, m_printLength,
                        [this] { return m_link->HalftoneExec(); }, *m_staged);
}

PdCode CHTMW::DoFinish() {
    m_printModes.clear();
    m_printHeaders.clear();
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

PdCode RunFrontendAJob(const ModelEntry& model, const HTMW_INFO_EX* info,
                       const fs::path& resourceFolder, const JobSetup* overrides) {
    const std::lock_guard<std::mutex> hold(JobLock());
    if (info == nullptr || info->version != kHTMWInfoVersion) {
        return kPdInvalid;
    }
    if (model.layer != JobLayer::FrontEndAFile && model.layer != JobLayer::FrontEndACompiled) {
        return pd::kPdNotBuilt;
    }
    road::JobRequest request;
    if (const PdCode code = road::ParseJobRequest(*info, request); code != kPdOk) {
        return code;
    }
    JobSetup setup = overrides != nullptr ? *overrides : JobSetup{};
    setup.layer = model.layer;
    setup.path = HandedPathOf(model, resourceFolder.string(), info->ink_mode);
    setup.applicationName.assign(info->app_name, strnlen(info->app_name, sizeof info->app_name));
    CHTMW driver(request, std::move(setup));
    if (const PdCode code = driver.DoPrepare(); code != kPdOk) {
        return code;
    }
    if (const PdCode code = driver.DoHalftone(); code != kPdOk) {
        driver.DoFinish();
        return code;
    }
    return driver.DoFinish();
}

} // namespace hl::frontA
