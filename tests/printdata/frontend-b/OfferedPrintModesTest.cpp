// The sample printer definitions against the print-data plug-ins' refusal rules: every print
// mode the pop-ups offer (paper x quality x black ink x paper source) fills the print-job record
// the application sends, and the model's plug-in accepts that record.
#include "HostsTestSupport.h"
#include "frontend-b/job/CCommand.h"
#include "road/JobRequest.h"
#include "frontend-b/job/ModelTables.h"
#include "frontend-b2/job/CCommand.h"
#include "hosts/PrintJob.h"
#include "settings/IniFileModel.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>

namespace hl {
namespace {

// The texts of a pop-up array, or of a dictionary keyed "0", "1", ...
std::vector<std::string> TextsOf(const Value& list) {
    std::vector<std::string> out;
    if (const Array* a = list.asArray()) {
        for (const Value& e : *a) {
            out.emplace_back(e.toText());
        }
        return out;
    }
    for (std::size_t i = 0; const Value* v = list.find(std::to_string(i)); ++i) {
        out.emplace_back(v->toText());
    }
    return out;
}

// The open-API ids of the model's paper sources (the pop-up names those the printer reports).
std::vector<std::string> PaperSourceIds(const std::string& model) {
    std::vector<std::string> out;
    const ValuePtr def = GetPrinterDriverIniDic(model);
    const Value* sources = def ? def->find("papersource") : nullptr;
    for (std::size_t i = 0; sources && sources->find(std::to_string(i)); ++i) {
        out.emplace_back(sources->find(std::to_string(i))->textAt("openapi_id"));
    }
    return out;
}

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

TEST(OfferedPrintModes, EveryModeThePopUpsOfferIsOneTheModelsPlugInPrints) {
    test::ScratchDir root("hl-offered-modes");
    test::ScopedEnv env;
    env.Set("HUELEDGER_ROOT", (root.path() / "data").c_str());
    std::filesystem::create_directories(root.path() / "run");
    std::filesystem::permissions(root.path() / "run", std::filesystem::perms::owner_all);
    env.Set("XDG_RUNTIME_DIR", (root.path() / "run").c_str());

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
    for (const std::string& model : TextsOf(*settings.getPrinterIniDic())) {
        settings.updatePrinterDriverIniDic(test::ReportMedia(settings, model));
    }

    std::map<std::string, int> walked; // offered print modes per plug-in
    for (const std::string& model : TextsOf(*settings.getPrinterIniDic())) {
        const auto htmw = GetHtmwName(model);
        ASSERT_TRUE(htmw) << model;
        const auto table = kPlugInTables.find(*htmw);
        if (table == kPlugInTables.end()) {
            continue;
        }
        for (const std::string& paper : TextsOf(GetMediaPopupArray(model))) {
            for (const std::string& quality : TextsOf(GetQualityPopupArray(model, paper))) {
                // Both black inks of the paper, whichever the printer has loaded.
                for (const std::string& ink : TextsOf(GetBlackInkPopupArray(model, paper, 1))) {
                    for (const std::string& source : PaperSourceIds(model)) {
                        SCOPED_TRACE(model + " / " + paper + " / " + quality + " / " + ink +
                                     " / " + source);
                        Value job = Value::dictionary();
                        job["media_name"] = paper;
                        job["quality"] = quality;
                        job["ink_info"] = GetInkSetNumberFromInkSetName(ink);
                        job["papersource_id"] = source;
                        job["status"] = 0;
                        HTMW_INFO_EX info;
                        ASSERT_EQ(FillHTMWInfo(job, model, info), kJobOK);
                        road::JobRequest request;
                        ASSERT_EQ(road::ParseJobRequest(info, request), pd::kPdOk);
                        EXPECT_EQ(table->second(request), pd::kPdOk)
                            << info.h_res << " x " << info.v_res << " on media " << info.media
                            << ", paper path " << info.p_path;
                        ++walked[*htmw];
                    }
                }
            }
        }
    }
    // Every plug-in of the table has a definition whose pop-ups offer print modes.
    EXPECT_EQ(walked.size(), kPlugInTables.size());
}

} // namespace
} // namespace hl
