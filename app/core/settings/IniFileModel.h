// The settings model: the one store of everything the application reads from its
// text settings files at launch.
//
// It holds the general settings ("temperature", "ope"), the printer list (the
// definition file names, dense keys "0", "1", ... in case-insensitive order), the
// printer definitions (one dictionary per model), the localisation table, the
// help-page table and a cache of media pop-up lists. It never writes the files.
//
// Files: "<name>.ini" in the resources folder ("L_Const", "Printer", "Operation",
// "Manual" and one definition file per model), and "Localize.ini" and
// "Settings.ini" in "<language folder>/Settings". The resources folder defaults
// to the application tree's Resources/ (found from the executable) and can be
// set, so tests read the source tree's resources/.
//
// Threads. The loaders, the merge and the pop-up cache run on the main thread;
// the queries also run on the print and chart-output threads while the main
// thread may merge new media and paper-source names into the definitions. Every
// table is therefore an immutable snapshot: a writer builds a new table and swaps
// it in under a mutex, a reader takes the current snapshot (a shared pointer)
// under the same mutex and reads it without any lock. A reader never sees a table
// half-changed, and a snapshot it holds stays valid after a later swap.
#pragma once

#include "CoreError.h"
#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace hl {

using ValuePtr = std::shared_ptr<const Value>;

// Turns a printer's pop-up name into its model name (the printer host's
// GetModelName); nothing when no listed printer has that name.
using ModelNameResolver = std::function<std::optional<std::string>(std::string_view popupName)>;
// The black-ink set the named printer has loaded (the printer host's GetInkSet):
// 1 matte black, 0 otherwise.
using PrinterInkSetProvider = std::function<std::int32_t(std::string_view printer)>;
// Where the operation-mode banners go (the system log by default).
using SettingsLogSink = std::function<void(std::string_view line)>;

class IniFileModel {
public:
    IniFileModel();
    IniFileModel(const IniFileModel&) = delete;
    IniFileModel& operator=(const IniFileModel&) = delete;

    // The one instance of the process, made on the first call.
    static IniFileModel& defaultIniFileModel();

    // The application tree's Resources/ folder: "../Resources" beside the folder
    // of the running executable.
    static std::filesystem::path DefaultResourcesFolder();

    void setResourcesFolder(std::filesystem::path folder);
    std::filesystem::path resourcesFolder() const;
    void setModelNameResolver(ModelNameResolver resolver);
    void setPrinterInkSetProvider(PrinterInkSetProvider provider);
    void setLogSink(SettingsLogSink sink);

    // Loaders: kCoreOK read, kSettingsMissing file missing. A file that is not
    // valid UTF-8 reads as no text (every key absent) and answers kCoreOK.
    CoreCode setLocalizeIniDic();
    CoreCode setLConstIniDic();
    CoreCode setPrinterIniDic();
    CoreCode setSettingsIniDic();
    CoreCode setOperationIni();
    CoreCode setManualIniDic();
    // Reads every definition file of the printer list: kCoreOK all read;
    // kSettingsSomeMissing some missing (their names appended to `missing`, each
    // followed by a line feed, and the printer list thinned to the files read);
    // kSettingsMissing none read.
    CoreCode setPrinterDriverIniDic(std::string& missing);
    // Merges the media and paper-source names the printers report: a dictionary
    // from model name to {"media", "papersource", "feedsource"} arrays. A name the
    // localisation table has as "Media_" and the name's letters and digits in
    // lower case ("Media_glossyphotopaper": the printer directory's fixed English names) is merged as that text, in the operator's language; any other
    // name as reported.
    void updatePrinterDriverIniDic(const Value& input);

    // Snapshots of the tables.
    ValuePtr getSettingsIniDic() const;
    ValuePtr getPrinterIniDic() const;
    ValuePtr getLocalizeIniDic() const;
    ValuePtr getManualIniDic() const;
    // The definition of a model (a definition name or a printer's pop-up name),
    // null when there is none; without a model all definitions.
    ValuePtr getPrinterDriverIniDic(std::optional<std::string_view> model) const;

    // 0 normal, 1 to 6 the demonstration and diagnostic modes; logs the banner of
    // modes 1 to 6 on every call.
    std::int32_t getOperationMode() const;
    // "(<localised suffix>)" for modes 3 to 6, empty otherwise.
    std::string getOperationModeString() const;

    void setSupportMediaPopupArray(std::optional<std::string_view> model,
                                   std::optional<std::string_view> measName, const Value* array);
    Value getSupportMediaPopupArray(std::string_view model, std::string_view measName) const;
    void removeSupportMediaPopupArray(std::string_view model, std::string_view measName);

    // ---- Model-level queries ----
    std::optional<std::string> getHtmwName(std::string_view model) const;
    std::optional<std::string> getPrnEngName(std::string_view model) const;
    Value getPrnEngDic() const;
    Value getPaperPathDic() const;
    std::uint16_t getRCode(std::string_view model) const;
    Value getHeadCleaningArray(std::string_view model) const;
    Value getAutoCleaningArray(std::string_view model) const;
    Value getInkCodeArray(std::string_view model) const;
    // The chart channels, by ink code and in order, that the model's print-data plug-in reads:
    // the definition's "HTMWChartInks" of [Module], else its ink codes (the application's chart
    // as it is). An empty array when the model has no definition.
    Value getHtmwChartInkArray(std::string_view model) const;
    std::optional<std::string> getAutoCleaningErrMessage(std::string_view model) const;
    Value getFunctionFlagDic(std::string_view model) const;
    std::optional<std::string> getPrinterShortName(std::string_view model) const;
    std::int32_t getFunctionBkInkChange(std::string_view model) const;
    std::int32_t getFunctionColorIDNum(std::string_view model) const;
    std::uint16_t isFunctionFlagAllPaperDisp(std::string_view model) const;
    std::uint16_t isFunctionBkInkChangeCleaning(std::string_view model) const;
    std::uint16_t getFunctionAutoCutter(std::string_view model) const;
    std::uint16_t getFunctionNozzleCheck(std::string_view model) const;
    std::uint16_t getFunctionJobHistory(std::string_view model) const;
    std::uint16_t getFunctionAutoCleaningButton(std::string_view model) const;
    double getFunctionConfirmRange(std::string_view model) const;
    Value getAutocutPopupArray() const;

