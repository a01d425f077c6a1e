/*
 * Tests the engine's entry points: creating and deleting the two records, the random generator,
 * the checks in front of a band, the kernels, the input stage and the handle layer above them. The
 * LUT record is made first, and the halftone record is then built from its LUT block, so most
 * tests let OmvoSetUp run both chains. The band tests swap in a kernel that counts its calls,
 * which shows whether a refusal came before any halftoning. The kernel table is shared by the
 * whole program, so the fixture installs the regular one again after each test.
 */
#include "engine-b/omvo/OmvoEngine.h"

#include "OmvoFixture.h"
#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <type_traits>
#include <vector>
#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using namespace omvotest;

TEST(OmvoEngine, ConstructorsCheckTheJobRecords) {
    struct Case {
        const char* name;
        int32_t colour_mode;
        bool tone;
        int32_t input, output, bits;
        int32_t cm_rc;
    };
    // Each refused case departs from the usable one in a single value. The colour mode is reported
    // as a bad resource, the others as bad arguments.
    const Case cases[] = {
        {"colour mode 3", 3, true, 9, 9, 2, kStatusBadResource},
        {"no tone parameters", 7, false, 9, 9, 2, kStatusBadArgument},
        {"input kind 0", 7, true, 0, 9, 2, kStatusBadArgument},
        {"output type 8", 7, true, 9, 8, 2, kStatusBadArgument},
        {"three bits", 7, true, 9, 9, 3, kStatusBadArgument},
        {"usable", 7, true, 9, 9, 1, kStatusOk},
    };
    for (const Case& c : cases) {
        Ht2MemchkCL reset;
        OmvoJob job;
        job.cmm.word[kCmmColourMode] = c.colour_mode;
        job.ht.word[kHtInputType] = c.input;
        job.ht.word[kHtOutputType] = c.output;
        job.ht.word[kHtBitsPerDot] = c.bits;
        // The tone pointer is cleared in the finished info structure, after the job records have
        // been filled in.
        CMM_INFO* info = job.info();
        if (!c.tone) {
            info->tone_params = nullptr;
        }
        OMVO_CMM_STRUCT_tag* cm = nullptr;
        // Starts at a value that is no resource number, so the 0 checked below must have been
        // written by the call.
        int32_t next = -5;
        EXPECT_EQ(OmvoCmNew(info, &job.ht, nullptr, &next, &cm), c.cm_rc) << c.name;
        EXPECT_EQ(cm != nullptr, c.cm_rc == kStatusOk) << c.name;
        if (cm == nullptr) {
            continue;
        }
        EXPECT_EQ(next, 0);
        EXPECT_EQ(cm->rc_step, OmvoCmStep::kLutIdText);
        EXPECT_EQ(OmvoCmWorkSize(cm), static_cast<int32_t>(sizeof(OMVO_CMM_STRUCT_tag)));
        EXPECT_EQ(OmvoCmDelete(cm), kStatusOk);
    }
}

TEST(OmvoEngine, ARefusedToneLeavesNoRecord) {
    // Comes first so that the block count and slot 0 looked at below belong to this test.
    Ht2MemchkCL reset;
    OmvoJob job;
    job.tone.highlight_point = 2;
    OMVO_CMM_STRUCT_tag* cm = nullptr;
    int32_t next = 0;
    EXPECT_EQ(OmvoCmNew(job.info(), &job.ht, nullptr, &next, &cm), kStatusBadArgument);
    EXPECT_EQ(cm, nullptr);
    EXPECT_EQ(MemCkAllocCount(), 1); // allocated, then freed again
    EXPECT_EQ(MemCkSlotAt(0)->state, kMemFreed);
}

