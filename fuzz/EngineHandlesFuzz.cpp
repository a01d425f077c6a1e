// The print-data plug-ins hand every resource of a job to the imaging engines through the
// handle layer's set-resource entries, which expand packed resources first; a saved halftone
// block comes back through the import entry. Whatever the resources hold, the pull through the
// handles must neither crash nor read past a resource, and every handle must delete cleanly.
//
// Input: the first byte picks the job (colour or gray input, output type, bits per dot) and,
// with its top bit, the import of a saved block instead of a pull. A pull's resources follow
// as chunks (FuzzChunks.h): the colour handle takes them in the order its engine asks, and a
// halftone handle made on its table takes the rest.
#include "FuzzChunks.h"
#include "FuzzColourJob.h"
#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"

#include <cstdint>

using namespace hl::genB;

namespace {

using Chunks = std::vector<std::span<const uint8_t>>;

// Hands out chunks from `used` on while the handle asks; true when it asked for nothing more.
template <typename SetResource>
bool Pull(const Chunks& chunks, size_t& used, int32_t next, SetResource set) {
    int32_t rc = kStatusOk;
    while (rc == kStatusOk && next != -1 && used < chunks.size()) {
        const auto chunk = chunks[used++];
        rc = set(chunk.data(), chunk.size(), &next);
    }
    return rc == kStatusOk && next == -1;
}

void Import(const uint8_t* block, size_t length) {
    void* handle = nullptr;
    if (SelInitFromHtData(&handle, block, length) != kStatusOk) {
        return;
    }
    (void)SelSetRRhHtData(handle, 720, 720, 0, 0, 64, 1, 0, 1);
    uint32_t size = 0;
    (void)SelGetHtData(handle, &size);
    (void)HalftoneDelete(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t pick = data[0];
    Ht2MemchkCL reset;
    if ((pick & 0x80) != 0) {
        Import(data + 1, size - 1);
        return 0;
    }
    const Chunks chunks = hl::fuzz::SplitChunks({data + 1, size - 1});
    CMM_INFO cmm{};
    HT_INFO ht = hl::fuzz::ColourJobOfPick(pick);
    ht.word[kHtMaxWidth] = 64;

    void* cm = nullptr;
    int32_t next = 0;
    if (CmNew(&cmm, &ht, nullptr, &next, &cm) != kStatusOk) {
        return 0;
    }
    size_t used = 0;
    const bool complete = Pull(chunks, used, next, [&](const uint8_t* r, size_t n, int32_t* nx) {
        return CmSetResource(cm, r, n, nx);
    });
    if (complete) {
        CM_LUT_REF* refs[2] = {CmGetLut(cm), nullptr};
        void* halftone = nullptr;
        int32_t htNext = 0;
        if (HalftoneNew(&ht, refs, nullptr, &htNext, &halftone) == kStatusOk) {
            (void)Pull(chunks, used, htNext, [&](const uint8_t* r, size_t n, int32_t* nx) {
                return HalftoneSetResource(halftone, r, n, nx);
            });
            (void)HalftoneWorkSize(halftone);
            (void)SelHalftonePageEnd(halftone);
            (void)HalftoneDelete(halftone);
        }
    }
    (void)CmWorkSize(cm);
    (void)CmDelete(cm);
    return 0;
}
