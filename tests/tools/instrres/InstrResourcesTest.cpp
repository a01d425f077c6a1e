// The generated instrument resources: every file of every plug-in reads complete with the
// instrument framework's readers, every calibration index of the printer definitions has its
// chart data, and every model's chart composes and carries a working chart-ID line.

#include "instrres/InstrResources.h"

#include "ChartTestSupport.h"
#include "chart/MHLMakeTiff.h"
#include "foundation/IniText.h"
#include "instruments/common/ChartCompose.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/ChartID.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/common/TargetParam.h"
#include "interfaces/MRDEntryProtocol.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace hl::instrres {
namespace {

namespace fs = std::filesystem;
using namespace hl::instr;

const fs::path kGenerated = HL_INSTRUMENT_RESOURCES_DIR;
const fs::path kDefinitions = HL_PRINTER_DEFINITIONS_DIR;

int32_t Err(const Value& v) {
    return ErrValue(DescriptionError(v));
}

StringTable Localize(const fs::path& root) {
    return GetDictionary(StringWithoutEncodingFromFile(root / "Settings" / "Localize.ini"), "=")
        .value_or(StringTable{});
}

// The base media of each media number (1 .. 8), as the printer definitions' README lists them.
int32_t BaseMedia(int32_t media) {
    static constexpr int32_t kBase[] = {0, 1, 1, 3, 4, 4, 4, 7, 8};
    return kBase[media];
}

TEST(InstrResources, EveryCalibrationIndexHasChartData) {
    const std::string printers = *StringWithoutEncodingFromFile(kDefinitions / "Printer.ini");
    const int32_t count = LeadingInt(*GetTargetString(printers, "PRINTER_NUM", "="));
    ASSERT_EQ(count, 17);
    for (int32_t i = 1; i <= count; ++i) {
        std::string model = *GetTargetString(printers, "PRINTER" + std::to_string(i), "=");
        model = model.substr(0, model.find(".ini"));
        const auto text = StringWithoutEncodingFromFile(kDefinitions / (model + ".ini"));
        ASSERT_TRUE(text) << model;
        const int32_t indexes =
            LeadingInt(*GetTargetStringInSection(*text, "CalibIndex", "CalibIndexNum", "="));
        for (int32_t k = 1; k <= indexes; ++k) {
            const auto fields =
                GetArrayFromCSV(ViewOf(GetTargetStringInSection(
                                    *text, "CalibIndex", "CalibIndex" + std::to_string(k), "=")),
                                ",");
            ASSERT_TRUE(fields && !fields->empty());
            const int32_t index = LeadingInt((*fields)[0]);
            const int32_t base =
                index / 10000 * 10000 + BaseMedia(index / 100 % 100) * 100 + index % 100;
            char folder[8];
            std::snprintf(folder, sizeof folder, "%06d", base);
            for (const PlugIn& plugIn : PlugIns()) {
                const fs::path root = kGenerated / plugIn.bundle / "Resources";
                const Value settings = SetSettingsIni(root / "Settings" / "Settings.ini", model);
                ASSERT_EQ(Err(settings), 0) << plugIn.bundle << " " << model;
                const fs::path data = root / settings.find("BaseModelName")->toText() / folder;
                EXPECT_TRUE(fs::is_regular_file(data / "Grad.txt")) << data;
            }
        }
    }
}

TEST(InstrResources, EveryFileReadsComplete) {
    const std::vector<Model> models = ReadModels(kDefinitions);
    for (const PlugIn& plugIn : PlugIns()) {
        const fs::path root = kGenerated / plugIn.bundle / "Resources";
        const StringTable localize = Localize(root);
        EXPECT_TRUE(localize.contains("Chart_Calib")) << plugIn.bundle;
        EXPECT_EQ(GetOperationMode(kGenerated / plugIn.bundle), kOperationNormal);
        for (const Model& model : models) {
            SCOPED_TRACE(plugIn.bundle + " " + model.name);
            const fs::path folder = root / model.name;
            const Value printer = SetPrinterModelIni(folder / "PrinterModel.ini");
            ASSERT_EQ(Err(printer), 0);
            const Value chartId =
                MakeChartIdDefDic(StringWithoutEncodingFromFile(folder / "ChartID.txt"));
            EXPECT_EQ(Err(chartId), 0);
            DescriptionResult result{kInstrInternal};
            EXPECT_TRUE(MakeTiffGradationDicFromFile(folder / "TiffGrad.txt", result));
            EXPECT_EQ(ErrValue(result), 0);
            for (int32_t use : {0, 1}) {
                EXPECT_EQ(Err(SetTiffSettingsIni(folder / "TiffSettings.ini", "040120", &localize,
                                                 kGenerated / plugIn.bundle, use)),
                          0);
            }
            // Every index for the first plug-in; the others' chart data differ only in their
            // target headers, so their first and last index stand for the rest.
            std::vector<std::string> indexes = model.baseIndexes;
            if (&plugIn != &PlugIns().front()) {
                indexes = {model.baseIndexes.front(), model.baseIndexes.back()};
            }
            for (const std::string& index : indexes) {
                const Value grad =
                    MakeGradationDic(StringWithoutEncodingFromFile(folder / index / "Grad.txt"));
                ASSERT_EQ(Err(grad), 0) << index;
                EXPECT_EQ(grad.find("NUMBER_OF_INK")->toInt(),
                          static_cast<int64_t>(model.inkCodes.size()));
                for (const char* file : {"Target.txt", "Target_UV.txt"}) {
                    const StringList names = {plugIn.instrumentation};
                    const auto target = MakeTargetDicFromFile(folder / index / file, &names,
                                                              plugIn.displayName, result);
                    ASSERT_EQ(ErrValue(result), 0) << index << " " << file;
                    EXPECT_EQ(target->find("NUMBER_OF_SETS")->toInt(),
                              grad.find("NUMBER_OF_SETS")->toInt());
                    EXPECT_EQ(target->find("Filter")->toText(),
                              std::string(file) == "Target.txt" ? "NoFilter" : "UV");
                }
            }
        }
    }
}

// Every model's chart composes for every plug-in into a block whose records carry the chart
// picture's channel count, and (for the plug-ins that add one) its chart-ID line checks out on
// the chart's own target colours.
TEST(InstrResources, ChartsComposeAndIdentify) {
    const std::vector<Model> models = ReadModels(kDefinitions);
    const CHART_ID_INFO info{1, "040120", "AB12CD34EF", 0};
    for (const PlugIn& plugIn : PlugIns()) {
        const fs::path root = kGenerated / plugIn.bundle / "Resources";
        const StringTable localize = Localize(root);
        for (const Model& model : models) {
            SCOPED_TRACE(plugIn.bundle + " " + model.name);
            const fs::path folder = root / model.name;
            const std::string& index = model.baseIndexes.front();
            const StringList names = {plugIn.instrumentation};
            DescriptionResult result;
            Value target = *MakeTargetDicFromFile(folder / index / "Target.txt", &names,
                                                  plugIn.displayName, result);
            ChartIdFacade facade;
            InstrumentCode idResult = kInstrInternal;
            target["UserDefine"] = *facade.chartIdGet8NumericalId(&info, 10, &idResult);
            Value input = Value::dictionary();
            input["TargetDic"] = target;
            input["GradDic"] =
                MakeGradationDic(StringWithoutEncodingFromFile(folder / index / "Grad.txt"));
            input["TiffGradDic"] = *MakeTiffGradationDicFromFile(folder / "TiffGrad.txt", result);
            input["TiffSettingDic"] = SetTiffSettingsIni(folder / "TiffSettings.ini", index,
                                                         &localize, kGenerated / plugIn.bundle, 0);
            input["TiffInFilePath"] = (folder / plugIn.picture).string();
            SDataHeader header{};
            ASSERT_EQ(MakeTiffParameter(&header, &input), kInstrOk);
            uint8_t* const block = header.m_pucData; // the packed member, by value
            const uint32_t blockSize = header.m_ulDataSize;
            ASSERT_NE(block, nullptr);

            TIFF* tif = TIFFOpen((folder / plugIn.picture).c_str(), "r");
            ASSERT_NE(tif, nullptr);
            uint16_t channels = 0;
            TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &channels);
            TIFFClose(tif);
            SRectInfo grid;
            ASSERT_TRUE(ParseRectInfo({block, blockSize}, 0, grid));
            EXPECT_EQ(grid.m_usColorNum, channels);
            EXPECT_EQ(grid.m_ulPatchCount, model.inkCodes.size() * 17);
            std::free(block);

            const Value chartId =
                MakeChartIdDefDic(StringWithoutEncodingFromFile(folder / "ChartID.txt"));
            const auto patches = static_cast<int32_t>(model.inkCodes.size() * 17);
            ASSERT_EQ(facade.chartIdInitialize(&info, &chartId, patches, 17), kInstrOk);
            std::vector<double> own(static_cast<std::size_t>(patches) * 3);
            ASSERT_EQ(GetTargetParam(&target, own), kInstrOk);
            std::vector<double> withLine(static_cast<std::size_t>(facade.numOfSets()) * 3);
            ASSERT_EQ(facade.chartIdSetTargetData(own, withLine), kInstrOk);
            EXPECT_EQ(facade.chartIdCheckIdLineFromChart(withLine), kInstrOk);
            facade.chartIdTerminate();
        }
    }
}

