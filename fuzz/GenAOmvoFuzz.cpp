// Generation A's monochrome-photo engine pulls its resources one by one from the plug-in's
// resource files (LUT-ID text, LUT, colour-tone block, dot-size tables of versions 4 and 5,
// dither matrices, configuration): whatever one of them holds, setting the colour management
// and the engine up, halftoning a band and deleting both must neither crash, read out of bounds
// nor keep a block.
//
// Every input starts from the authored resource set (tools/htgen) and changes one resource:
//   byte 0  which resource, counted in the order the set holds them (modulo their count);
//   byte 1  bit 0 the dot mode (720 or 1440 across), bit 1 the depth (two or one bit), bit 2
//           cuts the resource at the patch's end;
//   bytes 2-3  a little-endian offset (modulo the resource's size + 1);
//   then    the bytes written there (the resource grows when they run past its end).
#include "FuzzCheck.h"
#include "FuzzMemory.h"
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "gen-a/omvo/OmvoEngineA.h"
#include "gen-a/omvo/OmvoKernelsA.h"
#include "htgen/GenAMonoPhotoSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

using namespace hl::genA;
using hl::pd::kStatusOk;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 48, kPlanes = 10, kStride = kWidth / 4;

const std::map<int32_t, Bytes>& Set() {
    static const std::map<int32_t, Bytes> set = hl::res::GenAMonoPhotoResources();
    return set;
}

template <typename Step>
int32_t Pull(const std::map<int32_t, Bytes>& set, int32_t& next, Step step) {
    for (int guard = 0; next != -1 && guard < 256; ++guard) {
        const auto it = set.find(next);
        if (it == set.end()) {
            return -1;
        }
        const int32_t rc = step(it->second.data(), it->second.size(), &next);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    return next == -1 ? kStatusOk : -1;
}

void Run(const std::map<int32_t, Bytes>& set, uint8_t flags) {
    static const hl::pd::OmvoToneParams tone = {0, 0, 220, 0, 0, 0, 0, 0, 0};
    hl::pd::CMM_INFO cmm{};
    cmm.word[hl::pd::kCmmColourMode] = hl::pd::kCmmColourModeMonoPhoto;
    cmm.tone_params = &tone;
    HT_INFO info{};
    info.word[hl::pd::kHtHRes] = (flags & 1) != 0 ? 1440 : 720;
    info.word[hl::pd::kHtVRes] = 720;
    info.word[hl::pd::kHtMethod] = 3;
    info.word[hl::pd::kHtBitsPerDot] = (flags & 2) != 0 ? 1 : 2;
    info.word[hl::pd::kHtInputType] = 1;
    info.word[hl::pd::kHtOutputType] = 16;
    info.word[hl::pd::kHtMaxWidth] = kWidth;
    OMVO_CMM_STRUCT_tag* cm = nullptr;
    int32_t next = -2;
    if (OmvoCmNew(&cmm, &info, nullptr, &next, &cm) != kStatusOk || cm == nullptr) {
        return;
    }
    OMVO_HT_STRUCT_tag* ht = nullptr;
    if (Pull(set, next, [cm](const uint8_t* r, size_t n, int32_t* nx) {
            return OmvoCmSetResource(cm, r, n, nx);
        }) == kStatusOk) {
        void* luts[2] = {OmvoCmGetLut(cm), nullptr};
        if (OmvoHalftoneNew(&info, luts, nullptr, &next, &ht) == kStatusOk && ht != nullptr &&
            Pull(set, next, [ht](const uint8_t* r, size_t n, int32_t* nx) {
                return omvo_halftone_set_reource(ht, r, n, nx);
            }) == kStatusOk) {
            Bytes rows[2] = {Bytes(3 * kWidth), Bytes(3 * kWidth)};
            for (int32_t x = 0; x < kWidth; ++x) {
                std::fill_n(rows[0].begin() + 3 * x, 3, uint8_t(255 - 5 * x));
                std::fill_n(rows[1].begin() + 3 * x, 3, uint8_t(5 * x));
            }
            Bytes out[2] = {Bytes(kPlanes * kStride), Bytes(kPlanes * kStride)};
            const uint8_t* src[2] = {rows[0].data(), rows[1].data()};
            uint8_t* dst[2] = {out[0].data(), out[1].data()};
            OmvoHalftone(ht, src, dst, kStride, 0, kWidth, 0, 2, 0, 0, nullptr);
            OmvoHalftonePageEnd(ht);
        }
    }
    if (ht != nullptr) {
        OmvoHalftoneDelete(ht);
    }
    OmvoCmDelete(cm);
}

struct KernelsInstalled {
    KernelsInstalled() { OmvoSetKernelsA(&kOmvoKernelsA); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const KernelsInstalled kernels;
    if (size < 4) {
        return 0;
    }
    std::map<int32_t, Bytes> set = Set();
    auto it = set.begin();
    std::advance(it, data[0] % set.size());
    Bytes& res = it->second;
    const size_t offset = (data[2] | size_t{data[3]} << 8) % (res.size() + 1);
    const size_t patch = size - 4;
    if (offset + patch > res.size()) {
        res.resize(offset + patch);
    }
    std::memcpy(res.data() + offset, data + 4, patch);
    if ((data[1] & 4) != 0) {
        res.resize(offset + patch);
    }
    const hl::pd::Ht2MemchkCL memory; // a fresh allocation table
    Run(set, data[1]);
    hl::fuzz::Check(hl::fuzz::LiveBlocks() == 0);
    return 0;
}
