// Pointer files lie in a data folder that a whole printing group can write to,
// and the data remover decides from their bytes what to delete: decoding must
// never crash or read past the bytes, a decoded pointer must encode and decode
// back to itself, and only a valid UTF-8 path beginning with the product folder
// name may count as the product's.
#include "foundation/CalibInfoPrefFormat.h"
#include "foundation/StringUtil.h"
#include "remover/DataRemover.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    constexpr std::string_view kProduct = "MIRAL HueLedger";
    const auto pointer = hl::calibinfo::Decode(bytes);
    const bool ours = hl::uninstall::PointsIntoProduct(bytes, kProduct);
    if (!pointer) {
        if (ours) {
            std::abort(); // undecodable bytes counted as the product's
        }
        return 0;
    }
    if (ours != (hl::IsValidUtf8(pointer->path) && pointer->path.starts_with(kProduct))) {
        std::abort();
    }
    const auto again = hl::calibinfo::Decode(hl::calibinfo::Encode(pointer->apply, pointer->path));
    if (!again || again->apply != pointer->apply || again->path != pointer->path) {
        std::abort();
    }
    return 0;
}
