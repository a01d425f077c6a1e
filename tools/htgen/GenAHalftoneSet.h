// The authored resource pack of the generation-A print-data plug-ins QM01HT to QM03HT, written
// by tools/htgen into each bundle's Resources/ at build time: the numbered halftone resources
// (htgen/QM01HalftoneSet.h, under each model's resource name) and "PrintSettings.ini" (the same
// file in the three bundles) with a print-mode row for every media id, black ink and resolution of
// the models' definitions and a print-header row for every media id and paper source. The same
// bytes every build.
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace hl::res {

// Every file of the model's pack: its print settings and its halftone set (packed, or as it
// stands); empty for a model without one.
std::vector<PackFile> GenAPack(std::string_view model, bool packed = true);

// The settings text of QM01 to QM03 (CR LF line ends).
std::string GenAPrintSettings();

} // namespace hl::res