TEST(OmvoEngine, DotModeByResolution) {
    // The mode follows the ratio of the two resolutions, not their size: 720 x 360 and 1440 x 720
    // would both be 2 to 1. A ratio such as 4 to 3 has no mode of its own.
    const struct {
        int32_t h, v;
        OMVO_MODE_ENUM_tag mode;
    } cases[] = {{720, 720, OMVO_D_MODE1x1}, {720, 360, OMVO_D_MODE2x1},
                 {1440, 360, OMVO_D_MODE4x1}, {360, 720, OMVO_D_MODE1x2},
                 {720, 540, OMVO_D_MODE_OTHER}};
    for (const auto& c : cases) {
        EXPECT_EQ(omvo_get_mode(c.h, c.v), c.mode) << c.h << "x" << c.v;
    }
}

TEST(OmvoEngine, FreshHalftoneRecord) {
    OmvoJob job;
    job.ht.word[kHtHRes] = 720;
    job.ht.word[kHtVRes] = 360;
    // No resources are given, so the LUT is never read. The test fills in the two values it needs
    // by hand.
    OmvoSetUp s(job, {});
    ASSERT_NE(s.cm, nullptr); // the CM chain stops at once: no resources
    OmvoLutBlock* block = reinterpret_cast<OmvoLutBlock*>(OmvoCmGetLut(s.cm));
    block->lut.smb_rc = kSmbRes;
    block->lut.tone_table[5] = 77;
    void* luts[2] = {block, nullptr};
    OMVO_HT_STRUCT_tag* ht = nullptr;
    int32_t next = 0;
    ASSERT_EQ(OmvoHalftoneNew(&job.ht, luts, nullptr, &next, &ht), kStatusOk);
    // The first resource the halftone side asks for is the SMB number held in the LUT block, the
    // 30 of a table row in a normal run.
    EXPECT_EQ(next, kSmbRes);
    EXPECT_EQ(OmvoHalftoneWorkSize(ht), 4096);
    EXPECT_EQ(ht->dot_mode, OMVO_D_MODE2x1);
    EXPECT_EQ(ht->rc_step, OmvoHtStep::kDotSize);
    EXPECT_EQ(ht->tone_lut[5], 77);
    EXPECT_EQ(ht->ink_codes, block->lut.ink_codes);
    EXPECT_EQ(OmvoHalftoneDelete(ht), kStatusOk);

    // A second LUT block is refused, although it is the same one and valid by itself.
    void* two[2] = {block, block};
    EXPECT_EQ(OmvoHalftoneNew(&job.ht, two, nullptr, &next, &ht), kStatusBadResource);
    // 720 x 540 gives the mode OTHER, which the halftone record does not accept.
    job.ht.word[kHtVRes] = 540;
    const int32_t before = MemCkAllocCount();
    EXPECT_EQ(OmvoHalftoneNew(&job.ht, luts, nullptr, &next, &ht), kStatusBadResource);
    EXPECT_EQ(ht, nullptr);
    // Looks just at blocks taken since the count was noted. A refused creation must give back each
    // block it took and hand out no record.
    for (int32_t i = before; i < MemCkAllocCount(); ++i) {
        EXPECT_EQ(MemCkSlotAt(i)->state, kMemFreed) << "block " << i << " left allocated";
    }
}

TEST(OmvoEngine, PageEndSeedsTheGeneratorAgain) {
    MT_STRUCT_tag once{};
    MT_STRUCT_tag twice{};
    omvo_seed(&once);
    omvo_seed(&twice);
    // Moves the second generator on by one number, so the sequences can agree again only if
    // seeding restores the full state.
    omvo_RAND(&twice);
    omvo_seed(&twice);
    // The generator keeps 624 state words, so 700 draws also cover the point where it renews them.
    for (int32_t i = 0; i < 700; ++i) {
        ASSERT_EQ(omvo_RAND(&once), omvo_RAND(&twice)) << i;
    }
    // The reference init_by_array({0x123, 0x234, 0x345, 0x456}) output.
    MT_STRUCT_tag ref{};
    omvo_seed(&ref);
    EXPECT_EQ(omvo_RAND(&ref), 1067595299u);
    EXPECT_EQ(omvo_RAND(&ref), 955945823u);
}

