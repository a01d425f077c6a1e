// Generation A's monochrome-photo engine from its authored resource set: the colour management
// and the halftone engine pulled resource by resource, the kernels installed, bands of two pages.
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "gen-a/omvo/OmvoEngineA.h"
#include "gen-a/omvo/OmvoKernelsA.h"
#include "htgen/GenAMonoPhotoSet.h"
#include "support/Golden.h"

#include <bit>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace hl::genA {
namespace {

using namespace hl::pd;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 64, kLines = 8, kPlanes = 10, kStride = kWidth / 4;

int32_t LiveBlocks() {
    int32_t n = 0;
    for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
        const MemCkSlot* s = MemCkSlotAt(i);
        n += s != nullptr && s->state >= kMemAllocated && s->state <= kMemUnlocked ? 1 : 0;
    }
    return n;
}

struct KernelsInstalled {
    KernelsInstalled() { OmvoSetKernelsA(&kOmvoKernelsA); }
    ~KernelsInstalled() { OmvoSetKernelsA(nullptr); }
};

// Feeds `step` the set's resources from `next` on until it names -1; the first failure, or
// -1000 - n for a resource n the set does not have.
template <typename Step>
int32_t Pull(const std::map<int32_t, Bytes>& set, int32_t& next, Step step) {
    while (next != -1) {
        const auto it = set.find(next);
        if (it == set.end()) {
            return -1000 - next;
        }
        const int32_t rc = step(it->second.data(), it->second.size(), &next);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    return kStatusOk;
}

// The colour management and the halftone engine of the set at horizontal resolution `h_res`
// (vertical 720), `bits` per dot and halftone method `method`, RGB input, output type 16, pulled
// resource by resource; the first failure.
int32_t OpenEngine(const std::map<int32_t, Bytes>& set, const pd::OmvoToneParams& tone,
                   int32_t h_res, int32_t bits, int32_t method, OMVO_CMM_STRUCT_tag** cm,
                   OMVO_HT_STRUCT_tag** ht) {
    pd::CMM_INFO cmm{};
    cmm.word[pd::kCmmColourMode] = pd::kCmmColourModeMonoPhoto;
    cmm.tone_params = &tone;
    HT_INFO info{};
    info.word[pd::kHtHRes] = h_res;
    info.word[pd::kHtVRes] = 720;
    info.word[pd::kHtMethod] = method;
    info.word[pd::kHtBitsPerDot] = bits;
    info.word[pd::kHtInputType] = 1;
    info.word[pd::kHtOutputType] = 16;
    info.word[pd::kHtMaxWidth] = kWidth;
    int32_t next = -2;
    int32_t rc = OmvoCmNew(&cmm, &info, nullptr, &next, cm);
    if (rc != kStatusOk) {
        return rc;
    }
    rc = Pull(set, next, [cm](const uint8_t* r, size_t n, int32_t* nx) {
        return OmvoCmSetResource(*cm, r, n, nx);
    });
    if (rc != kStatusOk) {
        return rc;
    }
    void* luts[2] = {OmvoCmGetLut(*cm), nullptr};
    rc = OmvoHalftoneNew(&info, luts, nullptr, &next, ht);
    if (rc != kStatusOk) {
        return rc;
    }
    return Pull(set, next, [ht](const uint8_t* r, size_t n, int32_t* nx) {
        return omvo_halftone_set_reource(*ht, r, n, nx);
    });
}

// Page rows of RGB: gray falls from white at the left to near black at the right, and by 8 a
// line.
std::vector<Bytes> PageRows() {
    std::vector<Bytes> rows(kLines, Bytes(3 * kWidth));
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const auto g = uint8_t(std::max(0, 255 - 4 * x - 8 * y));
            std::fill_n(rows[size_t(y)].begin() + 3 * x, 3, g);
        }
    }
    return rows;
}

