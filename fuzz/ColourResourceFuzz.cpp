// The colour engine's resources come from the print-data plug-ins' resource files: the LUT-ID
// text, the main LUT (both formats), the additional LUTs, the matrix and the source profile.
// Whatever they hold, the resource pull must neither crash nor read past a resource, and an
// engine that completes its pull must translate colours inside its own tables.
//
// Input: the first byte picks the job (colour or gray input, output type) and the rules
// (FuzzColourJob.h); then the resources as chunks (FuzzChunks.h), handed out in the order the
// engine asks for them. Dot-size tables have their own target: here any dot-size table is
// accepted.
#include "FuzzChunks.h"
#include "FuzzColourJob.h"
#include "common/MemoryManager.h"
#include "engine-b/colour/ColorConversion.h"
#include "reswriter/ColourJobWriter.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace hl::genB;

namespace {

void Translate(CM_STRUCT* cm) {
    const LUT_STRUCT* lut = cm->lut;
    if (lut == nullptr || lut->data == nullptr || cm->ht_info.word[kHtInputType] != 1) {
        return;
    }
    constexpr int32_t kPixels = 64;
    const int32_t stride = cm->pixel_stride;
    if (stride < 1 || stride > 16 || lut->outputs < 1 || lut->outputs > 16) {
        std::abort(); // a complete engine with a pixel or ink layout it cannot use
    }
    std::vector<uint8_t> line(size_t{kPixels} * stride);
    for (size_t i = 0; i < line.size(); ++i) {
        line[i] = static_cast<uint8_t>(i * 37);
    }
    std::vector<uint8_t> inks(size_t{kPixels} * lut->outputs);
    CmTranslateColors(cm, kPixels, line.data(), inks.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t pick = data[0];
    const auto chunks = hl::fuzz::SplitChunks({data + 1, size - 1});

    Ht2MemchkCL reset;
    const CmDotSizeStage stage = hl::res::AcceptingDotSizeStage();
    CMM_INFO cmm{};
    HT_INFO ht = hl::fuzz::ColourJobOfPick(pick);
    CM_STRUCT* cm = nullptr;
    int32_t next = 0;
    int rc = OrgCmNewWith(hl::fuzz::ColourRulesOfPick(pick), stage, &cmm, &ht, &next, &cm);
    size_t used = 0;
    while (rc == 0 && next != -1 && used < chunks.size()) {
        const auto chunk = chunks[used++];
        rc = OrgCmSetResource(cm, chunk.data(), chunk.size(), &next);
    }
    if (rc == 0 && next == -1) {
        Translate(cm);
    }
    if (cm != nullptr) {
        OrgCmDelete(cm);
    }
    return 0;
}