// A record with band buffers, ready for band calls; the installed kernel records its calls.
class OmvoBandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The method is set before the set-up runs, since both records are built from the job.
        job_.ht.word[kHtMethod] = 1;
        setUp_ = std::make_unique<OmvoSetUp>(job_, resources());
        ASSERT_EQ(setUp_->ht_run.rc, kStatusOk);
        ht_ = setUp_->ht;
        // The counter is static and outlives each fixture object, so it has to be cleared here.
        calls_ = 0;
        OmvoSetKernels(&kKernels);
    }
    // Runs also when a test ends early on a failed ASSERT, so the counting kernel cannot leak into
    // other tests.
    void TearDown() override { OmvoSetKernels(&kOmvoKernelsB); }

    // Sends the same two input lines and output rows for each call; the tests vary pixel count,
    // first pixel, shift and lines.
    int32_t band(uint32_t px, uint32_t x0, int32_t shift, uint32_t lines = 2) {
        return OmvoHalftone(ht_, src_, dst_, 16, shift, px, x0, lines, 0, 0, nullptr);
    }

    static int32_t kernel(OMVO_HT_STRUCT_tag* ht) {
        ++calls_;
        // src_ has a null third row, so this comparison holds only if the engine passes the kernel
        // rows in which the third repeats the first. Otherwise 99 comes back and the band fails
        // its status check.
        return ht->in_rows != nullptr && ht->in_rows[2] == ht->in_rows[0] ? kStatusOk : 99;
    }
    // The table holds plain function pointers, which is why the kernel and its counter are static.
    static constexpr OmvoKernels kKernels = {kernel, kernel, kernel, kernel, kernel};
    static inline int32_t calls_ = 0;

    OmvoJob job_;
    std::unique_ptr<OmvoSetUp> setUp_;
    OMVO_HT_STRUCT_tag* ht_ = nullptr;
    uint8_t in_[2][8 * 2 * kWidth]{};
    uint8_t out_[2][8 * 16]{};
    // Both arrays point into this object's own buffers, which are declared before them. A test may
    // clear a row without affecting others, as each test gets a new fixture.
    const uint8_t* src_[4] = {in_[0], in_[1], nullptr, nullptr};
    uint8_t* dst_[2] = {out_[0], out_[1]};
};

TEST_F(OmvoBandTest, ChecksTheCallBeforeTheKernel) {
    struct Case {
        const char* name;
        int32_t mask;
        int32_t bits;
        int32_t ht_type;
        uint32_t px, x0;
        int32_t shift;
        int32_t rc;
    };
    // The width cases check first pixel plus count: 4 + (kWidth - 3) is one too many, 4 + (kWidth
    // - 4) just fits. At two bits a byte holds four dots, so a shift of 4 is past it. Mask 3 wants
    // the first pixel on a multiple of four, so 2 is refused.
    const Case cases[] = {
        {"plain", 0, 2, 1, 8, 0, 0, kStatusOk},
        {"mask 3, offset 2", 3, 2, 1, 8, 2, 0, kStatusBadArgument},
        {"mask 3, offset 4, shift 4, 2 bits", 3, 2, 1, 8, 4, 4, kStatusBadArgument},
        {"mask 1, odd shift", 1, 2, 1, 8, 0, 1, kStatusBadArgument},
        {"mask 5", 5, 2, 1, 8, 0, 0, kStatusBadArgument},
        {"one past the width", 0, 2, 1, kWidth - 3, 4, 0, kStatusBadArgument},
        {"up to the width", 0, 2, 1, kWidth - 4, 4, 0, kStatusOk},
        {"shift past the byte", 0, 2, 1, 8, 0, 4, kStatusBadArgument},
        {"1 bit at 1x1, type 1", 0, 1, 1, 8, 0, 0, kStatusBadArgument},
        {"1 bit at 1x1, type 3", 0, 1, 3, 8, 0, 0, kStatusOk},
        {"type 2", 0, 2, 2, 8, 0, 0, kStatusBadArgument},
    };
    for (const Case& c : cases) {
        ht_->expand_mask = c.mask;
        ht_->bit_per_dot = c.bits;
        ht_->ht_type = c.ht_type;
        calls_ = 0;
        EXPECT_EQ(band(c.px, c.x0, c.shift), c.rc) << c.name;
        EXPECT_EQ(calls_, c.rc == kStatusOk ? 1 : 0) << c.name;
    }
    // At one bit a byte holds eight dots, so offset 4 with shift 4, refused above at two bits, now
    // passes. It also needs type 3, because type 1 is refused for one bit at 1x1.
    ht_->bit_per_dot = 1;
    ht_->expand_mask = 3;
    EXPECT_EQ(ht_->dot_mode, OMVO_D_MODE1x1);
    ht_->ht_type = 3;
    EXPECT_EQ(band(8, 4, 4), kStatusOk);
}

