// What the road tests of the print-data bundles share: a scratch plug-ins folder holding a copy
// of one bundle of the application tree, the application's chart at its own path and the
// application's job path, and the chart job of one print mode as the wizard hands it to the
// host.
#pragma once

#include "ChartTiff.h"
#include "HostsTestSupport.h"
#include "chart/ChartJob.h"
#include "foundation/Value.h"
#include "hosts/PrintJob.h"
#include "jobdecode/JobDecoder.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace hl::test {

// The texts of a pop-up array, or of a dictionary keyed "0", "1", ...
inline std::vector<std::string> TextsOf(const Value& list) {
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

// The open-API ids of the model's paper sources, as a print job carries them ("P1", or "F1" of
// "P3F1").
inline std::vector<std::string> PaperSourceIds(const std::string& model) {
    std::vector<std::string> out;
    const ValuePtr def = GetPrinterDriverIniDic(model);
    const Value* sources = def ? def->find("papersource") : nullptr;
    for (std::size_t i = 0; sources && sources->find(std::to_string(i)); ++i) {
        out.emplace_back(sources->find(std::to_string(i))->textAt("openapi_id"));
    }
    return out;
}

class ModelRoadFixture {
protected:
    // Copies the bundle <model>HT of the application tree into the scratch plug-ins folder and
    // writes the application's chart at 360 dpi: one channel per ink of the model, those after
    // the fourth as extra samples.
    void SetUpRoad(const std::string& model, uint16_t inks) {
        SetOperationMode("0");
        const std::string bundle = model + "HT";
        m_bundle = std::filesystem::path(HL_TREE_DIR) / "PlugIns/HTMW" / (bundle + ".bundle");
        const std::filesystem::path to = m_plugIns.path() / "HTMW" / (bundle + ".bundle");
        std::filesystem::create_directories(to);
        std::filesystem::copy_file(m_bundle / (bundle + ".so"), to / (bundle + ".so"));
        std::filesystem::copy(m_bundle / "Resources", to / "Resources",
                              std::filesystem::copy_options::recursive);
        std::error_code ec;
        m_chart = ChartImagePath(ec);
        ASSERT_FALSE(ec);
        m_job = PrintJobFilePath(ec);
        hl::test::ChartForm form;
        form.width = 36;
        form.length = 24;
        form.samples = inks;
        form.extraSamples = static_cast<uint16_t>(inks - 4);
        ASSERT_TRUE(hl::test::WriteChart(m_chart, form, hl::test::ChartPixels(form)));
    }
    void TearDownRoad() {
        std::error_code ec;
        std::filesystem::remove(m_chart, ec);
        std::filesystem::remove(m_job, ec);
    }

    // The chart job of a print mode: media (open-API name), quality key, black ink, paper source.
    static Value ChartJob(const std::string& printer, const char* media, const char* quality,
                          int ink, const char* source) {
        Value job = Value::dictionary();
        job["printer_name"] = printer + " Printer";
        job["mes_machine"] = "Meter";
        job["media_name"] = media;
        job["quality"] = Text(quality);
        job["ink_info"] = ink;
        job["status"] = 0;
        job["papersource_id"] = source;
        return job;
    }

    // Calls run(job, record) for every print mode the host fills a
    // record for: each media (open-API name) at each quality with each black ink on each paper
    // source of the lists; the modes the definition lacks are passed over.
    template <class Run>
    static void ForEachPrintMode(const std::string& printer, std::span<const char* const> media,
                                 std::span<const char* const> sources, Run run) {
        for (const char* m : media) {
            for (const char* q : {"Quality_Speed", "Quality_Fine", "Quality_SuperFine"}) {
                for (int ink : {0, 1}) {
                    for (const char* source : sources) {
                        const Value job = ChartJob(printer, m, q, ink, source);
                        HTMW_INFO_EX info;
                        if (FillHTMWInfo(job, printer, info) != kJobOK) {
                            continue; // no such print mode in the definition
                        }
                        SCOPED_TRACE(std::string(m) + " " + q + " " + std::to_string(ink) + " " +
                                     source + " media " + std::to_string(info.media) + " path " +
                                     std::to_string(info.p_path) + " ink " +
                                     std::to_string(info.ink_mode));
                        run(job, info);
                    }
                }
            }
        }
    }
    // Calls run(job, info) for every print mode the pop-ups of `model` offer (paper x quality x
    // both black inks of the paper, whichever the printer has loaded, x paper source), with the
    // chart job and the record the application fills for it. As the pop-ups do, a quality is
    // offered with the black inks it has a calibration index for, and a paper source with the
    // papers that the definition does not keep off it; every quality has one ink at least. The
    // media pop-up lists the media a printer of the model reports.
    template <class Run>
    static void ForEachOfferedMode(const std::string& model, Run run) {
        for (const std::string& paper : TextsOf(GetMediaPopupArray(model))) {
            for (const std::string& quality : TextsOf(GetQualityPopupArray(model, paper))) {
                int inks = 0;
                for (const std::string& ink : TextsOf(GetBlackInkPopupArray(model, paper, 1))) {
                    if (CheckCalibIndexFromItems(model, paper, quality,
                                                 GetInkSetNumberFromInkSetName(ink)) != 1) {
                        continue;
                    }
                    ++inks;
                    for (const std::string& source : PaperSourceIds(model)) {
                        if (CheckMediaPaperSource(model, paper, source) != 1) {
                            continue;
                        }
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
                        run(job, info);
                    }
                }
                EXPECT_GT(inks, 0) << model << " / " << paper << " / " << quality
                                   << " is listed with no black ink";
            }
        }
    }

    // The host's job through the scratch plug-ins folder; what the plug-in wrote to the standard
    // error goes into `messages`.
    int MakeJob(const Value& job, const std::string& printer, std::string& messages) const {
        ::testing::internal::CaptureStderr();
        const int code =
            MakePrnFileForModel(job, printer, Locations().withPlugInsFolder(m_plugIns.path()));
        messages = ::testing::internal::GetCapturedStderr();
        return code;
    }

    // The job at m_job decodes at the record's resolutions, with dots; with `insideThePage`,
    // every command and dot of it lies inside the page the job declares. The job is removed.
    void ExpectJobDecodes(const HTMW_INFO_EX& info, bool insideThePage) const {
        const jobdecode::DecodedJob d = jobdecode::DecodeJob(ReadFileBytes(m_job));
        if (insideThePage) {
            for (const auto& e : d.errors) {
                ADD_FAILURE() << e.offset << ": " << e.message;
            }
        }
        EXPECT_EQ(d.h_res, int32_t(info.h_res));
        EXPECT_EQ(d.v_res, int32_t(info.v_res));
        EXPECT_FALSE(d.planes.empty());
        std::error_code ec;
        std::filesystem::remove(m_job, ec);
    }

    ScratchDir m_plugIns{"hl-models-road"};
    std::filesystem::path m_bundle; // the bundle in the application tree
    std::filesystem::path m_chart;
    std::filesystem::path m_job;
};

} // namespace hl::test
