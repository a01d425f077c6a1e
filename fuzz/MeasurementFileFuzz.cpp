// Measurement files come from another instrument's software, chosen by the operator: any bytes
// must give a description (or none) and a measurement taken by column names, or a refusal with
// its lines; never a crash or a read out of bounds. LF, CR and CR LF line ends read alike, and a
// measurement read never holds a value no instrument measures.
#include "FuzzCheck.h"
#include "foundation/Value.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/plugin/MeasurementFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

// The bytes with every line end (CR LF, CR, LF) written as `end`.
std::vector<std::uint8_t> WithLineEnds(std::span<const std::uint8_t> bytes, const char* end) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() * 2);
    const std::string e(end);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            out.insert(out.end(), e.begin(), e.end());
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hl;
    using namespace hl::instr;
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<MeasurementFault> faults;
    const Value description = DescribeMeasurement(bytes, &faults);
    // A refused description says why; a read one has nothing to say.
    fuzz::Check(DescriptionError(description).ok() == faults.empty());
    fuzz::Check(faults.size() <= kMaxFaultLines + 1);
    (void)MeasuredWithUV(description);
    for (const char* end : {"\n", "\r", "\r\n"}) {
        fuzz::Check(DescribeMeasurement(WithLineEnds(bytes, end)) == description);
    }

    const int32_t patches = static_cast<int32_t>(MeasurementRows(description));
    std::vector<double> lab(static_cast<std::size_t>(patches) * 3);
    std::vector<MeasurementFault> lines;
    const DescriptionResult read = MeasuredLab(description, patches, lab, &lines);
    fuzz::Check(read.ok() == lines.empty());
    fuzz::Check(lines.size() <= kMaxFaultLines + 1);
    if (read.ok()) {
        for (std::size_t i = 0; i < lab.size(); ++i) {
            const double v = lab[i];
            fuzz::Check(std::isfinite(v));
            fuzz::Check(i % 3 == 0 ? v >= -kLightnessTolerance && v <= 100 + kLightnessTolerance
                                   : std::fabs(v) <= kMaxChroma);
        }
    }
    // A count the description does not hold is refused, not read past.
    std::vector<double> small(3);
    fuzz::Check(!MeasuredLab(description, patches + 1, small).ok());

    // Row names: a place is inside what the name can say.
    const std::string name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 24));
    for (const int64_t rowLength : {int64_t{0}, int64_t{1}, int64_t{22}}) {
        (void)NamedPosition(name, rowLength);
    }
    return 0;
}