// A band whose first pixel is halftoned alone reads it as an RGB pixel: direct ink input has
// none, so an odd shift is refused there before the kernel runs.
TEST_F(OmvoBandTest, DirectInputRefusesALoneFirstPixel) {
    ht_->expand_mask = 0;
    ht_->bit_per_dot = 2;
    ht_->ht_type = 1;
    struct Case {
        int32_t input_kind, shift, rc;
    };
    for (const Case c : {Case{9, 1, kStatusBadResource}, Case{9, 3, kStatusBadResource},
                         Case{9, 2, kStatusOk}, Case{9, 0, kStatusOk}, Case{0, 1, kStatusOk},
                         Case{0, 3, kStatusOk}}) {
        ht_->input_kind = c.input_kind;
        calls_ = 0;
        EXPECT_EQ(band(8, 0, c.shift), c.rc) << "input " << c.input_kind << ", shift " << c.shift;
        EXPECT_EQ(calls_, c.rc == kStatusOk ? 1 : 0)
            << "input " << c.input_kind << ", shift " << c.shift;
    }
}

TEST_F(OmvoBandTest, LinesAndRowsMustBeThere) {
    // Two lines are the most one call takes.
    EXPECT_EQ(band(8, 0, 0, 3), kStatusBadArgument);
    // The second row stays missing for the rest of the test. One line passes without it, but not
    // with out_flag set or in mode 1x2.
    dst_[1] = nullptr;
    EXPECT_EQ(band(8, 0, 0, 2), kStatusBadArgument);
    EXPECT_EQ(band(8, 0, 0, 1), kStatusOk);
    ht_->out_flag = 1;
    EXPECT_EQ(band(8, 0, 0, 1), kStatusBadArgument);
    ht_->dot_mode = OMVO_D_MODE1x2;
    ht_->out_flag = 0;
    EXPECT_EQ(band(8, 0, 0, 1), kStatusBadArgument);
}

TEST_F(OmvoBandTest, WithoutKernelsEveryBandIsRefused) {
    OmvoSetKernels(nullptr);
    EXPECT_EQ(band(8, 0, 0), kStatusBadArgument);
}

