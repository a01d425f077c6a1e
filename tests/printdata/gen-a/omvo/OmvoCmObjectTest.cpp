#include "common/MemoryManager.h"
#include "common/Status.h"
#include "gen-a/omvo/OmvoEngineA.h"
#include "reswriter/OmvoWriter.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace hl::genA {
namespace {

using namespace hl::pd;
using Bytes = std::vector<uint8_t>;

int32_t LiveBlocks() {
    int32_t n = 0;
    for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
        const MemCkSlot* s = MemCkSlotAt(i);
        n += s != nullptr && s->state >= kMemAllocated && s->state <= kMemUnlocked ? 1 : 0;
    }
    return n;
}

constexpr pd::OmvoToneParams kNeutral = {0, 0, 220, 0, 0, 0, 0, 0, 0};

struct Job {
    pd::CMM_INFO cmm{};
    HT_INFO ht{};
    pd::OmvoToneParams tone = kNeutral;
    std::vector<pd::CMM_OPTION_ENTRY> entries;
    pd::CMM_OPTION_LIST list{};
    int32_t duty = 0;

    explicit Job(int32_t o_type = 9) {
        cmm.word[pd::kCmmMediaType] = 1;
        cmm.word[pd::kCmmColourMode] = 7;
        cmm.word[pd::kCmmSubType] = 0;
        cmm.tone_params = &tone;
        ht.word[pd::kHtHRes] = 720;
        ht.word[pd::kHtVRes] = 720;
        ht.word[pd::kHtMethod] = 3;
        ht.word[pd::kHtBitsPerDot] = 2;
        ht.word[pd::kHtInputType] = 1;
        ht.word[pd::kHtOutputType] = o_type;
        ht.word[pd::kHtMaxWidth] = 64;
    }
    void Duty(int32_t d) {
        duty = d;
        entries = {{genB::kTagDutyControl, &duty, sizeof duty}};
        list = {1, entries.data()};
        cmm.options = &list;
    }
};

// The LUT-ID table: a row of another resolution, a matching row without a LUT (CMM-ID 0), then
// the job's row: LUT 31, ink id 40, dot sizes 10, the default dither, dither offsets 20.
std::string LutIdText() {
    res::OmvoLutIdText t;
    t.columns.push_back("ubec_vinfo");
    const auto row = [](const char* lut, const char* h_res) {
        return std::vector<std::string>{lut,  "40",   "10",    "-1", "HT3", "PHOTO", h_res,
                                        "720", "MONO", "0", "2",  "PK",  "MW",    "20"};
    };
    t.rows = {row("32", "1440"), row("0", "720"), row("31", "720")};
    return res::WriteOmvoLutIdText(t);
}

// Level l, column k = 10 l + k (codes in the LUT's order): every level under the ink limit.
res::OmvoLutA Lut(size_t inks = 8) {
    res::OmvoLutA l;
    if (inks == 10) {
        l.ink_codes = {1, 4, 2, 5, 3, 0, 7, 11, 14, 15};
    }
    for (uint16_t r = 0; r < 256; ++r) {
        std::vector<uint16_t> row;
        for (uint16_t k = 0; k < inks; ++k) {
            row.push_back(uint16_t(10 * r + k));
        }
        l.rows.push_back(row);
    }
    return l;
}

struct Cm {
    OMVO_CMM_STRUCT_tag* cm = nullptr;
    int32_t next = -2;
    int32_t rc = -1;
    explicit Cm(const Job& job) { rc = OmvoCmNew(&job.cmm, &job.ht, nullptr, &next, &cm); }
    ~Cm() { OmvoCmDelete(cm); }
    Cm(const Cm&) = delete;
    Cm& operator=(const Cm&) = delete;
    int32_t failed_step = 0; // 1 the LUT-ID table, 2 the LUT
    int32_t Feed(const std::string& text, const Bytes& lut) {
        failed_step = 1;
        const int32_t r = OmvoCmSetResource(cm, reinterpret_cast<const uint8_t*>(text.data()),
                                            text.size(), &next);
        if (r != kStatusOk) {
            return r;
        }
        EXPECT_EQ(next, 31);
        failed_step = 2;
        const int32_t l = OmvoCmSetResource(cm, lut.data(), lut.size(), &next);
        failed_step = l != kStatusOk ? 2 : 0;
        return l;
    }
};

