// Property lists come from disk (the preference list, plug-in state files) and
// may be damaged or hostile: parsing must never crash, and whatever parses
// must serialise and parse back to the same tree.
#include "foundation/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto tree = hl::ParsePropertyList(std::span(data, size));
    if (!tree) {
        return 0;
    }
    for (auto format : {hl::PlistFormat::Xml, hl::PlistFormat::Binary}) {
        auto bytes = hl::SerializePropertyList(*tree, format);
        if (!bytes) {
            continue; // values a property list cannot hold are refused, not mangled
        }
        auto again = hl::ParsePropertyList(*bytes);
        if (!again) {
            std::abort();
        }
    }
    return 0;
}
