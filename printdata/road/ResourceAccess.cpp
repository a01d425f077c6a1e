#include "road/ResourceAccess.h"

#include "common/ResourcePull.h"
#include "foundation/SafeFiles.h"

#include <cstring>
#include <mutex>
#include <new>

namespace hl::road {

namespace {

struct ResourceState {
    std::mutex lock;
    ResourceTemplate resources;
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

} // namespace

void SetResourcePath(const ResourceTemplate& resources) {
    ResourceState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.resources = resources;
}

ResourceTemplate ResourcePath() {
    ResourceState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.resources;
}

MrhtResource MrhtGetResource(const void* context, int32_t number) {
    if (context == nullptr || number < 0) {
        return {};
    }
    const ResourceTemplate resources = ResourcePath();
    if (resources.namePattern.empty()) {
        return {};
    }
    try {
        std::error_code ec;
        // A folder, pipe or device under a resource's name is refused, and never blocks the read;
        // a file larger than any resource is refused unread.
        const auto bytes = ReadRegularFile(resources.PathOf(number), pd::kMaxResourceBytes, ec);
        if (!bytes) {
            return {nullptr, 0, ec == std::errc::not_enough_memory};
        }
        // new[] of 0 elements still gives a distinct non-null pointer: an empty file is a valid
        // resource of length 0, which the engine then refuses by its own checks.
        auto* data = new (std::nothrow) uint8_t[bytes->size()];
        if (data == nullptr) {
            return {nullptr, 0, true};
        }
        if (!bytes->empty()) {
            std::memcpy(data, bytes->data(), bytes->size());
        }
        return {data, bytes->size()};
    } catch (const std::bad_alloc&) {
        return {nullptr, 0, true};
    } catch (...) {
        return {};
    }
}

void MrhtFreeResource(const void*, MrhtResource resource) { delete[] resource.data; }

} // namespace hl::road
