// The authored resource packs of the front-end-A print-data plug-ins QM09HT to QM12HT, written by
// tools/htgen into each bundle's Resources/ at build time.
//
//  - QM09 (six inks, settings from a file): "PrintSettings.ini" with a print-mode row for every
//    media id, black ink and resolution of the model's definition and a print-header row for
//    every media id and paper source; the numbered resources HT/Wumk<n>.bin; NozzlePattern.prn.
//  - QM10 to QM12 (eight inks, the compiled print-mode table): PK/ZUpke<n>.bin (photo black) and
//    MK/ZUmke<n>.bin (matte black), one LUT-ID row for every media type and resolution of the
//    compiled table; NozzlePattern.prn.
// The same generators as QM04HT's pack: the same bytes every build.
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace hl::res {

// The models with a pack.
inline constexpr std::string_view kFrontendAModels[] = {"QM09", "QM10", "QM11", "QM12"};

// Every file of the model's pack; empty for a model without one.
std::vector<PackFile> FrontendAPack(std::string_view model);

// The resolutions of the compiled print-mode tables: 720 x 720 and 1440 x 720 at two bits a
// dot, 2880 x 1440 at one.
const std::vector<PackResolution>& Resolutions();
// The files with the nozzle-check patterns added: NozzlePattern.prn for the pages of two bits
// per dot, NozzlePattern1Bit.prn for those of one (the writers take the file of the page's
// dot mode).
std::vector<PackFile> WithNozzlePattern(std::vector<PackFile> files);

// The settings text of QM09 (CR LF line ends).
std::string QM09PrintSettings();

} // namespace hl::res
