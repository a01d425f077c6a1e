/*
 * Fits the shared chart driver to this generation by supplying the print mode, engine link, writer
 * and row filters. getPrintMode has to run first, because the writer, the engine words and the
 * raster mode are all taken from the row it stores. Eight-channel charts pass through the filters
 * added here, while other charts get none.
 */
#include "gen-d/job/CHTMW.h"

#include "road/EngineLink.h"
#include "road/JobEntry.h"

namespace hl::genD {

namespace {

namespace fs = std::filesystem;
using road::CalibrationData;

constexpr uint16_t kRemoteOn = 1;
constexpr uint32_t kInkChannels = 8;

} // namespace

CDataModifyInk8::CDataModifyInk8(uint32_t pixelNo) : CDataModifyNtoM(pixelNo, 8, 8) {
    // Starting at the constant that ApplyData uses too keeps both filters agreed on which channels
    // hold complements.
    for (uint32_t j = kFirstInvertedChannel; j < kInkChannels; ++j) {
        m_invert[j] = 1;
    }
}

road::ResourceTemplate RufResources(const fs::path& resourceFolder, road::InkMode ink) {
    // Only PhotoBlack selects PK; any other ink mode takes MK. In the name pattern, number 7 gives
    // Ruf007.bin.
    const char* black = ink == road::InkMode::PhotoBlack ? "PK" : "MK";
    return {resourceFolder / "HT" / black, "Ruf%3.3d.bin"};
}

CHTMW::CHTMW(const road::JobRequest& request, EngineInterface& engine, JobSetup setup)
    : InkOrRgbChartDriver(request, setup.freeSpace, {0, kOptionEngineCalibration}),
      m_engine(engine), m_setup(std::move(setup)) {}

PdCode CHTMW::getPrintMode(const road::JobRequest& request) {
    return GetPrintMode(road::PrintModeKeyOf(request), m_printMode);
}

std::span<const road::PrnFileSizeRow> CHTMW::SizeTable() const { return m_setup.sizes(); }

std::unique_ptr<road::ChartEngineLink> CHTMW::MakeLink() {
    return std::make_unique<CMRHTLink>(m_engine,
                                       RufResources(m_setup.resourceFolder, m_request.inkMode));
}

std::unique_ptr<road::CCreatePrn> CHTMW::MakeWriter(const std::string& path) {
    const Clock& clock = m_setup.clock != nullptr ? *m_setup.clock : SystemClock();
    return std::make_unique<CCreatePrnRuf>(m_request, path, kRemoteOn, m_printMode,
                                           m_setup.resourceFolder, clock, m_setup.model);
}

void CHTMW::FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const {
    auto& cw = cmm.word;
    auto& hw = ht.word;
    cw[pd::kCmmSubType] = m_printMode.bidirectional;
    cw[pd::kCmmMediaType] = m_printMode.cmMedia;
    hw[pd::kHtMethod] = m_printMode.htMethod;
    hw[pd::kHtSubMethod] = m_printMode.htWord1;
    hw[pd::kHtBitsPerDot] = m_printMode.bitsPerDot;
}

road::RasterMode CHTMW::RasterModeOf() const {
    // The same field fills the halftone word in FillWords, so engine and raster mode get one dot
    // depth.
    return {static_cast<int16_t>(m_printMode.bitsPerDot), 0, 0};
}

PdCode CHTMW::AddChannelFilters(road::CDataInputTiff& input, uint32_t channels,
                                uint32_t width) {
    const bool inks = channels == kInkChannels;
    // The calibration record goes to the rows here, not to the engine.
    if (m_request.calibration == CalibrationData::CalibrationRecord) {
        // The curves belong to ink channels, so a record with any other chart is refused rather
        // than ignored.
        if (!inks) {
            return kPdInvalid;
        }
        std::vector<uint8_t> record;
        if (const PdCode code = road::ReadWholeFile(m_request.calibrationPath, record,
                                                    road::kMaxThirdPathBytes);
            code != kPdOk) {
            return code;
        }
        if (const PdCode code = m_clb.ReadClbData(record); code != kPdOk) {
            return code;
        }
        // This filter has to come before CDataModifyInk8: ApplyData expects complements in
        // channels 4 to 7 and writes complements back. The filter refers to m_clb, which therefore
        // must outlive it; the file buffer may go, since the curves were copied out.
        if (const PdCode code = input.AddModifyClass(
                std::make_unique<CDataModifyApplyClb>(width, kInkChannels, kInkChannels, m_clb));
            code != kPdOk) {
            return code;
        }
    }
    if (!inks) {
        return kPdOk;
    }
    return input.AddModifyClass(std::make_unique<CDataModifyInk8>(width));
}

PdCode RunGenDJob(const HTMW_INFO_EX* info, EngineInterface& engine, const JobSetup& setup) {
    // CHTMW takes its JobSetup by value, so the move in its constructor leaves the caller's setup
    // untouched.
    return road::RunDriverEntry<CHTMW>(info, engine, setup);
}

} // namespace hl::genD
