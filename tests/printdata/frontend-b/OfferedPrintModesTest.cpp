// The sample printer definitions against the print-data plug-ins' refusal rules: every print
// mode the pop-ups offer (paper x quality x black ink x paper source) fills the print-job record
// the application sends, and the model's plug-in accepts that record: the compiled print-mode
// tables of front ends B and B2 checked directly, and every definition whose plug-in bundle the
// build makes walked through that bundle on the application's print road, as the wizard would.
#include "HostsTestSupport.h"
#include "ModelRoadFixture.h"
#include "frontend-b/job/CCommand.h"
#include "road/JobRequest.h"
#include "frontend-b/job/ModelTables.h"
#include "frontend-b2/job/CCommand.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "gen-a/job/PrintSettings.h"
#include "gen-a/kernels/ColorKernelsA.h"
#include "hosts/PrintJob.h"
#include "plugins/PlugInLoader.h"
#include "frontend-b2/job/B2Tables.h"
#include "settings/IniFileModel.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace hl {
namespace {

using test::PaperSourceIds;
using test::TextsOf;

// What a model's plug-in answers for a print-job request before it writes anything: the nozzle
// check a model's tables cannot print is refused at the entry, a print mode without a row of
// the compiled table by the tool's argument vector.
using PrintModeCheck = std::function<pd::PdCode(const road::JobRequest&)>;

PrintModeCheck FrontendB(const genB::FrontendBModel& model) {
    return [&model](const road::JobRequest& request) {
        if (request.nozzleCheck() && !model.nozzleCheck) {
            return pd::kPdInvalid;
        }
        genB::CCommand command(model);
        return command.SetArgv(request, "/resources");
    };
}

PrintModeCheck FrontendB2(const genB2::B2Model& model) {
    return [&model](const road::JobRequest& request) {
        genB2::CCommand command(model);
        return command.SetArgv(request, "/resources");
    };
}

// The print-data plug-ins whose print-mode tables are compiled here, by bundle name.
const std::map<std::string, PrintModeCheck, std::less<>> kPlugInTables = {
    {"QM04HT", FrontendB(genB::kQM04Model)},  {"QM05HT", FrontendB(genB::kQM05Model)},
    {"QM06HT", FrontendB2(genB2::kQM06Model)}, {"QM07HT", FrontendB2(genB2::kQM07Model)},
    {"QM08HT", FrontendB2(genB2::kQM08Model)},
};

// The settings of the sample definitions, as the wizard reads them, in a scratch data root.
class OfferedPrintModes : public ::testing::Test, public test::ModelRoadFixture {
protected:
    void SetUp() override {
        // The hosts' scratch settings folder takes what the print road writes (the operation
        // mode); the definitions walked are the sample ones below.
        ASSERT_EQ(test::SetUpHostsSettings(), "");
        m_env.Set("HUELEDGER_ROOT", (m_root.path() / "data").c_str());
        std::filesystem::create_directories(m_root.path() / "run");
        std::filesystem::permissions(m_root.path() / "run", std::filesystem::perms::owner_all);
        m_env.Set("XDG_RUNTIME_DIR", (m_root.path() / "run").c_str());

        SetPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
        IniFileModel& settings = IniFileModel::defaultIniFileModel();
        settings.setLogSink([](std::string_view) {});
        settings.setResourcesFolder(std::filesystem::path(HL_SOURCE_DIR) / "resources");
        ASSERT_EQ(settings.setLocalizeIniDic(), kCoreOK);
        ASSERT_EQ(settings.setLConstIniDic(), kCoreOK);
        ASSERT_EQ(settings.setPrinterIniDic(), kCoreOK);
        ASSERT_EQ(settings.setSettingsIniDic(), kCoreOK);
        std::string missing;
        ASSERT_EQ(settings.setPrinterDriverIniDic(missing), kCoreOK) << missing;
        // The media pop-up lists the media a printer of the model reports.
        for (const std::string& model : Models()) {
            settings.updatePrinterDriverIniDic(test::ReportMedia(settings, model));
        }
    }
    void TearDown() override {
        TearDownRoad();
        test::RemoveHostsSettings();
    }

    static std::vector<std::string> Models() {
        return TextsOf(*IniFileModel::defaultIniFileModel().getPrinterIniDic());
    }