// A generated chart drawn by the application's chart composer: the ten-ink QM03 chart of the i1
// plug-in shows every patch in its ink at its level, white (255) in the extra inks elsewhere.
TEST(InstrResources, GeneratedChartDraws) {
    const std::vector<Model> models = ReadModels(kDefinitions);
    const auto model = std::find_if(models.begin(), models.end(),
                                    [](const Model& m) { return m.name == "MIRAL QM03"; });
    ASSERT_NE(model, models.end());
    ASSERT_EQ(model->inkCodes.size(), 10u);
    const PlugIn& plugIn = PlugIns()[2];
    const fs::path root = kGenerated / plugIn.bundle / "Resources";
    const fs::path folder = root / model->name;
    const std::string& index = model->baseIndexes.front();
    const StringTable localize = Localize(root);
    const StringList names = {plugIn.instrumentation};
    DescriptionResult result;
    Value input = Value::dictionary();
    input["TargetDic"] =
        *MakeTargetDicFromFile(folder / index / "Target.txt", &names, plugIn.displayName, result);
    input["GradDic"] = MakeGradationDic(StringWithoutEncodingFromFile(folder / index / "Grad.txt"));
    input["TiffGradDic"] = *MakeTiffGradationDicFromFile(folder / "TiffGrad.txt", result);
    input["TiffSettingDic"] = SetTiffSettingsIni(folder / "TiffSettings.ini", index, &localize,
                                                 kGenerated / plugIn.bundle, 0);
    input["TiffInFilePath"] = (folder / plugIn.picture).string();
    SDataHeader header{};
    ASSERT_EQ(MakeTiffParameter(&header, &input), kInstrOk);
    // The print mode picks the first entry (720 x 720) of the mark's replacement table.
    const test::ScratchDir dir;
    std::strcpy(header.m_szOutTiffPath, (dir / "TempChart.tif").c_str());
    CMHLMakeTiff composer;
    const CoreCode drawn = composer.MakeTiff(header);
    std::free(header.m_pucData);
    ASSERT_EQ(drawn, kCoreOK);
    const auto chart = test::ReadTiff(dir / "TempChart.tif");
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->samples, 10);
    // Patch (row r, step s) lies at 15 + 7 s, 40 + 7 r (+ 4 pixels of gap per row) millimetres.
    const auto px = [](double mm) { return static_cast<uint32_t>(mm * 180.0 / 25.4 + 0.5); };
    for (uint32_t ink = 0; ink < 10; ++ink) {
        for (uint32_t step : {0U, 8U, 16U}) {
            const uint32_t x = px(15.0 + 7.0 * step + 3.5);
            const uint32_t y = px(40.0 + 3.5) + ink * (px(7.0) + 4);
            std::vector<uint32_t> expected = {0, 0, 0, 0, 255, 255, 255, 255, 255, 255};
            const uint32_t level = step == 0 ? 0 : std::min(step * 16, 255U);
            expected[ink] = ink < 4 ? level : 255 - level;
            EXPECT_EQ(chart->Pixel(x, y), expected) << "ink " << ink << " step " << step;
        }
    }
    EXPECT_EQ(chart->Pixel(2, 2),
              (std::vector<uint32_t>{0, 0, 0, 0, 255, 255, 255, 255, 255, 255}));
}

