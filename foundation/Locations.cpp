#include "foundation/Locations.h"

#include "foundation/OwnBundle.h"

#include <system_error>

namespace hl {

namespace fs = std::filesystem;

Locations Locations::InTree(const fs::path& tree) {
    Locations l;
    if (!tree.empty()) {
        l.m_plugIns = tree / "PlugIns";
        l.m_frameworks = tree / "Frameworks";
    }
    return l;
}

Locations Locations::OfProgram() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return InTree(exe.parent_path().parent_path());
}

Locations Locations::OfModule(const void* addressInsideMe) {
    // The bundle is <tree>/PlugIns/<family>/<Name>.bundle.
    const fs::path bundle = OwnBundlePath(addressInsideMe);
    if (bundle.empty()) {
        return {};
    }
    return InTree(bundle.parent_path().parent_path().parent_path());
}

Locations Locations::withPlugInsFolder(fs::path folder) const {
    Locations l = *this;
    l.m_plugIns = std::move(folder);
    return l;
}

Locations Locations::withFrameworksFolder(fs::path folder) const {
    Locations l = *this;
    l.m_frameworks = std::move(folder);
    return l;
}

} // namespace hl