    test::ScratchDir m_root{"hl-offered-modes"};
    test::ScopedEnv m_env;
};

TEST_F(OfferedPrintModes, EveryModeThePopUpsOfferIsOneTheModelsPlugInPrints) {
    std::map<std::string, int> walked; // offered print modes per plug-in
    for (const std::string& model : Models()) {
        const auto htmw = GetHtmwName(model);
        ASSERT_TRUE(htmw) << model;
        const auto table = kPlugInTables.find(*htmw);
        if (table == kPlugInTables.end()) {
            continue;
        }
        ForEachOfferedMode(model, [&](const Value&, const HTMW_INFO_EX& info) {
            road::JobRequest request;
            ASSERT_EQ(road::ParseJobRequest(info, request), pd::kPdOk);
            EXPECT_EQ(table->second(request), pd::kPdOk)
                << info.h_res << " x " << info.v_res << " on media " << info.media
                << ", paper path " << info.p_path;
            ++walked[*htmw];
        });
    }
    // Every plug-in of the table has a definition whose pop-ups offer print modes.
    EXPECT_EQ(walked.size(), kPlugInTables.size());
}

// Every definition whose plug-in bundle the build makes (QM01HT to QM17HT here; a later one is
// walked as soon as its bundle is built): every offered print mode through the bundle on the
// application's print road, with the application's chart of one channel per ink of the model,
// makes a job. A refusal (-11 from the plug-in's print-mode table or job writer) is a mode the
// wizard offers that never prints.
// Generation A (QM01HT to QM03HT) halftones with the module of the mode's bits per dot, dot
// mode and ten planes; a mode whose module is one of the table's placeholders stops at the
// engine, and is walked as soon as its module is built.
const std::set<std::string> kGenerationA = {"QM01HT", "QM02HT", "QM03HT"};

// Whether the generation-A bundle's module for this job is built: the print mode the bundle's
// own "PrintSettings.ini" gives the job, asked of the kernels' table.
bool GenAModuleBuilt(const std::filesystem::path& bundle, const HTMW_INFO_EX& info) {
    road::JobRequest request;
    std::vector<genA::PRINT_MODE> modes;
    genA::PRINT_MODE mode{};
    if (road::ParseJobRequest(info, request) != pd::kPdOk ||
        genA::CreatePrintModeTable(bundle / "Resources/PrintSettings.ini", modes) != pd::kPdOk ||
        genA::getPrintMode(modes, request, mode) != pd::kPdOk) {
        return true; // a refusal on the job road is the bundle's to report
    }
    return genA::color_kernel_built(mode.dot_bits, genB::get_mode(mode.h_res, mode.v_res),
                                    genA::kPlanes);
}

TEST_F(OfferedPrintModes, EveryModeThePopUpsOfferPrintsThroughTheModelsBundle) {
    const std::filesystem::path plugIns = std::filesystem::path(HL_TREE_DIR) / "PlugIns/HTMW";
    std::set<std::string> walked;
    std::map<std::string, int> printed, unbuilt; // offered modes made, modes left to a module
    for (const std::string& model : Models()) {
        const auto htmw = GetHtmwName(model);
        ASSERT_TRUE(htmw) << model;
        if (!std::filesystem::exists(plugIns / (*htmw + ".bundle")) || !htmw->ends_with("HT")) {
            continue; // a plug-in this build does not make
        }
        SetUpRoad(htmw->substr(0, htmw->size() - 2),
                  static_cast<uint16_t>(TextsOf(GetInkCodeArray(model)).size()));
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        const std::filesystem::path bundle = plugIns / (*htmw + ".bundle");
        ForEachOfferedMode(model, [&](const Value& job, const HTMW_INFO_EX& info) {
            if (kGenerationA.contains(*htmw) && !GenAModuleBuilt(bundle, info)) {
                ++unbuilt[*htmw];
                return;
            }
            ++printed[*htmw];
            std::string messages;
            const int32_t made = MakeJob(job, model, messages);
            EXPECT_EQ(made, kJobOK)
                << info.h_res << " x " << info.v_res << " on media " << info.media
                << ", paper path " << info.p_path << ", black ink " << info.ink_mode << "\n"
                << messages;
            std::error_code ec;
            std::filesystem::remove(m_job, ec);
        });
        walked.insert(*htmw);
    }
    for (int n = 1; n <= 17; ++n) {
        const std::string bundle = (n < 10 ? "QM0" : "QM") + std::to_string(n) + "HT";
        EXPECT_TRUE(walked.contains(bundle)) << bundle << " was not walked";
        EXPECT_GT(printed[bundle], 0) << bundle << " printed no offered mode";
    }
    for (const auto& [bundle, n] : unbuilt) {
        std::cout << bundle << ": " << printed[bundle] << " offered modes printed, " << n
                  << " left to kernel modules not yet built\n";
    }
}

// Each front end B and B2 model's row is the road's row of its model: the bundle the build makes
// under the row's name loads with the principal class the row names; the entry hands the job its
// resource folder, and the job's size is estimated on the road's compiled table.
TEST(CompiledTableRows, EachRowIsItsBundlesRow) {
    const road::ModelEntry* rows[] = {&genB::kQM04Model, &genB::kQM05Model, &genB2::kQM06Model,
                                      &genB2::kQM07Model, &genB2::kQM08Model};
    for (const road::ModelEntry* row : rows) {
        SCOPED_TRACE(row->bundle);
        EXPECT_EQ(std::string(row->model) + "HT", row->bundle);
        EXPECT_TRUE(kPlugInTables.contains(row->bundle));
        EXPECT_EQ(row->path, road::HandedPath::ResourceFolder);
        EXPECT_EQ(row->sizes, &road::PrnFileSizeCompiledTable);
        const PlugInLoadResult loaded =
            LoadPlugInBundle(std::filesystem::path(HL_TREE_DIR) / "PlugIns/HTMW" /
                             (std::string(row->bundle) + ".bundle"));
        ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
        EXPECT_EQ(loaded.plugIn->Name(), row->bundle);
        EXPECT_EQ(loaded.plugIn->ClassName(), row->principalClass);
    }
}

} // namespace
} // namespace hl
