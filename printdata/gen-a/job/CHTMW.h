// The job controller of the generation-A plug-ins (QM01HT to QM03HT), on the road's chart-job
// driver (road/ChartJobDriver.h) with the ten-ink chart form (road::kTenInkJob: ten-channel
// charts through CDataModify10to10, input type 10, output type 16, the whole horizontal
// expansion left to the engine), which runs the job's three phases (DoPrepare, DoHalftone,
// DoFinish) in its order. What is this generation's:
//  - the print-mode and print-header rows from "PrintSettings.ini" in the resource folder
//    (PrintSettings.h), read at the start of every job;
//  - the CMM_INFO and HT_INFO words of the print-mode row (cm_sub, media_class, color_class;
//    ht_method, ht_sub, dot_bits);
//  - the writer CCreatePrnKite with the print-header row and the application's name;
//  - the engine link, made by the job's link factory for the halftone resources of the model
//    (folder "HT" of the resource folder, the model's file-name pattern).
// The job file is written under a temporary name in its folder (opened without following
// links) and gets its name only when complete; free space is asked of that folder's volume; a
// job that fails leaves no job file.
//
// Results are the family's codes (common/PdError.h); the plug-in entry turns them into the
// record's result with pd::ToJobResult.
#pragma once

#include "engine-b/EngineTypes.h"
#include "gen-a/job/Models.h"
#include "gen-a/job/PrintSettings.h"
#include "interfaces/HTMWProtocol.h"
#include "road/ChartJobDriver.h"
#include "road/EngineLink.h"
#include "road/JobChecks.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hl::genA {

// The engine link of a job over the model's numbered halftone resources.
using EngineLinkFactory =
    std::function<std::unique_ptr<road::ChartEngineLink>(const road::ResourceTemplate&)>;

// What a generation-A job runs with besides the request.
struct JobSetup {
    // The bundle's resource folder; empty when there is none (the settings file is then
    // missing: kPdMissingResource).
    std::filesystem::path resourceFolder;
    std::string resourceName = "KitE%3.3d.bin"; // the model's halftone resource pattern
    road::SizeTable sizes = &road::PrnFileSizeSettingsFile; // the model's job-size rows
    road::FreeSpaceQuery freeSpace = &road::GetVolumeFreeSpace;
    // The engine link; without one the job's engine set-up answers kPdNotBuilt.
    EngineLinkFactory makeLink;
};

class CHTMW : public road::ChartJobDriver {
public:
    // The phases' results (ChartJobDriver.h), and: kPdMissingResource for a missing settings
    // file; kPdInvalid for a table that cannot be read, no print-mode or print-header row, a
    // paper path other than 1 to 3.
    CHTMW(const road::JobRequest& request, JobSetup setup);
    // The controller of `model`'s job on `resourceFolder`.
    CHTMW(const road::JobRequest& request, const GenAModel& model,
          const std::filesystem::path& resourceFolder, JobSetup setup);

    const road::ResourceTemplate& Resources() const { return m_resources; }
    const std::filesystem::path& SettingsPath() const { return m_settingsPath; }
    const PRINT_MODE& PrintMode() const { return m_printMode; }
    const PRINT_HEADER& PrintHeader() const { return m_printHeader; }

private:
    PdCode LoadTables() override;
    PdCode SelectPrintMode() override;
    std::span<const road::PrnFileSizeRow> SizeTable() const override;
    std::unique_ptr<road::ChartEngineLink> MakeLink() override;
    std::unique_ptr<road::CCreatePrn> MakeWriter(const std::string& path) override;
    void FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const override;
    road::RasterMode RasterModeOf() const override;
    PdCode ReleaseJob() override;

    JobSetup m_setup;
    road::ResourceTemplate m_resources;
    std::filesystem::path m_settingsPath;
    std::vector<PRINT_MODE> m_printModes;
    std::vector<PRINT_HEADER> m_printHeaders;
    PRINT_MODE m_printMode{};
    PRINT_HEADER m_printHeader{};
};

// The entry's road of a generation-A plug-in (road::RunDriverEntry): only the record of version
// 0x220, then the controller's whole job (JobDriver::Run) with the model's resource pattern and
// the resource folder; nothing is held when it returns. `overrides` replaces the set-up's free-
// space query and link factory when given (the bundle's engine link, tests).
PdCode RunGenAJob(const GenAModel& model, const HTMW_INFO_EX* info,
                  const std::filesystem::path& resourceFolder, const JobSetup* overrides = nullptr);

} // namespace hl::genA
