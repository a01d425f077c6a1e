// The printer list of the engines, through the two printer-information libraries of the
// Frameworks folder of the engine's locations: DSQCommon first, the driver library MRIJPrDrvLib2
// for the printers DSQ leaves to it. Both are loaded at run time by path and their functions
// looked up by name. Without a Frameworks folder DSQ answers that it cannot be reached.
#pragma once

#include "foundation/Locations.h"
#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace hl::engine {

// Results of the DSQ list: listed (0), failed without fall-back (1), or some printers are left
// to the driver library (2).
inline constexpr int32_t kDsqListDone = 0;
inline constexpr int32_t kDsqListFailed = 1;
inline constexpr int32_t kDsqListFallBack = 2;

// Appends the printers DSQ lists (of the supported models; paper sources limited by the
// dictionary's "P<id>" arrays when given); removes every model it listed from supportedModels.
// With a queue name only that queue's printer is listed. limitation 0 leaves the media ranges
// out. Answers kDsqListDone, kDsqListFailed or kDsqListFallBack.
int32_t GetPrinterListByDsq(const Locations& locations, Array& printers, Array& supportedModels,
                            const std::string* queueName, const Value* paperPaths,
                            uint16_t limitation);
// Appends the printers the driver library lists (of the supported models).
void GetPrinterListByOpenAPI(const Locations& locations, Array& printers,
                             const Array& supportedModels, const Value* paperPaths);
// The prefixed model name of a queue, or nothing.
std::optional<std::string> GetPrinterModelNameByDsq(const Locations& locations,
                                                    const std::string& queueName);

} // namespace hl::engine
