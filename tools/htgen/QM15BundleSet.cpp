#include "htgen/QM15BundleSet.h"

#include "htgen/QM15ColourSet.h"
#include "mwgen/RufWeaves.h"

#include <cstdio>

namespace hl::res {

std::vector<PackFile> QM15BundleFiles() {
    std::vector<PackFile> files = QM15Pack();
    for (auto& [number, bytes] : RufWeaveResources()) {
        char name[16];
        std::snprintf(name, sizeof name, "%x.bin", number);
        files.push_back({std::filesystem::path("MW") / name, std::move(bytes)});
    }
    files.push_back({"NozzlePattern.prn", NozzlePatternJob(2)});
    return files;
}

} // namespace hl::res
