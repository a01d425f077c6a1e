// The job driver of the generation-E plug-in (QM17HT), on the road's driver of eight-ink and RGB
// charts (road::InkOrRgbChartDriver: charts of eight ink channels, input kind 9, through the
// channel filter CDataModify8to8, or RGB, input kind 1, widened by their own pixel size; the
// option list of tag 1 with the value 220). What differs here: the print-mode and print-header
// rows of the plug-in's "PrintSettings.ini" (PrintSettings.h); with option bit 3 or 4 the file
// at the third path in the option list, tag 560 or 514; the job-size table; the engine link over
// the engine front (CMRHTLink, resources "HT/Rufe%3.3d.bin") and the writer (CCreatePrnRufe.h).
//
// Results are the family's codes (common/PdError.h); the plug-in entry turns them into the
// record's result with pd::ToJobResult. Besides the road's: kPdMissingResource without the
// settings file; kPdInvalid for a settings row too short, no print-mode or print-header row, a
// paper-path id outside 1 to 4, a bit mode other than 1 and 2, a pair of resolutions without
// a job-size row (2880 x 720, for one).
#pragma once

#include "engine-b/EngineTypes.h"
#include "foundation/Clock.h"
#include "gen-e/job/CCreatePrnRufe.h"
#include "gen-e/job/PrintSettings.h"
#include "interfaces/HTMWProtocol.h"
#include "road/ChartJobDriver.h"
#include "road/EngineInterface.h"
#include "road/JobChecks.h"
#include "road/JobRequest.h"
#include "road/MrhtLink.h"

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace hl::genE {

// The engine link of generation E: the road's link over the library's MrhtInit front.
using CMRHTLink = road::MrhtLink;
using road::EngineInterface;

// Option tag 1 and its value.
using road::kOptionGammaTag;
using road::kOptionGammaValue;

// The halftone resources of a resource folder: "HT/Rufe%3.3d.bin".
road::ResourceTemplate RufeResources(const std::filesystem::path& resourceFolder);

// What a generation-E job runs with besides the request.
struct JobSetup {
    std::filesystem::path resourceFolder; // PrintSettings.ini, HT/, MW/ and the nozzle pattern
    const Clock* clock = nullptr;         // the TI record's time; null: the system clock
    road::FreeSpaceQuery freeSpace = &road::GetVolumeFreeSpace;
    // The model's job-size rows: those of the print modes of a settings file.
    road::SizeTable sizes = &road::PrnFileSizeSettingsFile;
};

class CHTMW : public road::InkOrRgbChartDriver {
public:
    CHTMW(const road::JobRequest& request, EngineInterface& engine, JobSetup setup);

    // The job's print-mode row of the table: kPdOk or kPdInvalid.
    virtual PdCode getPrintMode(const road::JobRequest& request);
    const PRINT_MODE& PrintMode() const { return m_printMode; }
    const PRINT_HEADER& PrintHeader() const { return m_printHeader; }

private:
    PdCode LoadTables() override;
    PdCode SelectPrintMode() override;
    std::span<const road::PrnFileSizeRow> SizeTable() const override { return m_setup.sizes(); }
    std::unique_ptr<road::ChartEngineLink> MakeLink() override;
    std::unique_ptr<road::CCreatePrn> MakeWriter(const std::string& path) override;
    void FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const override;
    road::RasterMode RasterModeOf() const override;

    EngineInterface& m_engine;
    JobSetup m_setup;
    std::vector<PRINT_MODE> m_modes;
    std::vector<PRINT_HEADER> m_headers;
    PRINT_MODE m_printMode{};
    PRINT_HEADER m_printHeader{};
};

// The entry's road of the generation-E plug-in (road::RunJobEntry): only the record of version
// 0x220, then the driver's whole job (JobDriver::Run); nothing is held when it returns.
PdCode RunGenEJob(const HTMW_INFO_EX* info, EngineInterface& engine, const JobSetup& setup);

} // namespace hl::genE
