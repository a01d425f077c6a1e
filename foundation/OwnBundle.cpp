#include "foundation/OwnBundle.h"

#include <dlfcn.h>
#include <system_error>

namespace hl {

namespace fs = std::filesystem;

fs::path OwnBundlePath(const void* addressInsideMe) {
    if (addressInsideMe == nullptr) {
        return {};
    }
    Dl_info info{};
    if (::dladdr(addressInsideMe, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0') {
        return {};
    }
    try {
        std::error_code ec;
        // The name is the one the library was loaded by; the host loads bundles by absolute path.
        fs::path library = fs::absolute(fs::path(info.dli_fname), ec);
        if (ec) {
            return {};
        }
        library = library.lexically_normal();
        const fs::path bundle = library.parent_path();
        if (library.extension() != ".so" || library.stem().empty() ||
            bundle.filename() != library.stem().string() + ".bundle") {
            return {};
        }
        return bundle;
    } catch (...) {
        // Plug-in code calls this; nothing may escape it.
        return {};
    }
}

fs::path OwnResourcesPath(const void* addressInsideMe) {
    try {
        const fs::path bundle = OwnBundlePath(addressInsideMe);
        return bundle.empty() ? fs::path() : bundle / "Resources";
    } catch (...) {
        return {};
    }
}

} // namespace hl