TEST(OmvoCmObjectA, CreationRefusalsLeaveNothing) {
    const Ht2MemchkCL memory; // a fresh allocation table
    struct Case {
        const char* what;
        void (*spoil)(Job&);
        int32_t rc;
    };
    const Case cases[] = {
        {"colour mode 3", [](Job& j) { j.cmm.word[pd::kCmmColourMode] = 3; },
         kStatusBadResource},
        {"no tone parameters", [](Job& j) { j.cmm.tone_params = nullptr; }, kStatusBadArgument},
        {"input type 0", [](Job& j) { j.ht.word[pd::kHtInputType] = 0; }, kStatusBadArgument},
        {"output type 5", [](Job& j) { j.ht.word[pd::kHtOutputType] = 5; },
         kStatusBadArgument},
        {"three output bits", [](Job& j) { j.ht.word[pd::kHtBitsPerDot] = 3; },
         kStatusBadArgument},
        {"brightness 26", [](Job& j) { j.tone.brightness = 26; }, kStatusBadArgument},
        {"gamma 0", [](Job& j) { j.tone.gamma = 0; }, kStatusBadArgument},
    };
    for (const Case& c : cases) {
        Job job;
        c.spoil(job);
        const int32_t live = LiveBlocks();
        Cm cm(job);
        EXPECT_EQ(cm.rc, c.rc) << c.what;
        EXPECT_EQ(cm.cm, nullptr) << c.what;
        EXPECT_EQ(LiveBlocks(), live) << c.what;
    }
    const int32_t live = LiveBlocks();
    {
        Job job;
        Cm cm(job);
        ASSERT_EQ(cm.rc, kStatusOk);
        EXPECT_EQ(cm.next, 0);
        EXPECT_EQ(LiveBlocks(), live + 1);
    }
    EXPECT_EQ(LiveBlocks(), live);
}

// The job's row names the LUT and the halftone's resources; neutral tone parameters leave the
// tone LUT as read, and the per-ink level tables are the identity x 16.
TEST(OmvoCmObjectA, TheRowAndTheLutMakeTheHalftoneRecord) {
    const Ht2MemchkCL memory; // a fresh allocation table
    Job job;
    Cm cm(job);
    ASSERT_EQ(cm.rc, kStatusOk);
    ASSERT_EQ(cm.Feed(LutIdText(), res::WriteOmvoLutA(Lut())), kStatusOk);
    EXPECT_EQ(cm.next, -1);
    const OMVO_LUT_STRUCT_tag* lut = OmvoCmGetLut(cm.cm);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->smb_rc, 10);
    EXPECT_EQ(lut->dither_rc, -1);
    EXPECT_EQ(lut->dither_offset_rc, 20);
    EXPECT_EQ(lut->ink_calib_rc, 40);
    EXPECT_EQ(lut->ink_num, 8);
    EXPECT_EQ(lut->tone_lut[0], 0);
    EXPECT_EQ(lut->tone_lut[200 * 8 + 5], 2005);
    EXPECT_EQ(lut->level_table[3][100], 1600);
    EXPECT_EQ(lut->ink_calib.output_type, 9);
    EXPECT_EQ(std::string(lut->ink_calib.ink_set), "PK");
    EXPECT_EQ(std::string(lut->ink_calib.micro), "MW");
}

// What a resource step refuses: no row for the job, a LUT of the wrong ink count for the
// output type, a LUT of version "5050", an ink-duty factor below 128, a colour tone outside
// its block's ranges, a colour tone without a rate unit.
TEST(OmvoCmObjectA, ResourceStepRefusals) {
    const Ht2MemchkCL memory; // a fresh allocation table
    struct Case {
        const char* what;
        int32_t o_type;
        int32_t h_res;
        res::OmvoLutA lut;
        int32_t duty;
        pd::OmvoToneParams tone;
        int32_t rc;
        int32_t step;
    };
    res::OmvoLutA v5050 = Lut();
    v5050.version = "5050";
    res::OmvoLutA ctcn0 = Lut();
    ctcn0.ctcn_kind = 4;
    ctcn0.rate_unit = 0;
    res::OmvoLutA narrow = Lut();
    narrow.ctcn_kind = 4;
    narrow.ranges[2] = {50, -50};
    const pd::OmvoToneParams tinted = {0, 10, 220, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"no row at 360 dpi", 9, 360, Lut(), 0, kNeutral, kStatusBadResource, 1},
        {"ten inks for type 9", 9, 720, Lut(10), 0, kNeutral, kStatusBadResource, 2},
        {"eight inks for type 16", 16, 720, Lut(8), 0, kNeutral, kStatusBadResource, 2},
        {"version 5050", 9, 720, v5050, 0, kNeutral, kStatusBadResource, 2},
        {"duty 100", 9, 720, Lut(), 100, kNeutral, kStatusBadArgument, 2},
        {"a tint without a rate unit", 9, 720, ctcn0, 0, tinted, kStatusBadResource, 2},
        {"a range of 50", 9, 720, narrow, 0, tinted, kStatusBadResource, 2},
    };
    for (const Case& c : cases) {
        Job job(c.o_type);
        job.ht.word[pd::kHtHRes] = c.h_res;
        job.tone = c.tone;
        if (c.duty != 0) {
            job.Duty(c.duty);
        }
        Cm cm(job);
        ASSERT_EQ(cm.rc, kStatusOk) << c.what;
        EXPECT_EQ(cm.Feed(LutIdText(), res::WriteOmvoLutA(c.lut)), c.rc) << c.what;
        EXPECT_EQ(cm.failed_step, c.step) << c.what;
    }
}

