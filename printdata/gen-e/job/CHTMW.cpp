/*
 * Fits the shared chart driver to this generation by supplying its settings rows, engine link,
 * file writer and parameter words. LoadTables reads both tables, SelectPrintMode then copies the
 * job's row out of each, and MakeWriter, FillWords and RasterModeOf work from those copies. They
 * therefore need a successful SelectPrintMode first; before it the rows are all zero.
 */
#include "gen-e/job/CHTMW.h"

#include "road/EngineLink.h"
#include "road/JobEntry.h"

namespace hl::genE {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kRemoteOn = 1;

} // namespace

road::ResourceTemplate RufeResources(const fs::path& resourceFolder) {
    return {resourceFolder / "HT", "Rufe%3.3d.bin"};
}

// The base is built before the members, so `setup.freeSpace` is read before `setup` is moved into
// m_setup. The engine is held by reference and must outlive the driver.
CHTMW::CHTMW(const road::JobRequest& request, EngineInterface& engine, JobSetup setup)
    : InkOrRgbChartDriver(request, setup.freeSpace,
                          {road::kOptionCalibRecord, road::kOptionColorId}),
      m_engine(engine), m_setup(std::move(setup)) {}

PdCode CHTMW::LoadTables() {
    const fs::path settings = m_setup.resourceFolder / kPrintSettingsName;
    if (const PdCode code = CreatePrintModeTable(settings, m_modes); code != kPdOk) {
        return code;
    }
    return CreatePrintHeaderTable(settings, m_headers);
}

PdCode CHTMW::getPrintMode(const road::JobRequest& request) {
    const auto row = FindPrintMode(m_modes, request);
    if (!row) {
        return kPdInvalid;
    }
    m_printMode = *row;
    return kPdOk;
}

// Each row is stored as soon as it is found, ahead of the last checks, so after kPdInvalid the
// stored rows may already belong to the refused job.
PdCode CHTMW::SelectPrintMode() {
    if (const PdCode code = getPrintMode(m_request); code != kPdOk) {
        return code;
    }
    const auto header = FindPrintHeader(m_headers, m_request);
    if (!header) {
        return kPdInvalid;
    }
    m_printHeader = *header;
    // The PP record has bytes for paper paths 1 to 4 only; the eight-plane raster holds one or
    // two bits per dot.
    if (!PaperPathBytes(uint32_t(m_request.paperPath)) ||
        (m_printMode.bitMode != 1 && m_printMode.bitMode != 2)) {
        return kPdInvalid;
    }
    return kPdOk;
}

std::unique_ptr<road::ChartEngineLink> CHTMW::MakeLink() {
    return std::make_unique<CMRHTLink>(m_engine, RufeResources(m_setup.resourceFolder));
}

std::unique_ptr<road::CCreatePrn> CHTMW::MakeWriter(const std::string& path) {
    // A null clock in the set-up means the system clock; a caller that needs a repeatable time
    // record passes its own.
    const Clock& clock = m_setup.clock != nullptr ? *m_setup.clock : SystemClock();
    // The chart's rasters as a whole number: the page then holds exactly the chart and its
    // dummy rasters.
    const uint64_t rasters = uint64_t(Chart().length) * ExpansionY();
    return std::make_unique<CCreatePrnRufe>(m_request, path, kRemoteOn, m_printMode,
                                            m_printHeader, uint32_t(rasters),
                                            m_setup.resourceFolder, clock);
}

// Sets just the words that depend on the print-mode row and leaves the others in both blocks as
// they were.
void CHTMW::FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const {
    auto& cw = cmm.word;
    auto& hw = ht.word;
    cw[pd::kCmmSubType] = m_printMode.cmmModeKey;
    cw[pd::kCmmMediaType] = m_printMode.cmmMediaKey;
    cw[pd::kCmmColourMode] = m_printMode.colourMode;
    hw[pd::kHtMethod] = m_printMode.htMethod;
    hw[pd::kHtSubMethod] = m_printMode.htWord1;
    hw[pd::kHtBitsPerDot] = m_printMode.bitMode;
}

road::RasterMode CHTMW::RasterModeOf() const { return {m_printMode.bitMode, 0, 0}; }

PdCode RunGenEJob(const HTMW_INFO_EX* info, EngineInterface& engine, const JobSetup& setup) {
    return road::RunDriverEntry<CHTMW>(info, engine, setup);
}

} // namespace hl::genE
