// Measurement files come from another instrument's software, chosen by the operator: any bytes
// must give a description (or none) and a measurement taken by column names, or a refusal; never
// a crash or a read out of bounds.
#include "foundation/Value.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/plugin/MeasurementFile.h"

#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hl;
    using namespace hl::instr;
    const Value description = DescribeMeasurement(std::span(data, size));
    (void)MeasuredWithUV(description);
    const Value* rows = description.find("DATA");
    const int32_t patches = rows != nullptr ? static_cast<int32_t>(rows->size()) : 0;
    std::vector<double> lab(static_cast<std::size_t>(patches) * 3);
    (void)MeasuredLab(description, patches, lab);
    // A count the description does not hold is refused, not read past.
    std::vector<double> small(3);
    (void)MeasuredLab(description, patches + 1, small);
    return 0;
}