// The tone LUT after the LUT step, by hand: the duty factor scales every value (rounded,
// capped at 65,280); a ten-ink LUT loses codes 14 and 15; a tint scales codes 1 and 4 by
// 1 + rate(a) / 100, 2 and 5 by rate(b), 3 by rate(c) (the rates constant over each range);
// the ink limit of word 13 scales the heaviest level's inks.
TEST(OmvoCmObjectA, TheToneLutAfterTheLutStep) {
    const Ht2MemchkCL memory; // a fresh allocation table
    struct Value {
        int32_t level, column;
        uint16_t want;
    };
    struct Case {
        const char* what;
        int32_t o_type;
        res::OmvoLutA lut;
        int32_t duty;
        pd::OmvoToneParams tone;
        std::vector<Value> values;
    };
    res::OmvoLutA tint = Lut();
    tint.ctcn_kind = 4;
    // Codes 1, 4, 2, 5, 3 in the LUT's order: rates +10 % for a (codes 1 and 4, read from
    // code 4), 0 for b (code 5), -20 % for c (code 3), each at all six points.
    tint.rates.assign(8, {});
    tint.rates[1] = {10, 10, 10, 10, 10, 10};
    tint.rates[4] = {-20, -20, -20, -20, -20, -20};
    res::OmvoLutA capped = Lut();
    capped.rows[255] = {30000, 0, 0, 0, 0, 0, 0, 0};
    res::OmvoLutA limited = Lut();
    // Level 255 sums 8 x 2,550 + 28 = 20,428; limit 51 / 255 x 65,280 = 13,056, excess 7,372:
    // codes 4 and 5 (2,551, 2,553) x (1 - 3,159.4 / 2,55x) < 0 -> 0 with codes 1 and 2, code 3
    // (2,554) x (1 - 1,053.1 / 2,554) = 1,500.9 -> 1,500; then level 255 sums 9,168: done.
    limited.duty_items = {{20, 51}};
    const Case cases[] = {
        {"duty 2,048", 9, Lut(), 2048, kNeutral, {{1, 0, 20}, {100, 3, 2006}, {255, 7, 5114}}},
        {"duty 3,000 caps", 9, capped, 3000, kNeutral, {{1, 1, 32}, {255, 0, 65280}}},
        {"ten inks", 16, Lut(10), 0, kNeutral, {{10, 7, 107}, {10, 8, 0}, {255, 9, 0}}},
        {"a tint", 9, tint, 0, {0, 10, 220, 0, 0, 0, 0, 0, 0},
         {{2, 0, 22}, {2, 1, 23}, {2, 2, 22}, {2, 3, 23}, {2, 4, 19}, {2, 5, 25}}},
        {"the ink limit", 9, limited, 0, kNeutral,
         {{255, 0, 0}, {255, 1, 0}, {255, 3, 0}, {255, 4, 1500}, {255, 5, 2555}, {3, 2, 0}}},
    };
    for (const Case& c : cases) {
        Job job(c.o_type);
        job.tone = c.tone;
        if (c.duty != 0) {
            job.Duty(c.duty);
        }
        Cm cm(job);
        ASSERT_EQ(cm.Feed(LutIdText(), res::WriteOmvoLutA(c.lut)), kStatusOk) << c.what;
        const OMVO_LUT_STRUCT_tag* lut = OmvoCmGetLut(cm.cm);
        for (const Value& v : c.values) {
            EXPECT_EQ(lut->tone_lut[v.level * lut->ink_num + v.column], v.want)
                << c.what << " level " << v.level << " column " << v.column;
        }
    }
}

} // namespace
} // namespace hl::genA

