/*
 * Supplies the shared job driver with what a generation-C job needs: print-mode row, engine link,
 * writer and parameter words. RunGenCJob fills a JobSetup and passes it with the engine to
 * RunDriverEntry. getPrintMode has to succeed before FillWords and RasterModeOf are used, since
 * both read m_printMode, which is all zeros until then.
 */
#include "gen-c/job/CHTMW.h"

#include "gen-c/job/CCreatePrnQy.h"
#include "gen-c/job/CMRHTLink.h"
#include "road/JobEntry.h"


namespace hl::genC {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kRemoteOn = 1;

} // namespace

// Photo black is passed whatever ink the job prints with, so both inks share one set of resource
// files.
ResourceTemplate NobResources(const fs::path& resourceFolder, const road::ModelEntry& model) {
    return ResourceTemplate::Split(
        road::HandedPathOf(model, resourceFolder, road::InkMode::PhotoBlack));
}

// The base class is initialised first, so setup.freeSpace is read before setup is moved into
// m_setup. The engine is held by reference and has to outlive the driver.
CHTMW::CHTMW(const road::JobRequest& request, EngineInterface& engine, JobSetup setup)
    : ChartJobDriver(request, setup.freeSpace, true), m_engine(engine),
      m_setup(std::move(setup)) {}

PdCode CHTMW::getPrintMode(const road::JobRequest& request) {
    return GetPrintMode(PrintDefo(), road::PrintModeKeyOf(request), m_printMode);
}

std::unique_ptr<ChartEngineLink> CHTMW::MakeLink() {
    return std::make_unique<CMRHTLink>(m_engine, m_setup.resources);
}

std::unique_ptr<CCreatePrn> CHTMW::MakeWriter(const std::string& path) {
    return std::make_unique<CCreatePrnQy>(m_request, path, kRemoteOn, m_request.applicationName);
}

void CHTMW::FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const {
    auto& cw = cmm.word;
    auto& hw = ht.word;
    cw[pd::kCmmSubType] = m_printMode.bidirectional;
    cw[pd::kCmmMediaType] = m_printMode.colourTable;
    cw[pd::kCmmColourMode] = 0; // the colour path; never the monochrome-photo mode
    hw[pd::kHtMethod] = m_printMode.htMethod;
    hw[pd::kHtSubMethod] = m_printMode.htTypeRow;
    hw[pd::kHtBitsPerDot] = m_printMode.bitsPerDot;
    hw[pd::kHtBorderInfo] = 0; // no extra resource
}

RasterMode CHTMW::RasterModeOf() const {
    return {static_cast<int16_t>(m_printMode.bitsPerDot),
            static_cast<int16_t>(m_printMode.dotSize), m_printMode.interlace};
}

PdCode RunGenCJob(const road::ModelEntry& model, const HTMW_INFO_EX* info,
                  const fs::path& resourceFolder, EngineInterface& engine,
                  const road::FreeSpaceQuery* freeSpace) {
    JobSetup setup;
    setup.resources = NobResources(resourceFolder, model);
    setup.sizes = model.sizes;
    // A null pointer keeps the default volume query that JobSetup starts with.
    if (freeSpace != nullptr) {
        setup.freeSpace = *freeSpace;
    }
    return road::RunDriverEntry<CHTMW>(info, engine, setup);
}

} // namespace hl::genC
