#include "instruments/plugin/MeasurementFile.h"

#include "foundation/SafeFiles.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/TargetParam.h"
#include "instruments/plugin/EntryCore.h"

#include <charconv>
#include <cmath>

namespace hl::instr {

const StringList& MeasurementInstruments() {
    static const StringList names{"Spectrolino", "SpectroScan", "SpectroScanT"};
    return names;
}

Value DescribeMeasurement(std::span<const uint8_t> bytes) {
    return MakeTargetDic(DecodeResourceText(bytes), MeasurementInstruments(),
                         kMeasurementDisplayName);
}

std::optional<Value> ReadMeasurementFile(const std::filesystem::path& path,
                                         InstrumentCode& result) {
    const auto bytes = ReadRegularFile(path, kMaxMeasurementFile);
    if (!bytes) {
        result = kInstrFileRead;
        return std::nullopt;
    }
    result = kInstrOk;
    return DescribeMeasurement(*bytes);
}

bool MeasuredWithUV(const Value& description) {
    return description.textAt("Filter") == "UV";
}

DescriptionResult MeasuredLab(const Value& description, int32_t patches, std::span<double> out) {
    const Array* rows = description.arrayAt("DATA");
    if (patches < 0 || rows == nullptr || rows->size() != static_cast<std::size_t>(patches) ||
        out.size() < rows->size() * 3) {
        return {kInstrChartFault, kErrNumberOfSets};
    }
    const Value* format = description.find("DATA_FORMAT");
    const Value* formatRow = format && format->asArray() ? format->at(0) : nullptr;
    const auto columns = formatRow ? FindLabColumns(*formatRow) : std::nullopt;
    if (!columns) {
        return {kInstrChartFault, kErrDataFormat};
    }
    for (std::size_t r = 0; r < rows->size(); ++r) {
        const Value& row = (*rows)[r];
        const std::size_t at[3] = {columns->l, columns->a, columns->b};
        for (std::size_t k = 0; k < 3; ++k) {
            const Value* field = row.at(at[k]);
            const auto value = field ? WholeNumber(field->toText()) : std::nullopt;
            if (!value) {
                return {kInstrChartFault, kErrData};
            }
            out[r * 3 + k] = *value;
        }
    }
    return {kInstrOk};
}

} // namespace hl::instr