    // ---- Media queries ----
    Value getMediaPopupArray(std::string_view model) const;
    std::optional<std::string> getMediaId(std::string_view model, std::string_view media) const;
    std::optional<std::string> getMediaName(std::string_view model, std::string_view mediaId) const;
    std::int32_t getMediaInkSet(std::string_view model, std::string_view media) const;
    Value getQualityPopupArray(std::string_view model, std::string_view media) const;
    Value getQualityResolution(std::string_view model, std::string_view media,
                               std::string_view quality) const;
    std::optional<std::string> getQualityName(std::string_view model, std::string_view media,
                                              const Value& resDic) const;
    Value getCorrectThresholdDic(std::string_view model, std::string_view media) const;
    double getPaperDiffColor(std::string_view model, std::string_view media) const;
    Value getBlackInkPopupArray(std::string_view model, std::string_view media,
                                std::uint16_t needBoth) const;
    std::int32_t getAllMediaInkSet(std::string_view model) const;

    // ---- Paper-source queries ----
    Value getPaperSourcePopupArray(std::string_view model) const;
    std::optional<std::string> getPaperSourceId(std::string_view model,
                                                std::string_view psName) const;
    std::optional<std::string> getPaperSourceName(std::string_view model,
                                                  std::string_view psId) const;
    std::int32_t getPaperSourceMainId(std::string_view model, std::string_view psName) const;
    // 0 when the medium's (by name) "NoPaperSource" names the paper source (by its open-API id, as
    // getPaperSourceId answers it and a print job carries it): the medium cannot be printed from
    // it. 1 otherwise, also for a medium or a source the definition does not know.
    std::uint16_t checkMediaPaperSource(std::string_view model, std::string_view media,
                                        std::string_view psId) const;

    // ---- Calibration-index queries ----
    Value getCalibIndexDicFromPrinterNameAndCalibIndex(std::string_view model,
                                                       std::int32_t calibIndex) const;
    std::uint16_t checkCalibIndex(std::string_view model, std::int32_t calibIndex) const;
    std::int32_t getCalibIndexInkSet(std::string_view model, std::int32_t calibIndex) const;
    std::uint16_t checkCalibIndexFromPrinterDriverIni(std::string_view model,
                                                      std::int32_t calibIndex) const;
    std::int32_t getCalibIndexInkSetFromPrinterDriverIni(std::string_view model,
                                                         std::int32_t calibIndex) const;
    std::optional<std::int32_t> getCalibIndex(std::string_view model, std::string_view media,
                                              std::string_view quality, std::int32_t inkSet) const;
    std::uint16_t checkCalibIndexFromItems(std::string_view model, std::string_view media,
                                           std::string_view quality, std::int32_t inkSet) const;
    std::int32_t getBaseCalibIndex(std::string_view model, std::int32_t calibIndex) const;
    Value getBaseCalibIndexArray(std::string_view model) const;
    Value getMediaNameArrayFromBaseCalibIndex(std::string_view model,
                                              const Value& baseCalibArray) const;
    Value getCalibIndexInkSetDic(std::string_view model) const;
    std::optional<std::int32_t>
    getApplyOtherCalibIndexFromPrinterNameCalibIndex(std::string_view model,
                                                     std::int32_t calibIndex) const;
    std::string getInkSetNameFromInkSetNumber(std::int32_t inkSet) const;
    std::int32_t getInkSetNumberFromInkSetName(std::string_view name) const;

private:
    // The printer list and the definitions change together (the loader thins the
    // list), so they form one snapshot.
    struct Definitions {
        Value printerList = Value::dictionary();
        Value definitions = Value::dictionary();
    };

    std::filesystem::path languageFile(std::string_view name) const;
    std::filesystem::path topFile(std::string_view name) const;

    std::shared_ptr<const Definitions> definitions() const;
    ValuePtr localize() const;
    // The definition for a model argument within a snapshot, or null.
    const Value* lookup(const Definitions& defs, std::string_view model) const;
    // Shorthand: snapshot + lookup. `keep` holds the snapshot alive.
    const Value* definition(std::string_view model, std::shared_ptr<const Definitions>& keep) const;
    std::string localized(std::string_view key) const;

    mutable std::mutex m_mutex;
    std::filesystem::path m_resources;
    ModelNameResolver m_modelNameResolver;
    PrinterInkSetProvider m_inkSetProvider;
    SettingsLogSink m_logSink;

    ValuePtr m_sIniDic;
    std::shared_ptr<const Definitions> m_defs;
    ValuePtr m_lIniDic;
    ValuePtr m_mIniDic;
    ValuePtr m_mediaPopupDic;
};

// Decodes a settings file: nothing when it cannot be opened, an empty optional
// text inside when its bytes are not valid UTF-8.
struct SettingsFileText {
    bool exists = false;
    std::optional<std::string> text;
};
SettingsFileText ReadSettingsFile(const std::filesystem::path& path);

} // namespace hl
