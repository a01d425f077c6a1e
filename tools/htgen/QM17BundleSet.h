// Everything the generation-E bundle (QM17HT) carries below its Resources/: the print settings
// "PrintSettings.ini" (sections "PrintMode" and "PrintHeader"), the halftone set
// "HT/Rufe%03d.bin" (QM17HalftoneSet.h), the microweave set "MW/Ruf%x.bin" (mwgen/QM17Weaves.h)
// and the nozzle-check pattern "NozzlePattern.prn".
//
// The print-mode rows are the model's print modes (resources/MIRAL QM17.ini): for each medium,
// its sheet id on paper path 1 and its roll id on paper path 3, each of its qualities: 720 x 720,
// 1440 x 720 and 2880 x 1440, and on the photo papers the super mode at 1440 x 720 (job flag
// bit 5: the row's match flag is 1, and the plain 1440 x 720 row beside it is 0).
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hl::res {

// A medium of the model: its sheet and roll id, the line-B key of its family
// (QM17HalftoneSet.h), its ink mode (0 photo black, 1 matte black), the remote-mode "PH" value
// of its header row and which qualities it offers.
struct QM17Medium {
    int32_t mainId;
    int32_t rollId;
    int32_t familyKey;
    int32_t inkMode;
    int32_t platen;
    bool speed;     // 720 x 720
    bool superMode; // 1440 x 720 with flag bit 5
};
std::span<const QM17Medium> QM17Media();

// One row of section "PrintMode" (14 numbers) and of "PrintHeader" (18 numbers).
using QM17PrintModeRow = std::array<int32_t, 14>;
using QM17PrintHeaderRow = std::array<int32_t, 18>;
std::vector<QM17PrintModeRow> QM17PrintModeRows();
std::vector<QM17PrintHeaderRow> QM17PrintHeaderRows();
// The whole file, CR LF line ends.
std::string QM17PrintSettings();

std::vector<PackFile> QM17BundleFiles();

} // namespace hl::res
