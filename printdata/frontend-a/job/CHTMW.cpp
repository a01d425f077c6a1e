#include "frontend-a/job/CHTMW.h"

#include "frontend-a/job/CCreatePrnVUD.h"
#include "frontend-a/job/CCreatePrnWumk.h"
#include "frontend-a/job/CMRHTLink.h"
#include "road/JobEntry.h"


namespace hl::frontA {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsName = "PrintSettings.ini";
constexpr const char* kQm09Halftone = "HT";
constexpr const char* kQm09Pattern = "Wumk%3.3d.bin";
constexpr int32_t kCompiledHtType = 1;

PrintKey KeyOf(const road::JobRequest& r) {
    return {r.media, static_cast<uint32_t>(r.inkMode), r.hRes, r.vRes,
            static_cast<uint32_t>(r.paperPath), (r.optionFlags & kSuperModeFlag) != 0};
}

} // namespace

CHTMW::CHTMW(const road::JobRequest& request, JobSetup setup)
    : ChartJobDriver(request, setup.freeSpace, setup.compiled),
      m_setup(std::move(setup)) {
    if (compiled()) {
        m_resources = ResourceTemplate::Split(m_setup.path);
    } else if (!m_setup.path.empty()) {
        const fs::path folder(m_setup.path);
        m_resources = {folder / kQm09Halftone, kQm09Pattern};
        m_settingsPath = folder / kSettingsName;
        m_patternFolder = folder;
    }
}

CHTMW::CHTMW(const road::JobRequest& request, const ModelEntry& model,
             const fs::path& resourceFolder, JobSetup setup)
    : CHTMW(request, [&] {
          // The ink-mode resource sets are those of the compiled print-mode table.
          setup.compiled = model.path == HandedPath::InkResourceSet;
          setup.sizes = model.sizes;
          setup.path = HandedPathOf(model, resourceFolder, request.inkMode);
          return std::move(setup);
      }()) {}

PdCode CHTMW::LoadTables() {
    if (compiled()) {
        return kPdOk;
    }
    if (const PdCode code = CreatePrintModeTable(m_settingsPath, m_printModes); code != kPdOk) {
        return code;
    }
    return CreatePrintHeaderTable(m_settingsPath, m_printHeaders);
}

PdCode CHTMW::SelectPrintMode() {
    const PrintKey key = KeyOf(m_request);
    if (compiled()) {
        return GetPrintMode(PrintDefo(), key, m_printModeC);
    }
    if (const PdCode code = GetPrintMode(m_printModes, key, m_printMode); code != kPdOk) {
        return code;
    }
    return GetPrintHeader(m_printHeaders, key, m_printHeader);
}

std::span<const PrnFileSizeRow> CHTMW::SizeTable() const {
    return m_setup.sizes();
}

std::unique_ptr<ChartEngineLink> CHTMW::MakeLink() {
    return std::make_unique<CMRHTLink>(m_resources);
}

std::unique_ptr<CCreatePrn> CHTMW::MakeWriter(const std::string& path) {
    if (compiled()) {
        return std::make_unique<CCreatePrnVUD>(m_request, path, 1, m_request.applicationName,
                                               m_setup.hostName);
    }
    // The pattern in the dot mode of the page it follows.
    return std::make_unique<CCreatePrnWumk>(
        m_request, path, m_patternFolder / road::NozzlePatternName(m_printMode.output_bit), 1,
        m_printHeader);
}

void CHTMW::FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const {
    auto& cw = cmm.word;
    auto& hw = ht.word;
    if (compiled()) {
        cw[pd::kCmmMediaType] = m_printModeC.media_type;
        hw[pd::kHtMethod] = kCompiledHtType;
        hw[pd::kHtSubMethod] = 0;
        hw[pd::kHtBitsPerDot] = m_printModeC.output_bit;
        return;
    }
    cw[pd::kCmmSubType] = m_printMode.cm_option;
    cw[pd::kCmmMediaType] = m_printMode.media_type;
    cw[pd::kCmmColourMode] = m_printMode.color_mode;
    hw[pd::kHtMethod] = m_printMode.ht_type;
    hw[pd::kHtSubMethod] = m_printMode.ht_sub_type;
    hw[pd::kHtBitsPerDot] = m_printMode.output_bit;
}

RasterMode CHTMW::RasterModeOf() const {
    return compiled() ? RasterMode{m_printModeC.output_bit, m_printModeC.dot_size}
                      : RasterMode{m_printMode.output_bit, m_printMode.dot_size};
}

PdCode CHTMW::ReleaseJob() {
    m_printModes.clear();
    m_printHeaders.clear();
    return ChartJobDriver::ReleaseJob();
}

PdCode RunFrontendAJob(const ModelEntry& model, const HTMW_INFO_EX* info,
                       const fs::path& resourceFolder, const JobSetup* overrides) {
    JobSetup setup = overrides != nullptr ? *overrides : JobSetup{};
    return road::RunDriverEntry<CHTMW>(info, model, resourceFolder, setup);
}

} // namespace hl::frontA