// The output planes of each line of one page, line after line.
Bytes Page(OMVO_HT_STRUCT_tag* ht, const std::vector<Bytes>& rows) {
    Bytes page;
    for (int32_t y = 0; y < kLines; y += 2) {
        Bytes out[2] = {Bytes(kPlanes * kStride), Bytes(kPlanes * kStride)};
        const uint8_t* src[2] = {rows[size_t(y)].data(), rows[size_t(y) + 1].data()};
        uint8_t* dst[2] = {out[0].data(), out[1].data()};
        EXPECT_EQ(OmvoHalftone(ht, src, dst, kStride, 0, kWidth, 0, 2, uint32_t(y), 0, nullptr),
                  kStatusOk)
            << "line " << y;
        page.insert(page.end(), out[0].begin(), out[0].end());
        page.insert(page.end(), out[1].begin(), out[1].end());
    }
    EXPECT_EQ(OmvoHalftonePageEnd(ht), kStatusOk);
    return page;
}

// Both dot modes of the set: two pages of the same bands give the same bytes; the planes of
// the inks the tone LUT leaves at 0 (and planes 8 and 9) get no dot, the black planes do; once
// the engine and the colour management are deleted no block is held.
TEST(OmvoEndToEndA, TwoPagesGiveTheSameBytesAndNothingStaysHeld) {
    const std::map<int32_t, Bytes> set = res::GenAMonoPhotoResources();
    const pd::OmvoToneParams tone = {0, 0, 220, 0, 0, 0, 0, 0, 0};
    KernelsInstalled kernels;
    for (const int32_t h_res : {720, 1440}) {
        SCOPED_TRACE(h_res);
        const Ht2MemchkCL memory; // a fresh allocation table
        const int32_t live = LiveBlocks();
        OMVO_CMM_STRUCT_tag* cm = nullptr;
        OMVO_HT_STRUCT_tag* ht = nullptr;
        ASSERT_EQ(OpenEngine(set, tone, h_res, 2, 3, &cm, &ht), kStatusOk);
        const std::vector<Bytes> rows = PageRows();
        const Bytes first = Page(ht, rows);
        const Bytes second = Page(ht, rows);
        EXPECT_EQ(first, second);
        std::vector<int32_t> dots(kPlanes, 0);
        for (size_t at = 0; at < first.size(); ++at) {
            for (int32_t q = 0; q < 4; ++q) {
                dots[(at / kStride) % kPlanes] += (first[at] >> (2 * q) & 3) != 0 ? 1 : 0;
            }
        }
        // Planes in the order of output type 16: codes 1, 2, 3, 0, 4, 5, 7, 11, 14, 15.
        for (const int32_t p : {0, 1, 2, 4, 5, 8, 9}) {
            EXPECT_EQ(dots[size_t(p)], 0) << "plane " << p;
        }
        for (const int32_t p : {3, 6, 7}) {
            EXPECT_GT(dots[size_t(p)], 0) << "plane " << p;
        }
        EXPECT_EQ(OmvoHalftoneDelete(ht), kStatusOk);
        EXPECT_EQ(OmvoCmDelete(cm), kStatusOk);
        EXPECT_EQ(LiveBlocks(), live);
    }
}

