// The compiled tables of the models QM04 and QM05 (QM05 is QM04 with its own bundle and a
// shorter nozzle-check pattern).
#include "frontend-b/job/ModelTables.h"

namespace hl::genB {

namespace {

constexpr PRINT_MODE kQM04PrintDefo[] = {
    {15, 144, 1440, 720, 9, 2},  {15, 144, 1440, 1440, 9, 2}, {25, 145, 1440, 720, 9, 2},
    {25, 145, 1440, 1440, 9, 2}, {25, 145, 2880, 1440, 9, 2}, {39, 153, 1440, 720, 9, 2},
    {39, 153, 1440, 1440, 9, 2}, {39, 153, 2880, 1440, 9, 2}, {16, 107, 1440, 720, 9, 2},
    {16, 107, 1440, 1440, 9, 2}, {11, 142, 1440, 720, 9, 2},  {11, 142, 1440, 1440, 9, 2},
    {11, 142, 2880, 1440, 9, 2}, {12, 142, 1440, 720, 9, 2},  {12, 142, 1440, 1440, 9, 2},
    {12, 142, 2880, 1440, 9, 2}, {38, 142, 1440, 720, 9, 2},  {38, 142, 1440, 1440, 9, 2},
    {38, 142, 2880, 1440, 9, 2}, {13, 142, 1440, 720, 9, 2},  {13, 142, 1440, 1440, 9, 2},
    {13, 142, 2880, 1440, 9, 2}, {3, 130, 2880, 1440, 9, 2},  {26, 150, 1440, 720, 9, 2},
    {26, 150, 1440, 1440, 9, 2},
};
static_assert(std::size(kQM04PrintDefo) == 25);

constexpr PatternHeight kPatternHeights[] = {{720, 660}, {1440, 1330}};
constexpr PatternHeight kQM05PatternHeights[] = {{720, 640}, {1440, 1300}};

// QM04 and the models that carry its tables with their own row and pattern heights.
FrontendBModel QM04Tables(const road::ModelEntry& entry, std::span<const PatternHeight> heights) {
    return FrontendBModel{
        entry,
        kQM04PrintDefo,
        92,
        {92, 158, 2880, 1440, 9, 2},
        kDefoPara,
        19,
        heights,
        "MIRAL HueLedger ",
        Ht2Para,
        // QM04's definition offers no nozzle check ([Function] NozzleCheck=0), and its
        // microweave set has no six-phase weave.
        false,
    };
}

} // namespace


const FrontendBModel kQM04Model =
    QM04Tables({"QM04", "QM04HT", "QM04HTObject", road::HandedPath::ResourceFolder,
                &road::PrnFileSizeCompiledTable},
               kPatternHeights);
const FrontendBModel kQM05Model =
    QM04Tables({"QM05", "QM05HT", "QM05HTObject", road::HandedPath::ResourceFolder,
                &road::PrnFileSizeCompiledTable},
               kQM05PatternHeights);

} // namespace hl::genB
