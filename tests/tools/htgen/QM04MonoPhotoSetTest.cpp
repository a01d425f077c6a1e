/*
 * Feeds the pack's monochrome-photo resources through the engine's handle layer and checks the
 * set-up, a band call and the resulting tables. MonoSet picks out the resources by number and
 * PrintModes lists the modes. MonoRoad opens a colour-management handle, gives it each resource it
 * asks for, then does the same for a halftone handle built on its LUT. Kernels are state shared
 * between tests, so a guard object installs the counting ones for one test and puts the standard
 * ones back. Two tests need no handles and check the tone rows and the pack directly.
 */
#include "htgen/QM04MonoPhotoSet.h"

#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/omvo/OmvoEngine.h"
#include "reswriter/OmvoWriter.h"

#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <string>

namespace hl::genB {
namespace {

using res::Bytes;

// The monochrome-photo set of QM04HT's pack, by resource number.
std::map<int32_t, Bytes> MonoSet() {
    std::map<int32_t, Bytes> set;
    for (const res::PackFile& f : res::QM04HalftonePack()) {
        if (f.path.parent_path() == "HT/MO") {
            // The number follows the first three characters of the file's stem; std::stoi throws
            // if no digits stand there. Two files with the same number would leave one entry,
            // which the count of 14 in the last test would show.
            set[std::stoi(f.path.stem().string().substr(3))] = f.bytes;
        }
    }
    return set;
}

// The print modes of the model's table: media codes, resolutions (with their dot-size table)
// and the two halftone methods.
struct Mode {
    int32_t media, h, v, smb, method;
};
// 8 media, 4 resolutions and 2 methods make 64 modes.
std::vector<Mode> PrintModes() {
    const int32_t media[] = {144, 145, 153, 107, 158, 142, 130, 150};
    const int32_t res[4][2] = {{720, 720}, {1440, 720}, {1440, 1440}, {2880, 1440}};
    std::vector<Mode> modes;
    for (int32_t m : media) {
        for (int32_t r = 0; r < 4; ++r) {
            for (int32_t method : {1, 3}) {
                // The dot-size table's number follows the position in res, so reordering its rows
                // changes the expected numbers: 1440 x 720 is row 1 and gets kMonoSmbBase + 1.
                modes.push_back({m, res[r][0], res[r][1], res::kMonoSmbBase + r, method});
            }
        }
    }
    return modes;
}

// Kernels that only count their calls: the band call reaches one once the set-up is complete
// and the band's arguments pass.
int gKernelCalls = 0;
int32_t CountingKernel(OMVO_HT_STRUCT_tag*) {
    ++gKernelCalls;
    return kStatusOk;
}
struct CountingKernels {
    OmvoKernels k{CountingKernel, CountingKernel, CountingKernel, CountingKernel, CountingKernel};
    CountingKernels() {
        gKernelCalls = 0;
        OmvoSetKernels(&k);
    }
    // Puts back kOmvoKernelsB, whichever kernels were there before, so that later tests in the
    // process halftone for real.
    ~CountingKernels() { OmvoSetKernels(&kOmvoKernelsB); }
};

constexpr int32_t kWidth = 64;

// A colour-mode-7 set-up through the handle layer, fed from the set like the engine front
// end's resource pull: the resource numbers asked for by each chain, and the halftone handle.
struct MonoRoad {
    // Declared first, so it is constructed before the other members and destroyed after them; the
    // handles go earlier still, in the destructor's body.
    Ht2MemchkCL reset;
    CMM_INFO cmm{};
    HT_INFO ht{};
    OmvoToneParams tone = kOmvoDefaultTone;
    std::vector<CMM_OPTION_ENTRY> options;
    CMM_OPTION_LIST list{};
    void* cm = nullptr;
    void* halftone = nullptr;
    std::vector<int32_t> cmAsked, htAsked;
    int32_t rc = -1;