namespace hl::genA {
namespace {

void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// An imported one-size table of 256 levels, rate 16 L, drop size 100 (10 units): unit weight
// W(n) = ((16 n x 65,536) >> 8) x 10 = 40,960 n. Patches 0 and 1 chosen; rate block of `kind`
// (0: a table whose entry 120 is `y`, 1: the line (0, y) - (255, y), `x1` its second x).
struct Imported {
    Bytes table, weights, chosen{0, 1}, rates, conv;
    SlutSml sml{};
    Imported(int32_t kind, uint16_t y, uint16_t x1 = 255, bool conv_block = false) {
        for (int32_t l = 0; l < 256; ++l) {
            Put16(table, uint16_t(16 * l));
            Put16(conv, uint16_t(l << 8));
        }
        Put16(weights, 100);
        if (kind == 1) {
            for (const uint16_t v : {uint16_t(0), y, x1, y}) {
                Put16(rates, v);
            }
        } else {
            for (int32_t l = 0; l < 256; ++l) {
                Put16(rates, uint16_t(l == 120 ? y : 0));
            }
        }
        sml.dot_num = 1;
        sml.levels = 256;
        sml.table = table.data();
        sml.weights = weights.data();
        sml.chosen_num = 2;
        sml.chosen = chosen.data();
        sml.rate_kind = kind;
        sml.rates = rates.data();
        if (conv_block) {
            sml.conv_count = 256;
            sml.conv_bits = 16;
            sml.conv = conv.data();
        }
    }
    // `sml` points into the object's own bytes.
    Imported(const Imported&) = delete;
    Imported& operator=(const Imported&) = delete;
};

// Patches 100 and 140: mean (240 + 1) / 2 = 120. A gain of (y + 128) << 8 over 65,536 scales
// level j's weight: 1.25 (y 192) gives T(101) = 51,200 x 101, between W(126) and W(127):
// 126 x 256 + ((10,240 << 8) + 20,480) / 40,960 = 32,320; T(100) = W(125) exactly: 32,000;
// level 255 lies past W(255): 65,280. Gain 0.5 (y 0, the least): T(101) = 20,480 x 101:
// 50 x 256 + 128 = 12,928. Unit gain (y 128) keeps the identity.
TEST(OmvoImportCalib, MeasuredPatchesGiveTheTablePositionsOfEqualWeight) {
    struct Case {
        const char* what;
        Imported in;
        Bytes measured;
        int32_t rc;
        std::vector<std::pair<int32_t, int32_t>> want; // level, entry
    };
    const Bytes patches = {0, 3, 0, 100, 140};
    const Case cases[] = {
        {"a line of 192", Imported(1, 192), patches, kStatusOk,
         {{100, 32000}, {101, 32320}, {255, 65280}, {0, 0}}},
        {"a table entry of 192", Imported(0, 192), patches, kStatusOk, {{101, 32320}}},
        {"an identity conversion", Imported(1, 192, 255, true), patches, kStatusOk,
         {{101, 32320}}},
        {"a line of 0", Imported(1, 0), patches, kStatusOk, {{101, 12928}}},
        {"unit gain", Imported(1, 128), patches, kStatusOk, {{101, 101 << 8}, {7, 7 << 8}}},
        {"no measured values", Imported(1, 192), {}, kStatusOk, {{101, 101 << 8}}},
        {"patch 1 of one value", Imported(1, 192), {0, 2, 0, 100}, kStatusBadResource, {}},
        {"a line with x0 = x1", Imported(1, 192, 0), patches, kStatusBadResource, {}},
        {"rate kind 2", Imported(2, 192), patches, kStatusBadResource, {}},
    };
    for (const Case& c : cases) {
        int32_t row[256];
        const uint8_t* m = c.measured.empty() ? nullptr : c.measured.data();
        EXPECT_EQ(e3smb_calib(row, c.in.sml, m, c.measured.size()), c.rc) << c.what;
        for (const auto& [level, entry] : c.want) {
            EXPECT_EQ(row[level], entry) << c.what << " level " << level;
        }
    }
}

} // namespace
} // namespace hl::genA
