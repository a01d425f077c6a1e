#include "gen-c/omvo/OmvoKernelsC.h"

#include "OmvoKernelRecord.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hl::genC {
namespace {

using genB::OMVO_D_MODE1x1;
using genB::OMVO_D_MODE2x1;
using genB::OMVO_D_MODE4x1;
using genB::omvotest::OmvoKernelRecord;

struct Module {
    const char* name;
    int32_t bits;
    OMVO_MODE_ENUM_tag mode;
    int32_t (*kernel)(OMVO_HT_STRUCT_tag*);
};
const Module kModules[] = {{"2i 1x1", 1, OMVO_D_MODE1x1, omvo_2i_D_MODE1x1},
                           {"2i 2x1", 1, OMVO_D_MODE2x1, omvo_2i_D_MODE2x1},
                           {"4i 1x1", 2, OMVO_D_MODE1x1, omvo_4i_D_MODE1x1},
                           {"4i 2x1", 2, OMVO_D_MODE2x1, omvo_4i_D_MODE2x1},
                           {"4i 4x1", 2, OMVO_D_MODE4x1, omvo_4i_D_MODE4x1}};

OMVO_SMB_STRUCT_tag ramp(int32_t i) {
    return {i * 16, i * 12, i * 6};
}

// The kernel tests' hand-built record as the engine-B part of a generation-C object, whose
// generator starts from its seed.
struct RecordC {
    OmvoKernelRecord rec;
    std::unique_ptr<OMVO_HT_STRUCT_tag> o = std::make_unique<OMVO_HT_STRUCT_tag>();

