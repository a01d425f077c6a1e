/*
 * Supplies the base chart driver with this generation's tables, writer, engine link and halftone
 * words through overrides. LoadTables fills the two tables, SelectPrintMode copies one row of each
 * into members, and MakeWriter, FillWords and RasterModeOf read those copies, so they give the
 * job's values only after a successful selection.
 */
#include "gen-a/job/CHTMW.h"

#include "gen-a/job/CCreatePrnKite.h"
#include "road/JobEntry.h"


namespace hl::genA {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsName = "PrintSettings.ini";
constexpr const char* kHalftoneFolder = "HT";

// The link of a build without this generation's engine: the job stops at the engine's set-up,
// before anything is written.
class UnbuiltEngineLink final : public road::ChartEngineLink {
public:
    PdCode InitMRHT(const pd::CMM_INFO*, const pd::HT_INFO*, road::CDataInput*,
                    road::CCreatePrn*) override {
        return pd::kPdNotBuilt;
    }
    PdCode HalftoneExec() override { return pd::kPdNotBuilt; }
    // Nothing was set up, so there is nothing to release and no failure to report.
    PdCode FinishMRHT() override { return kPdOk; }
};

} // namespace

// The base is initialised before the members, so setup.freeSpace is read before the move empties
// `setup`.
CHTMW::CHTMW(const road::JobRequest& request, JobSetup setup)
    : ChartJobDriver(request, setup.freeSpace, false, road::kTenInkJob), m_setup(std::move(setup)) {
    // Without a folder both paths stay empty, and LoadTables takes the empty settings path as the
    // missing file.
    if (!m_setup.resourceFolder.empty()) {
        m_resources = {m_setup.resourceFolder / kHalftoneFolder, m_setup.resourceName};
        m_settingsPath = m_setup.resourceFolder / kSettingsName;
    }
}

// The lambda completes `setup` before the other constructor runs. Folder, resource name and size
// rows given by the caller are overwritten with the model's; the free-space query and link factory
// stay. The move is written out because a captured variable would otherwise be copied on return.
CHTMW::CHTMW(const road::JobRequest& request, const GenAModel& model,
             const fs::path& resourceFolder, JobSetup setup)
    : CHTMW(request, [&] {
          setup.resourceFolder = resourceFolder;
          setup.resourceName = std::string(model.resourceName);
          setup.sizes = model.sizes;
          return std::move(setup);
      }()) {}

PdCode CHTMW::LoadTables() {
    if (m_settingsPath.empty()) {
        return kPdMissingResource;
    }
    if (const PdCode code = CreatePrintModeTable(m_settingsPath, m_printModes); code != kPdOk) {
        return code;
    }
    return CreatePrintHeaderTable(m_settingsPath, m_printHeaders);
}

// The rows are copied, so they outlast the tables that ReleaseJob clears.
PdCode CHTMW::SelectPrintMode() {
    if (const PdCode code = getPrintMode(m_printModes, m_request, m_printMode); code != kPdOk) {
        return code;
    }
    return GetPrintHeader(m_printHeaders, m_request, m_printHeader);
}

std::span<const road::PrnFileSizeRow> CHTMW::SizeTable() const { return m_setup.sizes(); }

std::unique_ptr<road::ChartEngineLink> CHTMW::MakeLink() {
    if (m_setup.makeLink) {
        return m_setup.makeLink(m_resources);
    }
    return std::make_unique<UnbuiltEngineLink>();
}

std::unique_ptr<road::CCreatePrn> CHTMW::MakeWriter(const std::string& path) {
    return std::make_unique<CCreatePrnKite>(m_request, path, m_printHeader,
                                            m_request.applicationName);
}

// Sets these six words and leaves the others as the caller filled them.
void CHTMW::FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const {
    auto& cw = cmm.word;
    auto& hw = ht.word;
    cw[pd::kCmmSubType] = m_printMode.cm_sub;
    cw[pd::kCmmMediaType] = m_printMode.media_class;
    cw[pd::kCmmColourMode] = m_printMode.color_class;
    hw[pd::kHtMethod] = m_printMode.ht_method;
    hw[pd::kHtSubMethod] = m_printMode.ht_sub;
    hw[pd::kHtBitsPerDot] = m_printMode.dot_bits;
}

// dot_size already includes kDotSizeBase from the reading of the table, so it must not be added
// again here.
road::RasterMode CHTMW::RasterModeOf() const {
    return {static_cast<int16_t>(m_printMode.dot_bits), static_cast<int16_t>(m_printMode.dot_size),
            m_printMode.interlace};
}

// The selected rows are kept, so PrintMode() and PrintHeader() still answer after the release.
PdCode CHTMW::ReleaseJob() {
    m_printModes.clear();
    m_printHeaders.clear();
    return ChartJobDriver::ReleaseJob();
}

// Works on a copy, so the caller's set-up is left unchanged. With null `overrides` there is no
// link factory, and MakeLink falls back to UnbuiltEngineLink.
PdCode RunGenAJob(const GenAModel& model, const HTMW_INFO_EX* info, const fs::path& resourceFolder,
                  const JobSetup* overrides) {
    JobSetup setup = overrides != nullptr ? *overrides : JobSetup{};
    return road::RunDriverEntry<CHTMW>(info, model, resourceFolder, setup);
}

} // namespace hl::genA