    // After a failure rc holds the first error and the constructor returns normally, so the
    // destructor still frees whatever handles were made. Callers must check rc before they use
    // band() or record().
    MonoRoad(const Mode& m, const std::map<int32_t, Bytes>& set, void* smbIdx = nullptr) {
        cmm.word[kCmmColourMode] = kCmmColourModeMonoPhoto;
        cmm.word[kCmmMediaType] = m.media;
        ht.word[kHtMethod] = m.method;
        ht.word[kHtInputType] = OMVO_INPUT_DIRECT;
        ht.word[kHtOutputType] = 9;
        ht.word[kHtHRes] = m.h;
        ht.word[kHtVRes] = m.v;
        ht.word[kHtBitsPerDot] = 2;
        ht.word[kHtMaxWidth] = kWidth;
        if (smbIdx != nullptr) {
            options.push_back({OMVO_CCT_SMBIDX_ID, smbIdx});
        }
        // Taken only after the push_back, which may move the vector's storage. Without an option
        // the list is still passed, with a count of 0.
        list = {static_cast<int32_t>(options.size()), options.data()};
        cmm.options = &list;
        cmm.tone_params = &tone;
        int32_t next = -2;
        // The pull runs only if CmNew succeeded, since it needs both the handle and the first
        // resource number.
        if ((rc = CmNew(&cmm, &ht, nullptr, &next, &cm)) != kStatusOk ||
            (rc = pull(cmAsked, next, set, [&](const Bytes& b, int32_t* n) {
                 return CmSetResource(cm, b.data(), b.size(), n);
             })) != kStatusOk) {
            return;
        }
        // The LUT is there to hand on only once the colour management has had all its resources,
        // so this chain must come second.
        CM_LUT_REF* luts[2] = {CmGetLut(cm), nullptr};
        if ((rc = HalftoneNew(&ht, luts, nullptr, &next, &halftone)) != kStatusOk) {
            return;
        }
        rc = pull(htAsked, next, set, [&](const Bytes& b, int32_t* n) {
            return HalftoneSetResource(halftone, b.data(), b.size(), n);
        });
    }
    // Frees in the reverse order of making, as the halftone handle was built on the colour
    // management's LUT.
    ~MonoRoad() {
        if (halftone != nullptr) {
            HalftoneDelete(halftone);
        }
        if (cm != nullptr) {
            CmDelete(cm);
        }
    }
    // A copy would delete the same handles twice, and its cmm would point into the other object's
    // list and tone.
    MonoRoad(const MonoRoad&) = delete;
    MonoRoad& operator=(const MonoRoad&) = delete;

    // Feeds resources until the callback sets next to -1. A number the set lacks ends the pull
    // with kStatusNothingDone and stays last in asked. The cap of 10 stops a chain that never
    // ends: if the callback kept asking for one number, the result would be kStatusBadResource
    // after ten rounds.
    template <typename Set>
    static int32_t pull(std::vector<int32_t>& asked, int32_t next,
                        const std::map<int32_t, Bytes>& set, Set feed) {
        while (next != -1 && asked.size() < 10) {
            asked.push_back(next);
            const auto it = set.find(next);
            if (it == set.end()) {
                return kStatusNothingDone;
            }
            const int32_t rc = feed(it->second, &next);
            if (rc != kStatusOk) {
                return rc;
            }
        }
        return next == -1 ? kStatusOk : kStatusBadResource;
    }

    // Valid only after a set-up with rc kStatusOk; the cast relies on the handle being of kind
    // HT_KIND_OMVO, which the first test checks.
    OMVO_HT_STRUCT_tag* record() const {
        return static_cast<OMVO_HT_STRUCT_tag*>(static_cast<HT_HANDLE*>(halftone)->engine);
    }

