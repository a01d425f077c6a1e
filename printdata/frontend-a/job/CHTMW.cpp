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
constexpr int32_t kInputTypeEight = 9;
constexpr int32_t kOutputTypeEight = 9;
constexpr int32_t kHtFormatWord = 0x50000;
constexpr int32_t kCompiledHtType = 1;

PrintKey KeyOf(const genB::JobRequest& r) {
    return {r.media, static_cast<uint32_t>(r.inkMode), r.hRes, r.vRes,
            static_cast<uint32_t>(r.paperPath), (r.optionFlags & kSuperModeFlag) != 0};
}

// One job at a time in this plug-in (the imaging engine's memory manager is module state).
std::mutex& JobLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

PdCode CheckChartExpansion(const genB::JobRequest& request, TiffCheck& chart, uint32_t& expX,
                           uint32_t& expY) {
    if (const PdCode code = CheckTiffFile(request.chart, chart); code != kPdOk) {
        return code;
    }
    const auto imageH = static_cast<uint32_t>(chart.xRes);
    const auto imageV = static_cast<uint32_t>(chart.yRes);
    if (imageH == 0 || imageV == 0 || request.hRes % imageH != 0 || request.vRes % imageV != 0) {
        return kPdInvalid;
    }
    expX = request.hRes / imageH;
    expY = request.vRes / imageV;
    return kPdOk;
}

PdCode OpenChartInput(const fs::path& chart, uint32_t width, uint32_t expX, uint32_t expY,
                      std::unique_ptr<CDataInputTiff>& input) {
    input = std::make_unique<CDataInputTiff>(chart, kEightChannels, expX, expY, 0);
    if (const PdCode code = input->Prepare(); code != kPdOk) {
        return code;
    }
    if (const PdCode code = input->AddModifyClass(std::make_unique<CDataModify8to8>(width));
        code != kPdOk) {
        return code;
    }
    if (expX > 1) {
        return input->AddModifyClass(
            std::make_unique<CDataModifyExp>(width, kEightChannels, kEightChannels, expX));
    }
    return kPdOk;
}

void JobOptions::DropBytes() {
    if (entry) {
        entry->data = nullptr;
    }
    bytes = {};
}

void JobOptions::Reset() {
    entry.reset();
    list.reset();
    bytes = {};
}

PdCode ReadJobOptions(const genB::JobRequest& request, JobOptions& out) {
    out.Reset();
    if (request.calibration == genB::CalibrationData::None) {
        return kPdOk;
    }
    if (const PdCode code = ReadWholeFile(request.calibrationPath, out.bytes); code != kPdOk) {
        return code;
    }
    // The engine takes only the data's address: it reads a record up to its size word and
    // identification data up to their count, so the file must hold that much.
    const std::vector<uint8_t>& b = out.bytes;
    const bool whole =
        request.calibration == genB::CalibrationData::CalibrationRecord
            ? b.size() >= 4 && hl::LoadLE32(b.data()) <= b.size()
            : b.size() >= 2 && (b[1] < 2 || b.size() >= size_t(b[1]) + 2);
    if (!whole) {
        out.Reset();
        return kPdOptionRefused;
    }
    out.entry = std::make_unique<genB::CMM_OPTION_ENTRY>();
    out.entry->tag = request.calibration == genB::CalibrationData::CalibrationRecord
                         ? kOptionCalibRecord
                         : kOptionColorId;
    out.entry->data = out.bytes.data();
    out.list = std::make_unique<genB::CMM_OPTION_LIST>();
    out.list->count = 1;
    out.list->entries = out.entry.get();
    return kPdOk;
}

void FillCommonHtInfo(genB::HT_INFO& ht, const genB::JobRequest& request, uint32_t dotFactor,
                      uint32_t lineDots) {
    auto& hw = ht.word;
    hw[genB::kHtInputType] = kInputTypeEight;
    hw[genB::kHtOutputType] = kOutputTypeEight;
    hw[genB::kHtHRes] = int32_t(request.hRes);
    hw[genB::kHtVRes] = int32_t(request.vRes);
    hw[genB::kHtExpansion] = int32_t(dotFactor) - 1;
    hw[genB::kHtTwoLines] = 0;
    hw[genB::kHtMaxWidth] = int32_t(lineDots);
    hw[genB::kHtFormat] = kHtFormatWord;
    hw[genB::kHtToolParam] = -1;
    for (int32_t w = 15; w <= 18; ++w) {
        hw[w] = -1;
    }
}

PdCode WriteJobPage(CCreatePrn& writer, const genB::HT_INFO& ht, const RasterMode& mode,
                    float width, float height, const std::function<PdCode()>& raster,
                    genB::StagedJobFile& staged) {
    PdCode code = writer.WriteHeader();
    if (code == kPdOk) {
        code = writer.PreviousRasterOutput(&ht, &mode, width, height);
    }
    if (code == kPdOk) {
        code = raster();
    }
    if (code == kPdOk) {
        code = writer.AfterRasterOutput();
    }
    if (code == kPdOk) {
        code = writer.WriteFooter();
    }
    if (code == kPdOk) {
        code = staged.Commit();
    }
    return code;
}

CHTMW::CHTMW(const genB::JobRequest& request, JobSetup setup)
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

int32_t CheckJobRequest(const genB::JobRequest& request, bool needExpand) {
    const char* chart = request.chart.c_str();
    if (genB::CHTMW::strcaserncmp(chart, ".tif") == 0 &&
        genB::CHTMW::strcaserncmp(chart, ".tiff") == 0) {
        return 0;
    }
    if (!genB::Opens(request.chart)) {
        return 0;
    }
    if (needExpand && request.expand == 0) {
        return 0;
    }
    if (request.calibration != genB::CalibrationData::None &&
        !genB::Opens(request.calibrationPath)) {
        return 0;
    }
    return 1;
}

PdCode CheckJobDiskSpace(const fs::path& job, uint32_t size,
                         const genB::FreeSpaceQuery& freeSpace) {
    if (job.empty()) {
        return kPdInvalid;
    }
    if (size == 0) {
        return kPdOk;
    }
    fs::path folder = job.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // The volume the job is written to, not the start-up volume.
    const auto free = freeSpace(folder);
    if (!free) {
        return kPdWriteFailed;
    }
    return *free < uint64_t(size) ? kPdDiskFull : kPdOk;
}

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
    m_staged = std::make_unique<genB::StagedJobFile>();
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
    genB::JobRequest request;
    if (const PdCode code = genB::ParseJobRequest(*info, request); code != kPdOk) {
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
