// The settings model reads its text files from the application's resources at every launch:
// the constants and localisation tables, the printer list, every printer definition, the help
// table and the operation file. A damaged or foreign file must neither crash the loaders nor
// the queries the screens make of what they built. The first byte of an input picks the file
// it replaces in a scratch copy of the resources; the rest is the file.
#include "FuzzScratch.h"
#include "foundation/SafeFiles.h"
#include "settings/IniFileModel.h"
#include "settings/Language.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

// The files an input can replace, relative to the resources folder, by pick.
enum Pick : size_t {
    kLConst,
    kPrinterList,
    kOperation,
    kManual,
    kLocalize,
    kSettings,
    kDefinition
};
constexpr std::array<const char*, 7> kFiles = {
    "L_Const.ini",
    "Printer.ini",
    "Operation.ini",
    "Manual.ini",
    "English/Settings/Localize.ini",
    "English/Settings/Settings.ini",
    "MIRAL QM17.ini",
};

constexpr size_t kLongestContext = 2000;

std::filesystem::path g_resources;
std::array<std::vector<uint8_t>, kFiles.size()> g_originals;

void Query(const hl::IniFileModel& model, const std::string& name) {
    (void)model.getHtmwName(name);
    (void)model.getPrnEngName(name);
    (void)model.getRCode(name);
    (void)model.getHeadCleaningArray(name);
    (void)model.getAutoCleaningArray(name);
    (void)model.getInkCodeArray(name);
    (void)model.getHtmwChartInkArray(name);
    (void)model.getAutoCleaningErrMessage(name);
    (void)model.getPrinterShortName(name);
    (void)model.getFunctionColorIDNum(name);
    (void)model.getFunctionConfirmRange(name);
    (void)model.getAllMediaInkSet(name);
    (void)model.getCalibIndexInkSetDic(name);
    const hl::Value bases = model.getBaseCalibIndexArray(name);
    (void)model.getMediaNameArrayFromBaseCalibIndex(name, bases);
    const hl::Value sources = model.getPaperSourcePopupArray(name);
    for (size_t s = 0; s < sources.size() && s < 4; ++s) {
        const std::string source(sources.at(s)->toText());
        if (const auto id = model.getPaperSourceId(name, source)) {
            (void)model.getPaperSourceName(name, *id);
        }
        (void)model.getPaperSourceMainId(name, source);
    }
    const hl::Value media = model.getMediaPopupArray(name);
    for (size_t m = 0; m < media.size() && m < 6; ++m) {
        const std::string medium(media.at(m)->toText());
        if (const auto id = model.getMediaId(name, medium)) {
            (void)model.getMediaName(name, *id);
        }
        (void)model.getMediaInkSet(name, medium);
        (void)model.getCorrectThresholdDic(name, medium);
        (void)model.getPaperDiffColor(name, medium);
        (void)model.getBlackInkPopupArray(name, medium, 1);
        const hl::Value qualities = model.getQualityPopupArray(name, medium);
        for (size_t q = 0; q < qualities.size() && q < 4; ++q) {
            const std::string quality(qualities.at(q)->toText());
            const hl::Value resolution = model.getQualityResolution(name, medium, quality);
            (void)model.getQualityName(name, medium, resolution);
            for (int32_t inkSet = 0; inkSet < 2; ++inkSet) {
                if (const auto index = model.getCalibIndex(name, medium, quality, inkSet)) {
                    (void)model.getCalibIndexDicFromPrinterNameAndCalibIndex(name, *index);
                    (void)model.getCalibIndexInkSet(name, *index);
                    (void)model.getBaseCalibIndex(name, *index);
                    (void)model.getApplyOtherCalibIndexFromPrinterNameCalibIndex(name, *index);
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_resources = hl::fuzz::MakeScratchFolder("fuzz-settings");
    std::filesystem::create_directories(g_resources / "English" / "Settings");
    const std::filesystem::path source = HL_SOURCE_DIR "/resources";
    for (size_t i = 0; i < kFiles.size(); ++i) {
        auto bytes = hl::ReadRegularFile(source / kFiles[i], hl::kAnyFileSize);
        if (!bytes) {
            std::abort();
        }
        // Long tables are cut at a line end, as their seeds are: the loaders' work on the
        // unchanged files is the same for every input and would only slow the run down.
        if (bytes->size() > kLongestContext) {
            size_t end = kLongestContext;
            while (end > 0 && (*bytes)[end - 1] != '\n') {
                --end;
            }
            bytes->resize(end);
        }
        g_originals[i] = std::move(*bytes);
        hl::fuzz::WriteScratchFile(g_resources / kFiles[i], g_originals[i]);
    }
    // One definition lies in the scratch copy; the list names it.
    const std::string list = "[Printer]\r\nPRINTER_NUM=1\r\nPRINTER1=MIRAL QM17\r\n";
    g_originals[1].assign(list.begin(), list.end());
    hl::fuzz::WriteScratchFile(g_resources / kFiles[1], g_originals[1]);
    hl::SetPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t pick = data[0] % kFiles.size();
    const std::filesystem::path file = g_resources / kFiles[pick];
    hl::fuzz::WriteScratchFile(file, std::span(data + 1, size - 1));

    hl::IniFileModel model;
    model.setResourcesFolder(g_resources);
    model.setLogSink([](std::string_view) {});
    model.setModelNameResolver([](std::string_view) { return std::nullopt; });
    model.setPrinterInkSetProvider([](std::string_view) { return 0; });
    // Each input runs the loaders that read its file and those that build on what they read.
    if (pick == kManual) {
        (void)model.setManualIniDic();
    } else if (pick == kOperation || pick == kSettings) {
        (void)model.setSettingsIniDic();
        (void)model.getOperationMode();
        (void)model.getOperationModeString();
    } else {
        (void)model.setLConstIniDic();
        (void)model.setLocalizeIniDic();
        (void)model.setPrinterIniDic();
        std::string missing;
        (void)model.setPrinterDriverIniDic(missing);
        (void)model.getPrnEngDic();
        (void)model.getPaperPathDic();
        (void)model.getAutocutPopupArray();
        const hl::ValuePtr list = model.getPrinterIniDic();
        for (size_t i = 0; i < list->size() && i < 4; ++i) {
            if (const hl::Value* name = list->find(std::to_string(i))) {
                Query(model, std::string(name->toText()));
            }
        }
        Query(model, "MIRAL QM17"); // also when the list lost it
    }

    hl::fuzz::WriteScratchFile(file, g_originals[pick]);
    return 0;
}