// The generation-B kernels over the authored set-up: direct ink input in every kernel of two
// bits per dot halftones to dots, and the page end re-seeds the generator and clears the error
// rows, so a second page gives the same dots.
TEST_F(OmvoBandTest, InstalledKernelsRepeatEachPage) {
    // Replaces the counting kernel that SetUp installed, so this test halftones for real.
    OmvoSetKernels(&kOmvoKernelsB);
    for (int32_t px = 0; px < kWidth; ++px) {
        for (int32_t ch = 0; ch < 8; ++ch) {
            // The cast wraps values above 65,535, so the amounts cover the range in a sawtooth.
            // The second line is 700 above the first, which makes a mix-up of the two lines
            // visible.
            const uint16_t v0 = static_cast<uint16_t>(1000 * px + 3000 * ch);
            const uint16_t v1 = static_cast<uint16_t>(v0 + 700);
            std::memcpy(in_[0] + 2 * (8 * px + ch), &v0, 2);
            std::memcpy(in_[1] + 2 * (8 * px + ch), &v1, 2);
        }
    }
    ht_->expand_mask = 0;
    ht_->bit_per_dot = 2;
    ht_->ht_type = 1;
    ASSERT_EQ(ht_->input_kind, OMVO_INPUT_DIRECT);
    for (const OMVO_MODE_ENUM_tag mode : {OMVO_D_MODE1x1, OMVO_D_MODE2x1, OMVO_D_MODE4x1}) {
        ht_->dot_mode = mode;
        std::vector<uint8_t> pages[2];
        for (auto& page : pages) {
            // Comes before the first page too, so both pages begin from the state a page end
            // leaves. Without it the second page would continue with the generator and error rows
            // of the first.
            ASSERT_EQ(OmvoHalftonePageEnd(ht_), kStatusOk);
            for (uint32_t line = 0; line < 8; line += 2) {
                // The same input and output buffers serve all four bands, and just the line number
                // changes. Clearing the output keeps dots of the previous band out of the page.
                std::memset(out_, 0, sizeof(out_));
                ASSERT_EQ(OmvoHalftone(ht_, src_, dst_, 16, 0, kWidth, 0, 2, line, 0, nullptr),
                          kStatusOk)
                    << "mode " << mode << ", line " << line;
                page.insert(page.end(), &out_[0][0], &out_[0][0] + sizeof(out_));
            }
        }
        EXPECT_EQ(pages[0], pages[1]) << "mode " << mode;
        // Two blank pages would also be equal, so at least one dot must be set.
        EXPECT_TRUE(std::any_of(pages[0].begin(), pages[0].end(), [](uint8_t b) { return b; }))
            << "mode " << mode;
    }
}

TEST_F(OmvoBandTest, InputStageSpreadsEachSourcePixel) {
    for (int32_t px = 0; px < kWidth; ++px) {
        for (int32_t ch = 0; ch < 8; ++ch) {
            const uint16_t v0 = static_cast<uint16_t>(100 * px + ch);
            const uint16_t v1 = static_cast<uint16_t>(v0 + 50);
            std::memcpy(in_[0] + 2 * (8 * px + ch), &v0, 2);
            std::memcpy(in_[1] + 2 * (8 * px + ch), &v1, 2);
        }
    }
    // The stage is called directly here, so the test sets the row and pixel fields it reads.
    ht_->in_rows = src_;
    ht_->px_offset = 0;
    ht_->px_count = 8;
    ht_->px_end = 8;
    ht_->in_lines = 2;
    ht_->expand_mask = 3;
    ASSERT_EQ(omvo_input_ink_direct(ht_), kStatusOk);
    // Mask 3: each source pixel covers two pixel pairs. Channel 2 goes to plane 1.
    const uint32_t* plane = ht_->ink_buf.plane[1];
    // A word holds two neighbouring pixels, the left one in the upper half, and the words
    // alternate between the two lines. Channel 2 of source pixel 0 is 2 on the first line and 52
    // on the second, so that pair of words comes twice before pixel 1 follows with 102 and 152.
    const uint32_t expect[8] = {
        (2u << 16) | 2u,       (52u << 16) | 52u,     (2u << 16) | 2u,       (52u << 16) | 52u,
        (102u << 16) | 102u,   (152u << 16) | 152u,   (102u << 16) | 102u,   (152u << 16) | 152u};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(plane[i], expect[i]) << i;
    }
    ht_->expand_mask = 0;
    ASSERT_EQ(omvo_input_ink_direct(ht_), kStatusOk);
    // Without expansion, word 2 is the first line of the second pixel pair: pixels 2 and 3 of
    // channel 0, 200 and 300.
    EXPECT_EQ(ht_->ink_buf.plane[0][2], (200u << 16) | 300u);
    // The stage always needs both lines, because its words alternate between them.
    ht_->in_lines = 1;
    EXPECT_EQ(omvo_input_ink_direct(ht_), kStatusBadResource);
}

