#pragma once

// What every instrument plug-in's entry class shares (the protocol is MRDEntryProtocol): the
// plug-in's resources (Settings folder, base model folders, chart data folders), the record
// handling of DoParameter and of DoPrepare's chart description, the target and gradation
// descriptions, the chart composition, the chart-ID line of the plug-ins that measure the whole
// chart, and the hand-over of a measurement into the host's arrays.
//
// Resources of the bundle (<bundle>/Resources):
//   Settings/Settings.ini, Settings/Localize.ini, Operation.ini,
//   <BaseModelName>/{PrinterModel.ini, TiffSettings.ini, TiffGrad.txt, ChartID.txt, <picture>},
//   <BaseModelName>/<calibration index>/{Grad.txt, Target.txt, Target_UV.txt}.
//
// Every step answers InstrumentCode (InstrumentError.h); a chart fault's detail flags go to the
// record's m_lErrDetail as the fault is found (ChartFault), and the steps that have no record to
// hand (makeTargetDicWithUv, chartIdInitialize) answer a DescriptionResult carrying them. The
// entries' own helpers answer the same two types; only the protocol functions turn a code into
// the host's integer, with ToMRDResult.

#include "foundation/IniText.h"
#include "foundation/Value.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/ChartID.h"
#include "instruments/common/InstrumentError.h"
#include "interfaces/MRDEntryProtocol.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hl::instr {

struct DeviceProfile {
    std::string_view bundleName;  // "MRHLDTP20": the interface and state-list name
    std::string_view menuItem;    // the instrument's display name in the record
    std::string_view picture;     // the chart picture in the base model folder
    std::string_view displayName; // how the target reader treats the target files
    StringList instruments;       // names INSTRUMENTATION of a target file may contain
    uint16_t control = 1;         // m_bControl: 1 when the plug-in drives an instrument
};

// A chart fault: the detail flags go to the record's m_lErrDetail (when given); kInstrChartFault.
InstrumentCode ChartFault(int32_t flags, mrdplg_info* info);
// A description's result: the detail flags of a chart fault go to m_lErrDetail the same way; its
// code.
InstrumentCode ChartFault(const DescriptionResult& result, mrdplg_info* info);

// One whole field as a finite number; nothing for an empty or partly numeric field (replies and
// measurement files are outside input).
std::optional<double> WholeNumber(std::string_view field);

// Status 2 for every patch whose CIE 1976 colour difference between expected and measured
// L*a*b* is at least the threshold (the other statuses stay).
void MarkFarPatches(std::span<const double> expected, std::span<const double> measured,
                    double threshold, std::span<int32_t> status);

// Text of a fixed record field up to its first zero.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') {
        ++n;
    }
    return std::string(field, n);
}

class EntryCore {
public:
    explicit EntryCore(DeviceProfile profile);
    ~EntryCore();
    EntryCore(const EntryCore&) = delete;
    EntryCore& operator=(const EntryCore&) = delete;

    // ---- The protocol's shared steps ----
    // Keeps the host and the bundle and reads the localisation table. kInstrParameter for a
    // missing host or bundle or an unreadable table, kInstrNoInstrument for a missing Localize.ini.
    InstrumentCode init(MRDHost* host, const char* bundlePath);
    // The whole of DoParameter: magic, name and control flag; with a model name, its settings,
    // its base model folder and the supported-index table.
    InstrumentCode doParameter(mrdplg_info* info);
    // DoPrepare up to the chart description in the record: the model's settings, the operation
    // mode, the chart data folder, PrinterModel.ini (logo, text area, threshold), the chart
    // picture, Grad.txt and the record's chart fields. The gradation's ink count must be the ink
    // count of its ink type, as the host sizes its arrays by that type (kInstrChartFault with
    // kErrInkType otherwise).
    InstrumentCode prepareChart(mrdplg_info* info);
    // Reads Target_UV.txt (uv) or Target.txt of the chart data folder into the target
    // description; the reader's result, kInstrParameter without a description.
    DescriptionResult makeTargetDicWithUv(bool uv);
    // The chart composition of a composing DoPrepare: TiffGrad.txt, TiffSettings.ini and the
    // drawing block built from `target` and `gradation` into the host's header; the block is kept
    // until finish().
    InstrumentCode compose(mrdplg_info* info, const Value& target, const Value& gradation);
    // DoFinish: frees the drawing block and ends the chart-ID line. kInstrOk.
    InstrumentCode finish();

