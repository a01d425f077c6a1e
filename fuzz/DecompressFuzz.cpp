// Packed resources come from the print-data plug-ins' resource files and from the job's
// front end. Whatever the bytes, the decoder must neither crash nor read or write outside the
// resource and its output buffer; a plain resource it expands must pack again (with the
// resource writer) into one that expands to the same bytes.
#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "reswriter/PackWriter.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// Longer outputs are only decoded: packing them again would cost most of a run's time.
constexpr size_t kRoundTripLimit = 64 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hl::pd::Ht2MemchkCL reset;
    hl::pd::DecompCommonInfo* work = nullptr;
    if (hl::pd::DeCompNew(&work) != hl::pd::kStatusOk) {
        std::abort();
    }
    const uint8_t* result = nullptr;
    size_t length = 0;
    if (hl::pd::DeComp(work, data, size, &result, &length) == hl::pd::kStatusOk &&
        work->expanded == 1 && data[hl::pd::kPackedLayoutAt] == hl::pd::kPackedPlain &&
        length <= kRoundTripLimit) {
        const std::vector<uint8_t> expanded(result, result + length);
        const std::vector<uint8_t> packed = hl::res::PackResource(expanded);
        if (hl::pd::DeComp(work, packed.data(), packed.size(), &result, &length) !=
                hl::pd::kStatusOk ||
            std::vector<uint8_t>(result, result + length) != expanded) {
            std::abort();
        }
    }
    if (hl::pd::DeCompDelete(work) != hl::pd::kStatusOk) {
        std::abort();
    }
    return 0;
}
