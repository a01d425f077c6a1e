// What the generation-E job tests share beyond the road's (roadtest/EngineStandIn.h): the
// library's stand-in, the print settings and the microweave set of a resource folder.
#pragma once

#include "gen-e/job/CHTMW.h"
#include "gen-e/library/QzvInkDirect.h"
#include "common/Status.h"
#include "mwgen/RcgWeavesE.h"
#include "roadtest/EngineStandIn.h"
#include "road/SettingsRows.h"
#include "reswriter/RcgResourceWriter.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hl::genE::test {

// The road's engine stand-in (roadtest/EngineStandIn.h) with the library's ink-direct input order
// (ink_direct_source) and its failure: a failing Halftone call answers `failCode`, a library
// code (all are small positive numbers).
struct FakeLibrary final : road::test::EngineStandIn {
    FakeLibrary() {
        failCode = 6;
        inkSource = [](uint32_t p) { return uint32_t(ink_direct_source(int32_t(p), 8)); };
    }
};

// The second-format microweave set (mwgen/RcgWeavesE.h) as "MW/Ruf<hex>.bin".
inline void WriteMicroweaveSet(const std::filesystem::path& resourceFolder) {
    road::test::WriteMicroweaveSet(resourceFolder, hl::res::RcgWeaveResourcesE(),
                                   kMicroweavePrefix);
}

// Print-mode rows (media, ink mode, CMM word 8, h, v, CMM word 7, colour mode, HT words 0 and
// 1, bit mode, number, match flag, unused, generator key) and print-header rows (media, paper
// path, ..., number 17 the PH value). Media 11 at 720 x 720: the print-mode variant (option bit
// 5) takes the POL interleave (key 2), any other job the single-row weave (key 1).
inline const char* const kPrintModeRows[] = {
    "11, 0, 144, 720, 720, 4, 2, 3, 0, 2, 101, 1, 0, 2",
    "11, 0, 142, 720, 720, 3, 2, 3, 5, 2, 102, -1, 0, 1",
    "11, 1, 145, 720, 720, 3, 2, 3, 0, 2, 103, -1, 0, 1",
    "11, 0, 146, 1440, 720, 3, 2, 3, 0, 2, 104, -1, 0, 1",
    "11, 0, 147, 2880, 720, 3, 2, 3, 0, 2, 105, -1, 0, 1",
    "12, 0, 148, 720, 720, 3, 2, 3, 0, 34, 106, -1, 0, 1",
};
inline const char* const kPrintHeaderRows[] = {
    "11 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0", "11 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 6 0",
    "11 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7 0", "11 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 8 0",
    "11 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 9 0", "12 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0",
};

inline std::string SettingsText(const std::vector<std::string>& modes,
                                const std::vector<std::string>& headers) {
    return road::SettingsRowsText({{"PrintMode", modes}, {"PrintHeader", headers}});
}
inline std::vector<std::string> Rows(std::initializer_list<const char*> rows) {
    return {rows.begin(), rows.end()};
}
inline std::string SampleSettings() {
    return SettingsText({std::begin(kPrintModeRows), std::end(kPrintModeRows)},
                        {std::begin(kPrintHeaderRows), std::end(kPrintHeaderRows)});
}

using road::test::FixedMoment;

} // namespace hl::genE::test