    RecordC(int32_t width, int32_t bits, OMVO_MODE_ENUM_tag mode, int32_t ht_type)
        : rec(width, bits, mode) {
        rec.tables(0, ramp);
        rec.tables(1, ramp);
        rec.ht->ht_type = ht_type;
        o->b = *rec.ht;
        omvo_init_rand(&o->rand);
    }
    // Band `line` through the object's band call, rows from gray level `gray`.
    int32_t band(uint32_t line, uint8_t gray) {
        rec.fill(gray);
        const uint8_t* src[4] = {rec.in[0].data(), rec.in[1].data(), nullptr, nullptr};
        uint8_t* dst[2] = {rec.out[0].data(), rec.out[1].data()};
        return OmvoHalftone(o.get(), src, dst, rec.stride, 0, uint32_t(rec.width), 0, 2, line, 0,
                            nullptr);
    }
    // The module alone on band 0, with the band's parameters stored as the band call stores
    // them (the call itself refuses the one-bit 1x1 module with error diffusion).
    int32_t module(int32_t (*kernel)(OMVO_HT_STRUCT_tag*), uint8_t gray) {
        rec.fill(gray);
        genB::OMVO_HT_STRUCT_tag& h = o->b;
        uint8_t* dst[2] = {rec.out[0].data(), rec.out[1].data()};
        h.out_shift = 0;
        h.px_count = uint32_t(rec.width);
        h.px_offset = 0;
        h.px_end = rec.width;
        h.in_lines = 2;
        h.out_stride = rec.stride;
        h.out_rows = dst;
        h.prev_line_no = h.line_no = 0;
        const uint8_t* rows[4] = {rec.in[0].data(), rec.in[1].data(), rec.in[0].data(),
                                  rec.in[1].data()};
        std::copy(rows, rows + 4, h.band_rows);
        h.in_rows = h.band_rows;
        const int32_t rc = kernel(o.get());
        h.out_rows = nullptr;
        h.in_rows = nullptr;
        return rc;
    }
    std::vector<uint8_t> output() const {
        std::vector<uint8_t> all = rec.out[0];
        all.insert(all.end(), rec.out[1].begin(), rec.out[1].end());
        return all;
    }
    int32_t code(int32_t p, int32_t r, int32_t x) const {
        const uint8_t* row = rec.out[r].data() + size_t(p) * rec.stride;
        const int32_t bits = o->b.bit_per_dot;
        const int32_t per = 8 / bits;
        return (row[x / per] >> ((per - 1 - x % per) * bits)) & ((1 << bits) - 1);
    }
};

// The seed advanced by `draws` words.
OMVO_MPS_RAND_STRUCT_tag advanced(int32_t draws) {
    OMVO_MPS_RAND_STRUCT_tag s{};
    omvo_init_rand(&s);
    for (int32_t i = 0; i < draws; ++i) {
        omvo_get_rand(&s);
    }
    return s;
}
bool sameState(const OMVO_MPS_RAND_STRUCT_tag& a, const OMVO_MPS_RAND_STRUCT_tag& b) {
    return a.s0 == b.s0 && a.s1 == b.s1 && a.s2 == b.s2 && a.s3 == b.s3;
}

// Where generations B and C state the same rules the modules run the one table; dot mode 2x1
// has generation C's own (its kept left entry), the one-bit 1x1 module none.
TEST(OmvoKernelsC, RulesAreGenerationBsTablesButDotMode2x1) {
    using genB::OmvoGenB;
    EXPECT_EQ((OmvoGenC::kRules<2, OMVO_D_MODE1x1>), &genB::kOmvoRules1x1);
    EXPECT_EQ((OmvoGenC::kRules<2, OMVO_D_MODE4x1>), &genB::kOmvoRules4x1);
    EXPECT_EQ((OmvoGenC::kRules<2, OMVO_D_MODE1x1>), (OmvoGenB::kRules<2, OMVO_D_MODE1x1>));
    EXPECT_EQ((OmvoGenC::kRules<2, OMVO_D_MODE4x1>), (OmvoGenB::kRules<2, OMVO_D_MODE4x1>));
    EXPECT_EQ((OmvoGenC::kRules<2, OMVO_D_MODE2x1>), &genB::kOmvoRules2x1C);
    EXPECT_EQ((OmvoGenC::kRules<1, OMVO_D_MODE2x1>), &genB::kOmvoRules2x1OneBitC);
    EXPECT_EQ((OmvoGenC::kRules<1, OMVO_D_MODE1x1>), nullptr);
    EXPECT_EQ((OmvoGenB::kRules<1, OMVO_D_MODE1x1>), nullptr);
}

// With ordered dither (ht_type 3) no module draws; with error diffusion each of planes 4, 5 and
// 6 draws exactly one word a band, however many refills its passes make.
TEST(OmvoKernelsC, OneDrawPerDiffusedPlane) {
    for (const Module& m : kModules) {
        for (const int32_t type : {3, 1}) {
            RecordC run(256, m.bits, m.mode, type);
            ASSERT_EQ(run.module(m.kernel, 100), kStatusOk) << m.name << ", type " << type;
            EXPECT_TRUE(sameState(run.o->rand, advanced(type == 3 ? 0 : 3)))
                << m.name << ", type " << type;
        }
    }
}

// The band call reaches the generation-C modules (the MPS generator advances, the record's
// MT19937 does not), with the engine's checks in front of them.
TEST(OmvoKernelsC, BandCallRunsGenerationC) {
    RecordC run(128, 2, OMVO_D_MODE2x1, 1);
    genB::MT_STRUCT_tag mt = run.o->b.mt;
    ASSERT_EQ(run.band(0, 90), kStatusOk);
    EXPECT_TRUE(sameState(run.o->rand, advanced(3)));
    EXPECT_EQ(genB::omvo_RAND(&run.o->b.mt), genB::omvo_RAND(&mt));
    run.o->b.ink_num = 6;
    EXPECT_EQ(run.band(2, 90), kStatusBadArgument);
    EXPECT_EQ(OmvoHalftone(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
              kStatusBadArgument);
}

// Every page starts from the same seed and cleared errors, so two pages give identical dots; a
// page that follows without the page end (the generator and the errors run on) does not.
TEST(OmvoKernelsC, TwoPagesGiveIdenticalDots) {
    for (const Module& m : kModules) {
        if (m.bits == 1 && m.mode == OMVO_D_MODE1x1) {
            continue; // the band call admits it with ordered dither only
        }
        RecordC run(192, m.bits, m.mode, 1);
        const auto page = [&run] {
            std::vector<uint8_t> dots;
            for (uint32_t line = 0; line < 16; line += 2) {
                EXPECT_EQ(run.band(line, static_cast<uint8_t>(40 + 12 * line)), kStatusOk);
                const std::vector<uint8_t> band = run.output();
                dots.insert(dots.end(), band.begin(), band.end());
            }
            return dots;
        };
        const std::vector<uint8_t> first = page();
        ASSERT_EQ(OmvoHalftonePageEnd(run.o.get()), kStatusOk);
        EXPECT_EQ(page(), first) << m.name;
        EXPECT_NE(page(), first) << m.name;
    }
}

// The one-bit 1x1 module's error diffusion places no dots: called on its own with ht_type 1,
// planes 4 to 6 come out blank while the dithered planes get dots.
TEST(OmvoKernelsC, OneBitOneByOneDiffusionPlacesNoDots) {
    RecordC run(128, 1, OMVO_D_MODE1x1, 1);
    ASSERT_EQ(run.module(omvo_2i_D_MODE1x1, 60), kStatusOk);
    for (int32_t p = 0; p < 8; ++p) {
        int32_t dots = 0;
        for (int32_t r = 0; r < 2; ++r) {
            for (int32_t x = 0; x < 128; ++x) {
                dots += run.code(p, r, x);
            }
        }
        if (p >= 4 && p <= 6) {
            EXPECT_EQ(dots, 0) << "plane " << p;
        } else {
            EXPECT_GT(dots, 0) << "plane " << p;
        }
    }
}

// A highlight cell (sum below 576) of the one-bit 2x1 module gets at most one dot; over a band
// the dots follow the level.
TEST(OmvoKernelsC, HighlightCellsGetOneDotAtMost) {
    RecordC run(512, 1, OMVO_D_MODE2x1, 1);
    for (int32_t c = 0; c < 9; ++c) {
        for (int32_t i = 0; i < 256; ++i) {
            run.o->b.smb1bit[c][1][i] = 4080 - 16 * i; // light input, 255 - i of 255 dots
        }
    }
    int32_t dots = 0;
    for (uint32_t line = 0; line < 32; line += 2) {
        ASSERT_EQ(run.band(line, 247), kStatusOk); // 128 a pixel: sum 512
        for (int32_t x = 0; x < 512; x += 2) {
            int32_t cell = 0;
            for (int32_t r = 0; r < 2; ++r) {
                cell += run.code(4, r, x) + run.code(4, r, x + 1);
            }
            ASSERT_LE(cell, 1) << "line " << line << ", cell " << x;
            dots += cell;
        }
    }
    EXPECT_NEAR(double(dots) / (512.0 * 32.0), 128.0 / 4080.0, 0.01);
}

// The dots and error rows of every generation-C module through the band call over six bands of
// a gray ramp with noise, frozen: any change of a rule, of the draw order or of the output
// packing shows here.
TEST(OmvoKernelsC, FrozenDotsOfEveryModule) {
    struct Case {
        const Module& m;
        int32_t type;
        uint64_t hash;
    };
    const Case cases[] = {
        {kModules[0], 3, 0xbcd91d38738d2007}, {kModules[1], 1, 0x02f9dc7ebb065b99},
        {kModules[2], 1, 0x223531ac48c2e81a}, {kModules[3], 1, 0xa5a42c51842df7b0},
        {kModules[3], 3, 0xea8622b3c5b4d3fa}, {kModules[4], 1, 0x155f0cc8bcfd26ca},
    };
    constexpr int32_t kW = 300;
    for (const Case& c : cases) {
        OmvoKernelRecord rec(kW, c.m.bits, c.m.mode);
        rec.frozenSetUp(c.type);
        auto o = std::make_unique<OMVO_HT_STRUCT_tag>();
        o->b = *rec.ht;
        omvo_init_rand(&o->rand);
        const uint64_t h = rec.noisyRampHash([&](uint32_t line) {
            const uint8_t* src[4] = {rec.in[0].data(), rec.in[1].data(), nullptr, nullptr};
            uint8_t* dst[2] = {rec.out[0].data(), rec.out[1].data()};
            return OmvoHalftone(o.get(), src, dst, rec.stride, 0, uint32_t(rec.width), 0, 2, line,
                                0, nullptr);
        });
        EXPECT_EQ(h, c.hash) << c.m.name << ", type " << c.type << std::hex << " 0x" << h;
    }
}

} // namespace
} // namespace hl::genC
