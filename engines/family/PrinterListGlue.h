// The printer list of the engines, through the two printer-information libraries of the
// Frameworks folder: DSQCommon first, the driver library MRIJPrDrvLib2 for the printers DSQ
// leaves to it. Both are loaded at run time by path and their functions looked up by name.
#pragma once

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

// The Frameworks folder of the application tree that holds the calling engine's bundle (or the
// folder set for tests).
std::filesystem::path EngineFrameworksFolder();
// Points EngineFrameworksFolder elsewhere; an empty path restores the default.
void SetEngineFrameworksFolder(std::filesystem::path folder);

// Appends the printers DSQ lists (of the supported models; paper sources limited by the
// dictionary's "P<id>" arrays when given); removes every model it listed from supportedModels.
// With a queue name only that queue's printer is listed. limitation 0 leaves the media ranges
// out. Answers kDsqListDone, kDsqListFailed or kDsqListFallBack.
int32_t GetPrinterListByDsq(Array& printers, Array& supportedModels, const std::string* queueName,
                            const Value* paperPaths, uint16_t limitation);
// Appends the printers the driver library lists (of the supported models).
void GetPrinterListByOpenAPI(Array& printers, const Array& supportedModels,
                             const Value* paperPaths);
// The prefixed model name of a queue, or nothing.
std::optional<std::string> GetPrinterModelNameByDsq(const std::string& queueName);

} // namespace hl::engine