    // One band of two lines of 16-bit ink input.
    int32_t band() {
        // Both lines read the same 1024 zero bytes, 16 for each of the 64 dots. The output's 512
        // bytes are split into 256 per line, and kWidth / 4 is the 16 bytes that 64 dots of 2 bits
        // fill.
        std::vector<uint8_t> in(size_t(kWidth) * 16, 0);
        std::vector<uint8_t> out(size_t(kWidth) * 8, 0);
        const uint8_t* src[2] = {in.data(), in.data()};
        uint8_t* dst[2] = {out.data(), out.data() + out.size() / 2};
        return Halftone(halftone, src, dst, kWidth / 4, 0, kWidth, 0, 2, 0, 0, nullptr);
    }
};

// The mask depends on the resolution alone, not on medium or method.
int32_t Dither(const Mode& m) {
    return res::kMonoMaskBase + omvo_get_mode(m.h, m.v);
}

std::string modeName(const Mode& m) {
    return "media " + std::to_string(m.media) + ", " + std::to_string(m.h) + " x " +
           std::to_string(m.v) + ", method " + std::to_string(m.method);
}

TEST(QM04MonoPhotoSet, EveryPrintModeSetsUpToTheBandCall) {
    const auto set = MonoSet();
    CountingKernels kernels;
    for (const Mode& m : PrintModes()) {
        const std::string name = modeName(m);
        MonoRoad road(m, set);
        ASSERT_EQ(road.rc, kStatusOk) << name;
        const int32_t lut = m.media == 150 ? 113 : m.media == 142 || m.media == 130 ? 112 : 111;
        EXPECT_EQ(road.cmAsked, (std::vector<int32_t>{res::kLutIdText, lut})) << name;
        EXPECT_EQ(road.htAsked, (std::vector<int32_t>{m.smb, Dither(m)})) << name;
        EXPECT_EQ(static_cast<HT_HANDLE*>(road.halftone)->kind, HT_KIND_OMVO) << name;
        // The counter runs on through all modes, so the check compares against its value just
        // before the band.
        const int before = gKernelCalls;
        EXPECT_EQ(road.band(), kStatusOk) << name;
        EXPECT_EQ(gKernelCalls, before + 1) << name;
    }
}

// The installed kernels halftone a band in every print mode of the set.
TEST(QM04MonoPhotoSet, EveryPrintModeHalftonesWithTheInstalledKernels) {
    // Checks only the status of the band call, not the dots it writes.
    const auto set = MonoSet();
    for (const Mode& m : PrintModes()) {
        const std::string name = modeName(m);
        MonoRoad road(m, set);
        ASSERT_EQ(road.rc, kStatusOk) << name;
        EXPECT_EQ(road.band(), kStatusOk) << name;
    }
}

// Through the whole chain: black (gray level 0) prints with the black inks, white with none.
TEST(QM04MonoPhotoSet, TablesPrintTheGraysWithTheBlackInks) {
    const auto set = MonoSet();
    MonoRoad road({144, 1440, 720, res::kMonoSmbBase + 1, 1}, set);
    ASSERT_EQ(road.rc, kStatusOk);
    const OMVO_HT_STRUCT_tag& ht = *road.record();
    constexpr int32_t kBlack = 0, kLightBlack = 6, kLightLightBlack = 7, kCyan = 1;
    // The last index is the gray level, from 0 for black to 255 for white.
    EXPECT_GT(ht.smb256[kBlack][1][0].b, 0);
    EXPECT_GT(ht.smb256[kLightBlack][1][0].s, 0);
    EXPECT_EQ(ht.smb256[kCyan][1][0].s, 0);
    for (int32_t slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(ht.smb256[slot][1][255].s, 0) << slot;
    }
    // Light-light black comes in first from white, black last.
    EXPECT_GT(ht.smb256[kLightLightBlack][1][230].s, 0);
    EXPECT_EQ(ht.smb256[kBlack][1][230].s, 0);
}

TEST(QM04MonoPhotoSet, ToneRowsStayWithinTheInkLimit) {
    // One medium from each group that the first test expects to use LUT 111, 112 or 113.
    const res::MediaFamily families[] = {
        {{144}, 101, 520, 1.00}, {{142}, 102, 560, 0.95}, {{150}, 103, 420, 1.10}};
    for (const res::MediaFamily& f : families) {
        const auto rows = res::MonoToneRows(f);
        ASSERT_EQ(rows.size(), 256u);
        int32_t firstLl = -1, firstLk = -1, firstK = -1; // from white
        for (int32_t level = 255; level >= 0; --level) {
            const auto& r = rows[size_t(level)];
            const int32_t sum = std::accumulate(r.begin(), r.end(), 0);
            // 65280 is 255 * 256, so the limit comes to 256 * kMonoTotalDuty.
            EXPECT_LE(sum, 65280 * res::kMonoTotalDuty / 255) << level;
            EXPECT_EQ(r[0] + r[1] + r[2] + r[3] + r[4], 0) << level;
            // Levels run down from 255, so this keeps the lightest level at which the column has
            // ink; -1 means it never has.
            auto first = [&](int32_t& at, int32_t col) {
                if (at == -1 && r[size_t(col)] > 0) {
                    at = level;
                }
            };
            first(firstK, 5);
            first(firstLk, 6);
            first(firstLl, 7);
        }
        EXPECT_EQ(std::accumulate(rows[255].begin(), rows[255].end(), 0), 0);
        EXPECT_GT(firstLl, firstLk);
        EXPECT_GT(firstLk, firstK);
        // Together with the two checks above this also proves that all three inks were found, as
        // none can still be -1.
        EXPECT_GT(firstK, 0);
    }
}

// With the printer's colour-identification data the set corrects each ink: nominal ids leave
// the tables as read, a heavier black head lightens black's table.
TEST(QM04MonoPhotoSet, ColourIdentificationDataCorrectTheInks) {
    const auto set = MonoSet();
    const Mode mode{145, 720, 720, res::kMonoSmbBase, 1};
    struct Case {
        const char* name;
        uint8_t blackId;
        int32_t sign; // of the corrected minus the read total share of black at level 300
    };
    const Case cases[] = {
        {"nominal", res::kMonoNominalId, 0}, {"heavier black", 180, -1}, {"lighter black", 80, 1}};
    for (const Case& c : cases) {
        // One run of kMonoIdsPerInk values per ink, all nominal at first; sizeof serves as the ink
        // count, which holds for one-byte entries.
        std::vector<uint8_t> ids(sizeof(res::kMonoIdInks) * res::kMonoIdsPerInk,
                                 res::kMonoNominalId);
        for (size_t k = 0; k < sizeof(res::kMonoIdInks); ++k) {
            if (res::kMonoIdInks[k] == 0) {
                for (int32_t j = 0; j < res::kMonoIdsPerInk; ++j) {
                    ids[k * res::kMonoIdsPerInk + size_t(j)] = c.blackId;
                }
            }
        }
        // Must outlive road, whose option entry points at these bytes.
        Bytes option = res::OmvoSmbIdxOption(ids);
        MonoRoad road(mode, set, option.data());
        ASSERT_EQ(road.rc, kStatusOk) << c.name;
        EXPECT_EQ(road.cmAsked, (std::vector<int32_t>{res::kLutIdText, 111})) << c.name;
        EXPECT_EQ(road.htAsked, (std::vector<int32_t>{res::kMonoSmbBase, res::kMonoMaskBase,
                                                      OMVO_DSDID_CONFIG_RCNUM, res::kMonoInkId}))
            << c.name;
        const OMVO_HT_STRUCT_tag& ht = *road.record();
        auto total = [](const OMVO_SMB_STRUCT_tag& e) { return e.s + e.m + e.b; };
        const int32_t diff = total(ht.smb512[0][0][300]) - total(ht.smb512[0][1][300]);
        // Reduces the difference to its sign: -12 gives 0 - 1 = -1, and 0 gives 0.
        EXPECT_EQ((diff > 0) - (diff < 0), c.sign) << c.name << ": " << diff;
        // Cyan's ids are nominal in every case.
        EXPECT_EQ(total(ht.smb512[1][0][300]), total(ht.smb512[1][1][300])) << c.name;
    }
}

TEST(QM04MonoPhotoSet, SameBytesEveryRun) {
    EXPECT_EQ(MonoSet(), MonoSet());
    // Two empty maps would also compare equal, so the count is checked too.
    EXPECT_EQ(MonoSet().size(), 14u);
}

} // namespace
} // namespace hl::genB
