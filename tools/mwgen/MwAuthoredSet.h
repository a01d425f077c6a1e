// The authored microweave resource set of the sample models' print modes (see resources/README.md,
// "Microweave resources"): what the generator writes below a plug-in's "MW" folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hl::res {

struct MwResourceFile {
    int32_t number;
    std::vector<uint8_t> bytes;
};

// Every resource of the set, in resource-number order.
std::vector<MwResourceFile> AuthoredMicroweaveSet();
// Path of a resource below the "MW" folder: "1001/<n>.bin" or "3000/<n>.bin".
std::string MwResourcePath(int32_t number);

} // namespace hl::res
