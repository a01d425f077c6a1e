// The chart description readers take files that ship beside the plug-ins and texts an instrument
// reports; any bytes must give a description (or none), never a crash or a read out of bounds.
// The descriptions then go through the target parameters and the chart-ID line as a plug-in
// would use them.
#include "instruments/common/ChartFiles.h"
#include "instruments/common/ChartID.h"
#include "instruments/common/TargetParam.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace hl;
using namespace hl::instr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = DecodeResourceText(std::span(data, size));
    if (!text) {
        return 0;
    }
    // Each input goes to the reader its keywords name (one reader per run keeps the runs short).
    const auto has = [&](std::string_view word) { return text->find(word) != std::string::npos; };
    if (has("OBJECT_INFO")) {
        (void)MakeTiffGradationDicFromData(*text);
        return 0;
    }
    if (has("StripLength") || has("User1")) {
        (void)CheckTIDFormat(MakeTIDDic(*text), *text);
        return 0;
    }
    if (has("INSTRUMENTATION")) {
        const Value target = MakeTargetDic(*text, {"DTP20", "i1"}, kDisplayNameDTP20);
        (void)MakeTargetDic(*text, {"DTP70"}, kDisplayNameDTP70);
        std::vector<double> lab(
            static_cast<std::size_t>(std::clamp<int64_t>(target.intAt("NUMBER_OF_SETS"), 0, 512)) *
            3);
        if (GetTargetParam(&target, lab) == kInstrOk) {
            (void)SetTargetParam(&target, static_cast<int32_t>(lab.size() / 3), lab);
        }
        std::vector<double> strip(23 * 3);
        (void)GetTIDLabParam(&target, strip);
        std::vector<double> lines(12 * 9);
        (void)GetLIDLabParam(&target, lines);
        return 0;
    }
    const Value grad = MakeGradationDic(*text);
    const auto sets =
        static_cast<std::size_t>(std::clamp<int64_t>(grad.intAt("NUMBER_OF_SETS"), 0, 512));
    const auto inks =
        static_cast<std::size_t>(std::clamp<int64_t>(grad.intAt("NUMBER_OF_INK"), 0, 16));
    std::vector<int32_t> values(sets * inks);
    (void)GetGradationParam(&grad, values);
    const Value chartId = MakeChartIdDefDic(*text);
    if (DescriptionError(chartId).ok()) {
        const CHART_ID_INFO info{1, "001234", "AB12CD34EF", 0};
        ChartIdFacade facade;
        const int32_t rowLength = static_cast<int32_t>(std::max<std::size_t>(1, sets / 4));
        if (facade.chartIdInitialize(&info, &chartId, static_cast<int32_t>(sets), rowLength) ==
                kInstrOk &&
            facade.numOfSets() <= 4096) {
            const auto total = static_cast<std::size_t>(facade.numOfSets());
            std::vector<int32_t> withLine(total * 4);
            InstrumentCode result = kInstrOk;
            (void)facade.chartIdSetGradData(4, withLine, &result);
            std::vector<double> own(sets * 3, 50.0);
            std::vector<double> measured(total * 3);
            (void)facade.chartIdSetTargetData(own, measured);
            (void)facade.chartIdGetSampleData(measured, own);
            (void)facade.chartIdCheckIdLineFromChart(measured);
        }
        facade.chartIdTerminate();
    }
    return 0;
}
