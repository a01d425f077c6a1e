// The job driver of the generation-D plug-ins (QM15HT, QM16HT), on the road's driver of
// eight-ink and RGB charts (road::InkOrRgbChartDriver: charts of eight ink channels, input type
// 9, or RGB, input type 1, widened by their own channel count; the option list of tag 1 with the
// value 220). What differs here: the `print_defo` row (PrintDefo.h); the channel filters (the
// calibration record applied to the rows with option flag 0x08, ApplyClb.h, then the channel
// filter of eight ink channels); with option flag 0x10 the calibration record in the option
// list, tag 514; the engine link over the engine front (CMRHTLink) and the writer
// (CCreatePrnRuf.h).
//
// Results are the family's codes (common/PdError.h); the plug-in entry turns them into the
// record's result with pd::ToJobResult. Besides the road's: kPdMissingResource for a
// calibration record that cannot be read or is refused; kPdInvalid for a calibration record
// on an RGB chart (its curves are for ink channels).
#pragma once

#include "engine-b/EngineTypes.h"
#include "foundation/Clock.h"
#include "gen-d/job/ApplyClb.h"
#include "gen-d/job/CCreatePrnRuf.h"
#include "gen-d/job/PrintDefo.h"
#include "interfaces/HTMWProtocol.h"
#include "road/ChartJobDriver.h"
#include "road/EngineInterface.h"
#include "road/JobChecks.h"
#include "road/JobRequest.h"
#include "road/MrhtLink.h"

#include <filesystem>
#include <memory>

namespace hl::genD {

// The engine link of generation D: the road's link over the MrhtInit engine front.
using CMRHTLink = road::MrhtLink;
using road::EngineInterface;

// The datum of option tag 1.
using road::kOptionGammaTag;
using road::kOptionGammaValue;
// The calibration record handed to the engine (option flag 0x10).
inline constexpr int32_t kOptionEngineCalibration = road::kOptionColorId;

// The eight ink channels in the engine's plane order, which is the chart's channel order (C, M,
// Y, K, light cyan, light magenta, light black, light-light black: TifChlInk); channels 4 to 7
// hold the complement and come out as ink amounts.
class CDataModifyInk8 final : public road::CDataModifyNtoM {
public:
    explicit CDataModifyInk8(uint32_t pixelNo);
};

// What a generation-D job runs with besides the request.
struct JobSetup {
    std::filesystem::path resourceFolder; // HT/, MW/ and the nozzle pattern below it
    const Clock* clock = nullptr;         // the TI record's time; null: the system clock
    RufModel model = kRufQM15;
    road::SizeTable sizes = &road::PrnFileSizeCompiledTable; // the model's job-size rows
    road::FreeSpaceQuery freeSpace = &road::GetVolumeFreeSpace;
};

class CHTMW : public road::InkOrRgbChartDriver {
public:
    CHTMW(const road::JobRequest& request, EngineInterface& engine, JobSetup setup);

    // The `print_defo` row of the request: kPdOk or kPdInvalid.
    virtual PdCode getPrintMode(const road::JobRequest& request);
    const PRINT_MODE& PrintMode() const { return m_printMode; }

private:
    PdCode SelectPrintMode() override { return getPrintMode(m_request); }
    std::span<const road::PrnFileSizeRow> SizeTable() const override;
    std::unique_ptr<road::ChartEngineLink> MakeLink() override;
    std::unique_ptr<road::CCreatePrn> MakeWriter(const std::string& path) override;
    void FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const override;
    road::RasterMode RasterModeOf() const override;
    PdCode AddChannelFilters(road::CDataInputTiff& input, uint32_t channels,
                             uint32_t width) override;

    EngineInterface& m_engine;
    JobSetup m_setup;
    PRINT_MODE m_printMode{};
    CApplyClbTiff m_clb;
};

// The halftone resources of a resource folder: "HT/MK/Ruf%3.3d.bin" for matte black, else
// "HT/PK/Ruf%3.3d.bin".
road::ResourceTemplate RufResources(const std::filesystem::path& resourceFolder,
                                    road::InkMode ink);

// The entry's road of a generation-D plug-in (road::RunJobEntry): only the record of version
// 0x220, then the driver's whole job (JobDriver::Run); nothing is held when it returns.
PdCode RunGenDJob(const HTMW_INFO_EX* info, EngineInterface& engine, const JobSetup& setup);

} // namespace hl::genD
