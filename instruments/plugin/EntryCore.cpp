/*
 * Carries one chart from the configuration files to the host's arrays. prepareChart reads the
 * settings and Grad.txt into the members the later steps build on, so it has to succeed first;
 * makeTargetDicWithUv then loads the target, and chartIdInitialize needs the results of both.
 * fillOwnBuffers turns the two descriptions into flat number arrays, which chartIdTargetData and
 * handOver read afterwards. compose builds the drawing block into the host's header while this
 * object keeps ownership of the memory. Failures come back as codes, and the detail flags of a
 * chart fault go to the record.
 */
#include "instruments/plugin/EntryCore.h"

#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "instruments/common/ChartCompose.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/InstrumentError.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/common/TargetParam.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace hl::instr {

namespace {

namespace fs = std::filesystem;

// The error_code overload answers false for a missing or unreachable path instead of throwing.
bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The numbers of a list of texts (LogoPos, TextRect); nothing when it holds fewer than n or one
// of them is 0.0 (a position that was never set).
std::optional<std::vector<double>> NonZeroNumbers(const Value* list, std::size_t n) {
    const Array* a = list ? list->asArray() : nullptr;
    if (a == nullptr || a->size() < n) {
        return std::nullopt;
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = LeadingDouble((*a)[i].toText());
        // One zero rejects the whole list: "12.5" and "0" give nothing, not a list of one.
        if (v == 0.0) {
            return std::nullopt;
        }
        values.push_back(v);
    }
    return values;
}

// Rows of a description's "DATA" and whether each has `fields` fields.
bool RowsAre(const Value& description, int32_t rows, int32_t fields) {
    const Array* data = description.arrayAt("DATA");
    if (data == nullptr || data->size() != static_cast<std::size_t>(rows)) {
        return false;
    }
    if (fields > 0) {
        for (const Value& row : *data) {
            if (row.size() != static_cast<std::size_t>(fields)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// from_chars has to stop exactly at the end of the field, so "12.5" gives 12.5 while "12.5x", "
// 12.5" and "+12.5" give nothing. It also accepts "inf" and "nan", which is why the value is
// tested with isfinite too.
std::optional<double> WholeNumber(std::string_view field) {
    double value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Patch i owns the values i*3 to i*3+2, and the loop ends at the first patch that one of the three
// spans does not fully cover. Expected (50, 0, 0) against measured (50, 3, 4) is a distance of 5,
// so a threshold of 5 already marks the patch.
void MarkFarPatches(std::span<const double> expected, std::span<const double> measured,
                    double threshold, std::span<int32_t> status) {
    for (std::size_t i = 0;
         i < status.size() && i * 3 + 2 < expected.size() && i * 3 + 2 < measured.size(); ++i) {
        const double dl = expected[i * 3] - measured[i * 3];
        const double da = expected[i * 3 + 1] - measured[i * 3 + 1];
        const double db = expected[i * 3 + 2] - measured[i * 3 + 2];
        if (std::sqrt(dl * dl + da * da + db * db) >= threshold) {
            status[i] = 2;
        }
    }
}

// Without a record only the detail flags are lost; the code returned is the same.
InstrumentCode ChartFault(int32_t flags, mrdplg_info* info) {
    if (info != nullptr) {
        info->m_lErrDetail = flags;
    }
    return kInstrChartFault;
}

// Other codes pass through and leave m_lErrDetail untouched, so a caller can hand in a failed
// result without looking at its kind first.
InstrumentCode ChartFault(const DescriptionResult& result, mrdplg_info* info) {
    return result.code == kInstrChartFault ? ChartFault(result.detail, info) : result.code;
}

EntryCore::EntryCore(DeviceProfile profile) : m_profile(std::move(profile)) {}

// Covers an object destroyed without finish(); after finish() the pointer is null and free does
// nothing.
EntryCore::~EntryCore() {
    std::free(m_block);
}

InstrumentCode EntryCore::init(MRDHost* host, const char* bundlePath) {
    if (host == nullptr || bundlePath == nullptr || bundlePath[0] == '\0') {
        return kInstrParameter;
    }
    m_host = host;
    // Has to be stored before the first lookup, because resourcesPath() is built from it.
    m_bundlePath = bundlePath;
    const fs::path localize = resourcesPath() / "Settings" / "Localize.ini";
    if (!IsFile(localize)) {
        return kInstrNoInstrument;
    }
    const auto table = GetDictionary(ViewOf(StringWithoutEncodingFromFile(localize)), "=");
    if (!table) {
        return kInstrParameter;
    }
    m_localize = *table;
    return kInstrOk;
}

// Works from the record and the files alone and changes no member, which is why prepareChart reads
// the model's settings again for itself.
InstrumentCode EntryCore::doParameter(mrdplg_info* info) {
    // The version is tested before the first write, so a record of another version comes back
    // unchanged.
    if (info == nullptr || info->m_usVersion != kMRDVersion) {
        return kInstrParameter;
    }
    std::memcpy(&info->m_lPlugID, kMRDPlugMagic, sizeof kMRDPlugMagic);
    CopyTextField(info->m_szMenuItem, m_profile.menuItem);
    info->m_bControl = m_profile.control;
    const std::string model = FieldText(info->m_szModelName);
    if (model.empty()) {
        return kInstrOk; // the start-up discovery
    }
    const Value settings = SetSettingsIni(resourcesPath() / "Settings" / "Settings.ini", model);
    if (const DescriptionResult r = DescriptionError(settings); !r.ok()) {
        return r.code;
    }
    const std::string base(settings.textAt("BaseModelName"));
    // The name becomes a folder below Resources, so it is tested as a path component before it is
    // joined to the path.
    if (!IsSafePathComponent(base) || !IsFolder(resourcesPath() / base)) {
        return kInstrParameter;
    }
    SUPPORT_CALIB_TABLE* table = info->m_pSupportCalibTable;
    // The table is optional, but one without an entry array is refused even when its count is 0.
    if (table == nullptr) {
        return kInstrOk;
    }
    if (table->m_pEntries == nullptr) {
        return kInstrParameter;
    }
    for (uint16_t i = 0; i < table->m_usCount; ++i) {
        SUPPORT_CALIB_ENTRY& entry = table->m_pEntries[i];
        const std::string index = FieldText(entry.m_szCalibIndex);
        // An unusable index only clears its own flag; the loop goes on and the call still answers
        // kInstrOk.
        entry.m_usFlag =
            IsSafePathComponent(index) && IsFolder(resourcesPath() / base / index) ? 1 : 0;
    }
    return kInstrOk;
}

// The members are filled in the order they depend on each other: m_baseModel decides
// baseModelFolder(), which together with the calibration index gives m_resourcePath, where
// Grad.txt lies. A failure midway keeps whatever was set up to then, so the later steps may only
// follow kInstrOk.
InstrumentCode EntryCore::prepareChart(mrdplg_info* info) {
    if (info == nullptr) {
        return kInstrParameter;
    }
    const Value settings = SetSettingsIni(resourcesPath() / "Settings" / "Settings.ini",
                                          FieldText(info->m_szModelName));
    if (const DescriptionResult r = DescriptionError(settings); !r.ok()) {
        return r.code;
    }
    info->m_lPrintSize = static_cast<int32_t>(settings.intAt("PrintSize"));
    m_baseModel = std::string(settings.textAt("BaseModelName"));
    m_operationMode = GetOperationMode(m_bundlePath);
    const std::string index = FieldText(info->m_szCalibIndex);
    if (!IsSafePathComponent(m_baseModel) || !IsSafePathComponent(index)) {
        return kInstrParameter;
    }
    m_resourcePath = baseModelFolder() / index;

    const Value printerModel = SetPrinterModelIni(baseModelFolder() / "PrinterModel.ini");
    if (const DescriptionResult r = DescriptionError(printerModel); !r.ok()) {
        return r.code;
    }
    const auto logo = NonZeroNumbers(printerModel.find("LogoPos"), 2);
    const auto rect = NonZeroNumbers(printerModel.find("TextRect"), 4);
    if (!logo || !rect) {
        return kInstrParameter;
    }
    // Use type 0 takes its limit from CalibRange; another value, such as 1, takes it from
    // ConfirmRange.
    m_threshold = printerModel.realAt(info->m_lChartUseType == 0 ? "CalibRange" : "ConfirmRange");

    if (!IsFile(picturePath())) {
        return kInstrNoInstrument;
    }
    if (!CopyWholeTextField(info->m_szChart, picturePath().string())) {
        return kInstrParameter; // a cut path would name another file
    }
    const fs::path grad = m_resourcePath / "Grad.txt";
    if (!IsFile(grad)) {
        return kInstrNoInstrument;
    }
    m_gradation = MakeGradationDic(ViewOf(StringWithoutEncodingFromFile(grad)));
    if (const DescriptionResult r = DescriptionError(m_gradation); !r.ok()) {
        return ChartFault(r, info);
    }
    m_paramTotal = static_cast<int32_t>(m_gradation.intAt("NUMBER_OF_SETS"));
    m_inkNum = static_cast<int32_t>(m_gradation.intAt("NUMBER_OF_INK"));
    m_inkType = static_cast<int32_t>(m_gradation.intAt("INK_TYPE"));
    // Buffer sizes here and in handOver are multiples of this count, so a chart without patches
    // stops at this point.
    if (m_paramTotal < 1) {
        return ChartFault(kErrNumberOfSets, info);
    }
    // The host's gradation array holds the ink count of the ink type per patch.
    if (m_inkNum != MRDInkCount(m_inkType)) {
        return ChartFault(kErrInkType, info);
    }
    // These record fields are written only once the checks above have passed; m_lPrintSize and
    // m_szChart were already written on the way.
    info->m_lInkType = m_inkType;
    info->m_lNumOfSets = m_paramTotal;
    info->m_stLogoPosition = {(*logo)[0], (*logo)[1]};
    info->m_stTextRect = {(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
    m_backColor = static_cast<uint16_t>(printerModel.intAt("BackColor"));
    info->m_usBackColor = m_backColor;
    info->m_ulTopMargin = static_cast<uint32_t>(printerModel.intAt("TopMargin"));
    info->m_ulLeftMargin = static_cast<uint32_t>(printerModel.intAt("LeftMargin"));
    return kInstrOk;
}

// The file is looked up in m_resourcePath, so prepareChart comes first. m_target is replaced only
// on success and otherwise keeps what it held before.
DescriptionResult EntryCore::makeTargetDicWithUv(bool uv) {
    DescriptionResult result;
    auto target = MakeTargetDicFromFile(m_resourcePath / (uv ? "Target_UV.txt" : "Target.txt"),
                                        &m_profile.instruments, m_profile.displayName, result);
    if (!result.ok()) {
        return result;
    }
    if (!target) {
        return {kInstrParameter};
    }
    m_target = std::move(*target);
    return {kInstrOk};
}

// Neither info nor its m_pTiffDataHeader may be null here; prepareWithIdLine tests the header
// before it takes this path.
InstrumentCode EntryCore::compose(mrdplg_info* info, const Value& target, const Value& gradation) {
    SDataHeader* header = info->m_pTiffDataHeader;
    DescriptionResult result;
    auto tiffGrad = MakeTiffGradationDicFromFile(baseModelFolder() / "TiffGrad.txt", result);
    if (!result.ok()) {
        return ChartFault(result, info);
    }
    if (!tiffGrad) {
        return kInstrParameter;
    }
    const std::string chartIndex = FieldText(info->m_szSelCalibIndex);
    // The drawing settings are chosen by m_szSelCalibIndex, whereas prepareChart chose the data
    // folder by m_szCalibIndex.
    Value settings = SetTiffSettingsIni(baseModelFolder() / "TiffSettings.ini", chartIndex,
                                        &m_localize, m_bundlePath, info->m_lChartUseType);
    if (const DescriptionResult r = DescriptionError(settings); !r.ok()) {
        return r.code;
    }
    Value input = Value::dictionary();
    input["TiffInFilePath"] = picturePath().string();
    input["TargetDic"] = target;
    input["GradDic"] = gradation;
    input["TiffGradDic"] = std::move(*tiffGrad);
    input["TiffSettingDic"] = std::move(settings);
    if (const InstrumentCode made = MakeTiffParameter(header, &input); made != kInstrOk) {
        return made;
    }
    // A success code alone is not enough: a missing or empty block is refused before m_block
    // changes.
    if (header->m_ulDataSize == 0 || header->m_pucData == nullptr) {
        return kInstrParameter;
    }
    // The earlier block is released only now, so a failed composition leaves it owned as before.
    // The header goes on pointing at the new block, which is freed by the next successful compose,
    // by finish() or by the destructor; the host must neither free it nor use it after that.
    std::free(m_block);
    m_block = header->m_pucData;
    return kInstrOk;
}

InstrumentCode EntryCore::finish() {
    std::free(m_block);
    // Clearing the pointer keeps a later finish() or the destructor from freeing the same memory
    // again. The descriptions and number buffers are not cleared.
    m_block = nullptr;
    m_chartId.chartIdTerminate();
    return kInstrOk;
}

// ---------------------------------------------------------------- chart-ID line

DescriptionResult EntryCore::chartIdInitialize(const mrdplg_info& info) {
    const fs::path file = baseModelFolder() / "ChartID.txt";
    if (!IsFile(file)) {
        return {kInstrNoInstrument};
    }
    const Value def = MakeChartIdDefDic(ViewOf(StringWithoutEncodingFromFile(file)));
    if (const DescriptionResult r = DescriptionError(def); !r.ok()) {
        return r;
    }
    const CHART_ID_INFO id = ChartIdInfoOf(info);
    return {m_chartId.chartIdInitialize(&id, &def, m_paramTotal,
                                        static_cast<int32_t>(m_target.intAt("LGOROWLENGTH")))};
}

std::optional<int32_t> EntryCore::chartIdNumOfSets(int32_t& rowLength) const {
    // Whatever the caller passed in is replaced by the target's own row length before the chart-ID
    // code sees it.
    rowLength = static_cast<int32_t>(m_target.intAt("LGOROWLENGTH"));
    return m_chartId.chartIdGetNumOfSets(m_paramTotal, rowLength);
}

// Whenever nothing is returned, result holds a code other than kInstrOk. composeWithIdLine relies
// on this: it tests only result before it dereferences the description.
std::optional<Value> EntryCore::chartIdGradData(int32_t numOfSets, InstrumentCode& result) {
    if (numOfSets < m_paramTotal || m_inkNum < 1) {
        result = kInstrParameter;
        return std::nullopt;
    }
    // The chart's own values fill the front and the rest stays 0. With 100 own patches, 4 inks and
    // numOfSets 120, the buffer has 480 values, of which the first 400 come from the gradation.
    std::vector<int32_t> buffer(static_cast<std::size_t>(numOfSets) * m_inkNum, 0);
    if (GetGradationParam(&m_gradation, std::span(buffer).first(
                                            static_cast<std::size_t>(m_paramTotal) * m_inkNum)) !=
        kInstrOk) {
        result = kInstrParameter;
        return std::nullopt;
    }
    auto rows = m_chartId.chartIdSetGradData(m_inkNum, buffer, &result);
    if (result != kInstrOk || !rows) {
        if (result == kInstrOk) {
            result = kInstrParameter;
        }
        return std::nullopt;
    }
    // The rows go into a copy. m_gradation has to keep the own patches only, or the row check in
    // fillOwnBuffers would no longer match m_paramTotal.
    Value gradation = m_gradation;
    gradation["DATA"] = std::move(*rows);
    return gradation;
}

// Reads m_targetBuffer, so fillOwnBuffers has to run first.
InstrumentCode EntryCore::chartIdTargetData(std::span<double> out) {
    return m_chartId.chartIdSetTargetData(m_targetBuffer, out);
}

InstrumentCode EntryCore::chartIdSampleData(std::span<const double> measured,
                                            std::span<double> out) {
    return m_chartId.chartIdGetSampleData(measured, out);
}

InstrumentCode EntryCore::chartIdCheckLine(std::span<const double> measured) {
    return m_chartId.chartIdCheckIdLineFromChart(measured);
}

InstrumentCode EntryCore::composeWithIdLine(mrdplg_info* info) {
    int32_t rowLength = 0;
    const auto sets = chartIdNumOfSets(rowLength);
    if (!sets || rowLength < 1) {
        return kInstrParameter;
    }
    InstrumentCode result = kInstrOk;
    auto gradation = chartIdGradData(*sets, result);
    if (result != kInstrOk) {
        return result;
    }
    // compose gets a small description with the counts that include the line, because those in
    // m_target describe the chart's own patches only.
    Value target = Value::dictionary();
    target["NUMBER_OF_SETS"] = *sets;
    target["LGOROWLENGTH"] = rowLength;
    return compose(info, target, *gradation);
}

InstrumentCode EntryCore::prepareWithIdLine(mrdplg_info* info, bool uv) {
    if (const InstrumentCode r = prepareChart(info); r != kInstrOk) {
        return r;
    }
    // An ink set of -1 ends the step after the chart description: no target is read, no line is
    // set up and nothing is composed.
    if (info->m_lInkSet == -1) {
        return kInstrOk;
    }
    // The target comes before the line, since chartIdInitialize takes LGOROWLENGTH from it.
    if (const DescriptionResult r = makeTargetDicWithUv(uv); !r.ok()) {
        return ChartFault(r, info);
    }
    if (const DescriptionResult r = chartIdInitialize(*info); !r.ok()) {
        return ChartFault(r, info);
    }
    if (info->m_pTiffDataHeader == nullptr) {
        return kInstrOk;
    }
    return composeWithIdLine(info);
}

// ---------------------------------------------------------------- buffers

InstrumentCode EntryCore::fillOwnBuffers(mrdplg_info* info) {
    // Checked before the buffers are resized, so a mismatch leaves their earlier contents in
    // place.
    if (!RowsAre(m_gradation, m_paramTotal, m_inkNum) || !RowsAre(m_target, m_paramTotal, 0)) {
        return ChartFault(kErrNumberOfSets, info);
    }
    // 100 patches with 4 inks give 400 gradation values and 300 target values.
    m_gradBuffer.assign(static_cast<std::size_t>(m_paramTotal) * m_inkNum, 0);
    m_targetBuffer.assign(static_cast<std::size_t>(m_paramTotal) * 3, 0.0);
    if (GetGradationParam(&m_gradation, m_gradBuffer) != kInstrOk ||
        GetTargetParam(&m_target, m_targetBuffer) != kInstrOk) {
        return ChartFault(kErrData, info);
    }
    return kInstrOk;
}

// Expects fillOwnBuffers to have run for the current chart; the size tests catch buffers filled
// for other dimensions. sampleLab may be longer than needed: for 100 patches its first 300 values
// are copied.
InstrumentCode EntryCore::handOver(mrdplg_info* info, std::span<const double> sampleLab, bool uv) {
    if (info == nullptr) {
        return kInstrParameter;
    }
    const MRDMeasTable& table = info->m_stMeasTable;
    const std::size_t sets = static_cast<std::size_t>(m_paramTotal);
    if (table.m_pnGrad == nullptr || table.m_pdTargetLab == nullptr ||
        table.m_pdSampleLab == nullptr || m_paramTotal < 1 ||
        m_gradBuffer.size() != sets * m_inkNum || m_targetBuffer.size() != sets * 3 ||
        sampleLab.size() < sets * 3 || info->m_lNumOfSets != m_paramTotal) {
        return kInstrParameter;
    }
    // The host sized m_pnGrad by the ink count of the record's ink type.
    if (m_inkNum != MRDInkCount(info->m_lInkType)) {
        return ChartFault(kErrInkType, info);
    }
    std::copy(m_gradBuffer.begin(), m_gradBuffer.end(), table.m_pnGrad);
    std::copy(m_targetBuffer.begin(), m_targetBuffer.end(), table.m_pdTargetLab);
    std::copy_n(sampleLab.begin(), sets * 3, table.m_pdSampleLab);
    info->m_usMeasFilter = uv ? 2 : 1;
    return kInstrOk;
}

} // namespace hl::instr