// Halftone type 1 (planes 4, 5 and 6 diffused) in dot modes 1x1, 2x1 and 4x1, each line pair
// in two bands: two pages of the same bands give the same bytes, the diffused black plane gets
// dots, and the first page stays as frozen.
TEST(OmvoEndToEndA, DiffusedPlanesTwoPagesGolden) {
    const std::map<int32_t, Bytes> set = res::GenAMonoPhotoResources();
    const pd::OmvoToneParams tone = {0, 0, 220, 0, 0, 0, 0, 0, 0};
    KernelsInstalled kernels;
    for (const int32_t h_res : {720, 1440, 2880}) {
        SCOPED_TRACE(h_res);
        const Ht2MemchkCL memory;
        OMVO_CMM_STRUCT_tag* cm = nullptr;
        OMVO_HT_STRUCT_tag* ht = nullptr;
        ASSERT_EQ(OpenEngine(set, tone, h_res, 2, 1, &cm, &ht), kStatusOk);
        ASSERT_EQ(ht->algo[6], OMVO_HT_ALGO_ED);
        const std::vector<Bytes> rows = PageRows();
        // Columns 0 to 39, then 40 to 63, of each line pair.
        const auto page = [&] {
            Bytes out;
            for (int32_t y = 0; y < kLines; y += 2) {
                Bytes lines[2] = {Bytes(kPlanes * kStride), Bytes(kPlanes * kStride)};
                for (const uint32_t x : {0u, 40u}) {
                    const uint8_t* src[2] = {rows[size_t(y)].data() + 3 * x,
                                             rows[size_t(y) + 1].data() + 3 * x};
                    uint8_t* dst[2] = {lines[0].data() + x / 4, lines[1].data() + x / 4};
                    EXPECT_EQ(OmvoHalftone(ht, src, dst, kStride, 0, x == 0 ? 40 : 24, x, 2,
                                           uint32_t(y), 0, nullptr),
                              kStatusOk)
                        << "line " << y << " x " << x;
                }
                out.insert(out.end(), lines[0].begin(), lines[0].end());
                out.insert(out.end(), lines[1].begin(), lines[1].end());
            }
            EXPECT_EQ(OmvoHalftonePageEnd(ht), kStatusOk);
            return out;
        };
        const Bytes first = page();
        const Bytes second = page();
        EXPECT_EQ(first, second);
        int32_t diffused_dots = 0;
        for (size_t at = 0; at < first.size(); ++at) {
            if ((at / kStride) % kPlanes == 6) {
                for (int32_t q = 0; q < 4; ++q) {
                    diffused_dots += (first[at] >> (2 * q) & 3) != 0 ? 1 : 0;
                }
            }
        }
        EXPECT_GT(diffused_dots, 0);
        test::ExpectMatchesGolden("gen-a/omvo/two-bit-diffused-" + std::to_string(h_res) + ".bin",
                                  first);
        EXPECT_EQ(OmvoHalftoneDelete(ht), kStatusOk);
        EXPECT_EQ(OmvoCmDelete(cm), kStatusOk);
    }
}

// Error diffusion at one bit per dot through the band entry (method 1: planes 4 to 6 diffused,
// or dithered then diffused where their tables have two sizes), both dot modes: the page end
// clears the error rows and re-seeds the generator, so the second page repeats the first; the
// black planes get dots. The pages are frozen as golden files.
TEST(OmvoEndToEndA, GoldenOneBitDiffusedPagesRepeat) {
    const std::map<int32_t, Bytes> set = res::GenAMonoPhotoResources();
    const pd::OmvoToneParams tone = {0, 0, 220, 0, 0, 0, 0, 0, 0};
    KernelsInstalled kernels;
    for (const int32_t h_res : {720, 1440}) {
        SCOPED_TRACE(h_res);
        const Ht2MemchkCL memory;
        OMVO_CMM_STRUCT_tag* cm = nullptr;
        OMVO_HT_STRUCT_tag* ht = nullptr;
        ASSERT_EQ(OpenEngine(set, tone, h_res, 1, 1, &cm, &ht), kStatusOk);
        int32_t diffused = 0;
        for (int32_t p = 0; p < 8; ++p) {
            diffused += ht->algo[p] != OMVO_HT_ALGO_DITHER ? 1 : 0;
        }
        EXPECT_GT(diffused, 0);
        const std::vector<Bytes> rows = PageRows();
        const Bytes first = Page(ht, rows);
        const Bytes second = Page(ht, rows);
        EXPECT_EQ(first, second);
        std::vector<int32_t> dots(kPlanes, 0);
        for (size_t at = 0; at < first.size(); ++at) {
            dots[(at / kStride) % kPlanes] += std::popcount(first[at]);
        }
        for (const int32_t p : {3, 6, 7}) {
            EXPECT_GT(dots[size_t(p)], 0) << "plane " << p;
        }
        test::ExpectMatchesGolden("gen-a/omvo/one-bit-diffused-" + std::to_string(h_res) + ".bin",
                                  first);
        EXPECT_EQ(OmvoHalftoneDelete(ht), kStatusOk);
        EXPECT_EQ(OmvoCmDelete(cm), kStatusOk);
    }
}

} // namespace
} // namespace hl::genA