// The two-pixel input's cell pairs against the cell loop: every input mode over line ends
// around the pairs, random samples, each row exactly as long as the loop reads.
TEST(OmvoEngine, InputStagePairsGiveTheCellLoopsWords) {
    // The fixed seed gives the same samples in each run, so a failure can be repeated.
    std::mt19937 rng(20261220);
    auto ht = std::make_unique<OMVO_HT_STRUCT_tag>(); // large: one for every case
    for (const int32_t end : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 100, 101, 1001}) {
        // Rounds an odd line end up to an even number, since pixels are read in pairs: 13 becomes
        // 14. Each pixel takes 16 bytes, eight channels of two.
        const auto pixels = size_t(end + (end & 1));
        std::vector<uint8_t> rows[2];
        for (auto& row : rows) {
            for (size_t i = 0; i < 16 * pixels; ++i) {
                row.push_back(uint8_t(rng()));
            }
        }
        const uint8_t* in[4] = {rows[0].data(), rows[1].data(), nullptr, nullptr};
        // The range goes beyond the usable masks at both ends, so the two forms must also agree on
        // what they refuse.
        for (int32_t mode = -1; mode <= 16; ++mode) {
            // The argument carries the template flag in its type, which lets one lambda run both
            // forms. The record keeps pointers to buffers that end with the call, so each run sets
            // them anew before calling the stage.
            const auto run = [&](auto blocks) {
                ht->px_count = 2;
                ht->px_end = end;
                ht->in_lines = 2;
                ht->expand_mask = mode;
                ht->input_kind = OMVO_INPUT_DIRECT;
                ht->in_rows = in;
                std::vector<uint8_t> flags(size_t(end) / 8 + 8, 0);
                // The fill pattern and the spare word behind each plane make stray writes count: a
                // word that one form writes and the other leaves makes the results differ.
                std::vector<uint32_t> ink(8 * (pixels + 1), 0xDEADBEEF);
                ht->ink_buf.flags = flags.data();
                for (size_t p = 0; p < 8; ++p) {
                    ht->ink_buf.plane[p] = ink.data() + p * (pixels + 1);
                }
                const int32_t rc = omvo_input_ink_direct<decltype(blocks)::value>(ht.get());
                return std::make_tuple(rc, ink, flags);
            };
            EXPECT_EQ(run(std::true_type{}), run(std::false_type{}))
                << "line end " << end << ", mode " << mode;
        }
    }
}

TEST(OmvoEngine, HandleLayerReachesTheEngineAtColourMode7) {
    Ht2MemchkCL reset;
    OmvoJob job;
    const auto res = resources();
    void* cm = nullptr;
    int32_t next = -2;
    ASSERT_EQ(CmNew(job.info(), &job.ht, nullptr, &next, &cm), kStatusOk);
    EXPECT_EQ(next, 0);
    while (next != -1) {
        // The map's at() throws for a number that was not authored, so a wrong request fails the
        // test instead of looping on. -1 ends the chain.
        const Bytes& r = res.at(next);
        ASSERT_EQ(CmSetResource(cm, r.data(), r.size(), &next), kStatusOk);
    }
    CM_LUT_REF* ref = CmGetLut(cm);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->kind, kCmKindMonoPhoto);
    // The halftone handle takes the LUT reference of the finished LUT handle, with a null second
    // entry because there is just one LUT.
    CM_LUT_REF* luts[2] = {ref, nullptr};
    void* ht = nullptr;
    ASSERT_EQ(HalftoneNew(&job.ht, luts, nullptr, &next, &ht), kStatusOk);
    EXPECT_EQ(static_cast<HT_HANDLE*>(ht)->kind, HT_KIND_OMVO);
    EXPECT_EQ(next, kSmbRes);
    while (next != -1) {
        const Bytes& r = res.at(next);
        ASSERT_EQ(HalftoneSetResource(ht, r.data(), r.size(), &next), kStatusOk);
    }
    EXPECT_EQ(SelHalftonePageEnd(ht), kStatusOk);
    EXPECT_EQ(HalftoneDelete(ht), kStatusOk);
    EXPECT_EQ(CmDelete(cm), kStatusOk);
}

} // namespace
} // namespace hl::genB
