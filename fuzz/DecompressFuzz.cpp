// Packed resources come from the print-data plug-ins' resource files and from the job's
// front end. Whatever the bytes, the decoder must neither crash nor read or write outside the
// resource and its output buffer; a plain resource it expands must pack again (with the
// resource writer) into one that expands to the same bytes. The table-driven decoder also runs
// against the byte-at-a-time reference decoder on the same stream: the same result, output,
// window and number of code builds.
#include "DecompressReference.h"
#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "foundation/ByteOrder.h"
#include "reswriter/PackWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Longer outputs are only decoded: packing them again would cost most of a run's time.
constexpr size_t kRoundTripLimit = 64 * 1024;
// Output room of the comparison with the reference decoder (a claimed length beyond it makes
// both fail at the same point).
constexpr uint32_t kCompareCapacity = 256 * 1024;

// Both decoders on the stream that starts at the expanded-length word: the resource's when the
// input carries the packed signature, else the input itself.
void compareWithReference(const std::uint8_t* data, std::size_t size) {
    const bool packed =
        size >= hl::pd::kPackedHeaderBytes &&
        std::memcmp(data, hl::pd::kPackedSignature, sizeof hl::pd::kPackedSignature) == 0;
    const std::uint8_t* stream = packed ? data + hl::pd::kPackedExpandedLengthAt : data;
    const auto length = static_cast<uint32_t>(packed ? size - hl::pd::kPackedExpandedLengthAt
                                                     : std::min<std::size_t>(size, 1u << 20));
    const uint32_t expected = length >= 4 ? hl::LoadLE32(stream) : 0;
    const uint32_t capacity = std::min(expected, kCompareCapacity);
    std::vector<uint8_t> want(capacity), got(capacity);
    auto reference = std::make_unique<hl::pd::reference::State>();
    auto work = std::make_unique<hl::pd::DecompCommonInfo>();
    const uint32_t want_rc =
        hl::pd::reference::decompress(stream, length, want.data(), capacity, reference.get());
    const uint32_t got_rc = hl::pd::Decompress(stream, length, got.data(), capacity, work.get());
    if (got_rc != want_rc || work->builds != reference->builds) {
        std::abort();
    }
    if (want_rc != 0 && expected != 0 &&
        (std::memcmp(want.data(), got.data(), want_rc) != 0 ||
         std::memcmp(work->window, reference->window, hl::pd::kDecompWindow) != 0)) {
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compareWithReference(data, size);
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