TEST(InstrResources, ChartInksFollowTheDefinitions) {
    for (const Model& model : ReadModels(kDefinitions)) {
        EXPECT_LE(model.inkCodes.size(), 10U) << model.name;
        // The ID digits are drawn with black, cyan, magenta and yellow (codes 0 to 3).
        for (const int32_t code : {0, 1, 2, 3}) {
            EXPECT_NE(std::find(model.inkCodes.begin(), model.inkCodes.end(), code),
                      model.inkCodes.end())
                << model.name << " has no ink " << code;
        }
        if (model.name == "MIRAL QM04") {
            // QM04HT reads the first four channels of a separated chart as C, M, Y, K and the
            // next two as light cyan and light magenta: the chart's columns must be in that order.
            EXPECT_EQ(model.inkCodes, (std::vector<int32_t>{1, 2, 3, 0, 4, 5}));
        }
    }
    // The chart's ink type as the application counts the inks.
    EXPECT_EQ(MRDInkTypeOf(6), 2);
    EXPECT_EQ(MRDInkTypeOf(8), 4);
    EXPECT_EQ(MRDInkTypeOf(10), 5);
}

// The engines' own codes of inks the common code table knows by other numbers name and colour
// those inks: QM03's light-light black 11 (LLK, code 8), dark yellow 14 (DY, code 6) and red 15
// (R, code 9). Its glossy 1440 x 720 chart (030120: glossy paper holds the whole gamut, mode 2
// prints 1 % denser, so the full level reaches the solid) ends each of these rows at the solid
// of the common code: dark yellow L*a*b* 80, 5, 80, red 50, 65, 50, light-light black 75, 0, 0.
TEST(InstrResources, EngineInkCodesNameAndColourTheirInks) {
    const fs::path folder = kGenerated / "MRHLSpectrolino" / "Resources" / "MIRAL QM03" / "030120";
    const auto grad = StringWithoutEncodingFromFile(folder / "Grad.txt");
    ASSERT_TRUE(grad);
    EXPECT_NE(grad->find("K C M Y LC LM DY LK LLK R\r\n"), std::string::npos) << *grad;
    const auto target = StringWithoutEncodingFromFile(folder / "Target.txt");
    ASSERT_TRUE(target);
    // The last patch of the row of the chart's k-th ink (from 1) is sample 17 k.
    const std::pair<int, const char*> solids[] = {
        {7, "119 80.00 5.00 80.00\r\n"},
        {9, "153 75.00 0.00 0.00\r\n"},
        {10, "170 50.00 65.00 50.00\r\n"},
    };
    for (const auto& [row, line] : solids) {
        EXPECT_NE(target->find(std::string("\n") + line), std::string::npos)
            << "row " << row << ": " << line;
    }
}

} // namespace
} // namespace hl::instrres
