/*
 * Describes a model's media groups, resolutions and numbered file sets in a PackSpec, from which
 * HalftonePack makes the files. The resolutions and the nozzle patterns come from the front-end-A
 * set; QM06 alone has the patterns added.
 */
#include "htgen/FrontendB2HalftoneSet.h"

#include "htgen/FrontendAHalftoneSet.h"

namespace hl::res {

namespace {

// The media codes of the two compiled print-mode tables.
constexpr int32_t kGlossy = 144, kLuster = 145, kPremiumGlossy = 158, kSemigloss = 142,
                  kSemimatte = 124, kMatte = 126, kProofing = 153, kPlain = 150, kPlainBright = 107;

} // namespace

std::vector<PackFile> FrontendB2Pack(std::string_view model) {
    if (model == "QM06") {
        PackSpec spec{{{{kGlossy, kPremiumGlossy, kProofing}, 101, 520, 1.00},
                       {{kSemigloss}, 102, 560, 0.95},
                       {{kPlain, kPlainBright}, 103, 420, 1.10}},
                      Resolutions(),
                      {{"Resources", "Wum%03d.bin", false}}};
        spec.microName = "QM06MW";
        return WithNozzlePattern(HalftonePack(spec));
    }
    if (model == "QM07") {
        PackSpec spec{{{{kGlossy, kLuster, kProofing}, 101, 520, 1.00},
                       {{kSemimatte}, 102, 540, 0.95},
                       {{kMatte}, 104, 560, 0.95}},
                      Resolutions(),
                      {{"Pk8", "Goxpe%03d.bin", false}, {"Mk8", "Goxme%03d.bin", true}}};
        spec.microName = "QM07MW";
        return HalftonePack(spec);
    }
    // Names must match exactly, so "QM08" gives an empty pack here too, although its plug-in
    // carries the one made for QM07.
    return {};
}

} // namespace hl::res
