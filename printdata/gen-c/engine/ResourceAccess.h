// The numbered halftone resource files through which the engine's set-up pulls its resources:
// resource n is the file "Nob" + n as at least three zero-padded digits + ".bin" in the folder
// of the current job. The folder is module state (one job at a time per process); it is empty
// until SetResourcePath and keeps its value between jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace hl::genC {

// One resource file, read whole. A buffer of a failed read is {null, 0}; an empty file gives a
// valid (non-null) buffer of length 0.
struct MrhtResource {
    uint8_t* data = nullptr;
    size_t length = 0;
};

// "Nob000.bin", "Nob991.bin", "Nob1234.bin"; empty for a negative number.
std::string ResourceFileName(int32_t number);

// Sets the folder of the resource files.
void SetResourcePath(const std::filesystem::path& folder);

// Reads resource `number` of the folder. {null, 0} for a null context, a negative number, no
// folder yet, or a file that is missing, not a regular file, unreadable or too large for
// memory; nothing is left open or allocated then.
MrhtResource MrhtGetResource(void* context, int32_t number);
// Releases a buffer of MrhtGetResource (null allowed). The context is not used.
void MrhtFreeResource(void* context, MrhtResource resource);

} // namespace hl::genC