    // ---- The chart-ID line (plug-ins measuring the whole chart) ----
    // Sets the line up from ChartID.txt for this chart and the record's printer; the result of
    // ChartID.txt's description, or of the set-up.
    DescriptionResult chartIdInitialize(const mrdplg_info& info);
    // Patches with the line (and the row length with it in rowLength); nothing without a line.
    std::optional<int32_t> chartIdNumOfSets(int32_t& rowLength) const;
    // The gradation description with the line's rows, for a chart of numOfSets patches.
    std::optional<Value> chartIdGradData(int32_t numOfSets, InstrumentCode& result);
    // Expected L*a*b* of every patch with the line (out holds numOfSets x 3).
    InstrumentCode chartIdTargetData(std::span<double> out);
    // The chart's own patches out of a measurement with the line.
    InstrumentCode chartIdSampleData(std::span<const double> measured, std::span<double> out);
    // kInstrOk when the measured line identifies this chart.
    InstrumentCode chartIdCheckLine(std::span<const double> measured);
    // A composing DoPrepare of a plug-in with a chart-ID line.
    InstrumentCode composeWithIdLine(mrdplg_info* info);
    // The whole DoPrepare of a plug-in with a chart-ID line: the chart description, then (with an
    // ink set) the target (Target_UV.txt when uv) and the line, then (with a drawing header) the
    // composition.
    InstrumentCode prepareWithIdLine(mrdplg_info* info, bool uv = false);

    // ---- Measurement buffers ----
    // Gradation values (paramTotal x inkNum) and target L*a*b* (paramTotal x 3) of the chart's
    // own patches from the descriptions. kInstrChartFault with kErrData or kErrNumberOfSets when
    // the rows do not match.
    InstrumentCode fillOwnBuffers(mrdplg_info* info);
    // Copies gradations, targets and the measured L*a*b* of the own patches into the host's
    // arrays and sets the filter type. kInstrParameter for a missing array or buffer, and
    // kInstrChartFault (kErrInkType) when the gradation's ink count is not the one the host sized
    // m_pnGrad by. Nothing is written unless everything fits.
    InstrumentCode handOver(mrdplg_info* info, std::span<const double> sampleLab, bool uv);

    // ---- State ----
    const DeviceProfile& profile() const { return m_profile; }
    MRDHost* host() const { return m_host; }
    const std::filesystem::path& bundlePath() const { return m_bundlePath; }
    std::filesystem::path resourcesPath() const { return m_bundlePath / "Resources"; }
    std::filesystem::path baseModelFolder() const { return resourcesPath() / m_baseModel; }
    const std::filesystem::path& chartDataFolder() const { return m_resourcePath; }
    const StringTable& localize() const { return m_localize; }
    int32_t operationMode() const { return m_operationMode; }
    double threshold() const { return m_threshold; }
    const Value& target() const { return m_target; }
    void setTarget(Value target) { m_target = std::move(target); }
    const Value& gradation() const { return m_gradation; }
    int32_t paramTotal() const { return m_paramTotal; }
    int32_t inkNum() const { return m_inkNum; }
    int32_t inkType() const { return m_inkType; }
    uint16_t backColor() const { return m_backColor; }
    std::filesystem::path picturePath() const { return baseModelFolder() / m_profile.picture; }
    const std::vector<int32_t>& gradBuffer() const { return m_gradBuffer; }
    const std::vector<double>& targetBuffer() const { return m_targetBuffer; }
    ChartIdFacade& chartId() { return m_chartId; }

private:
    DeviceProfile m_profile;
    MRDHost* m_host = nullptr;
    std::filesystem::path m_bundlePath;
    StringTable m_localize;
    std::string m_baseModel;
    std::filesystem::path m_resourcePath;
    int32_t m_operationMode = 0;
    double m_threshold = 0.0;
    Value m_target;
    Value m_gradation;
    int32_t m_paramTotal = 0;
    int32_t m_inkNum = 0;
    int32_t m_inkType = 0;
    uint16_t m_backColor = 0;
    std::vector<int32_t> m_gradBuffer;
    std::vector<double> m_targetBuffer;
    uint8_t* m_block = nullptr; // drawing block of a composing DoPrepare (malloc'd)
    ChartIdFacade m_chartId;
};

} // namespace hl::instr
