/*
 * Reads numbered files from one process-wide folder into heap buffers that the caller owns.
 * SetResourcePath has to run before MrhtGetResource, which answers {null, 0} while the folder is
 * empty, and a buffer goes back through MrhtFreeResource.
 */
#include "gen-c/engine/ResourceAccess.h"

#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace hl::genC {

namespace {

std::filesystem::path& resourceFolder() {
    static std::filesystem::path folder;
    return folder;
}

} // namespace

std::string ResourceFileName(int32_t number) {
    if (number < 0) {
        return {};
    }
    std::string digits = std::to_string(number);
    // The test keeps the unsigned subtraction from wrapping: 7 gets two zeros and becomes 007,
    // while 1234 stays as it is.
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), '0');
    }
    return "Nob" + digits + ".bin";
}

void SetResourcePath(const std::filesystem::path& folder) {
    resourceFolder() = folder;
}

MrhtResource MrhtGetResource(void* context, int32_t number) {
    const std::filesystem::path& folder = resourceFolder();
    if (context == nullptr || number < 0 || folder.empty()) {
        return {};
    }
    // Joining the path and reading can throw, for instance when memory runs out; the catch turns
    // that into {null, 0}.
    try {
        const auto bytes = ReadRegularFile(folder / ResourceFileName(number), kAnyFileSize);
        if (!bytes) {
            return {};
        }
        // An empty file still gets a buffer of its own: the engine tells it from a missing one.
        auto* data = new (std::nothrow) uint8_t[std::max<size_t>(bytes->size(), 1)];
        if (data == nullptr) {
            return {};
        }
        if (!bytes->empty()) {
            std::memcpy(data, bytes->data(), bytes->size());
        }
        return {data, bytes->size()};
    } catch (...) {
        return {};
    }
}

void MrhtFreeResource(void* /*context*/, MrhtResource resource) {
    delete[] resource.data;
}

} // namespace hl::genC
