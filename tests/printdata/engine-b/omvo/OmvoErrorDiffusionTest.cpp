#include "OmvoKernelRecord.h"
#include "engine-b/omvo/OmvoBandDriver.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace hl::genB {
namespace {

using omvotest::OmvoKernelRecord;

// --- The rules' shares --------------------------------------------------------------------------

// Weight of `src` in a share, in 1/1024 of the value (g1 and g2 weigh for the bottom-left pixel
// as Vbl >> 1 and Vbl >> 2).
int32_t weightOf(const OmvoShare& s, OmvoSrc src) {
    int32_t w = 0;
    for (uint8_t i = 0; i < s.count; ++i) {
        const OmvoTerm& t = s.term[i];
        int32_t part = 0;
        if (t.src == src) {
            part = 1024 >> t.shift;
        } else if (src == OmvoSrc::kBl && t.src == OmvoSrc::kG1) {
            part = 512;
        } else if (src == OmvoSrc::kBl && t.src == OmvoSrc::kG2) {
            part = 256;
        }
        w += t.sign * part;
    }
    return w >> s.post;
}
int32_t weightOf(const OmvoSpread& d, OmvoSrc src) {
    int32_t w = 0;
    for (uint8_t i = 0; i < d.count; ++i) {
        w += weightOf(d.target[i].share, src);
    }
    return w;
}

// A mode's rules with the random pool of their generation (B: the generator at every refill;
// C: one seed a call, stepped inline).
struct NamedRules {
    const char* name;
    const OmvoModeRules* rules;
    bool seedPool = false;
};
const NamedRules kModes[] = {{"1x1", &kOmvoRules1x1},
                             {"2x1", &kOmvoRules2x1},
                             {"2x1 one bit", &kOmvoRules2x1OneBit},
                             {"4x1", &kOmvoRules4x1},
                             {"C 1x1", &kOmvoRules1x1, true},
                             {"C 2x1", &kOmvoRules2x1C, true},
                             {"C 2x1 one bit", &kOmvoRules2x1OneBitC, true},
                             {"C 4x1", &kOmvoRules4x1, true}};

bool oneBit(const OmvoModeRules* rules) {
    return rules == &kOmvoRules2x1OneBit || rules == &kOmvoRules2x1OneBitC;
}

// Every rule hands on the whole error of each value it spreads: the error value of a spread or
// single-dot rule, each pixel's value of a dense rule (its shares in the later pixels' values
// and in the distribution). The one rule whose shares are stated short of the whole: the
// 4x1 single-dot cell of sums 449 to 640 hands on 126/128.
TEST(OmvoCellRules, EveryRuleHandsOnTheWholeError) {
    for (const NamedRules& m : kModes) {
        EXPECT_EQ(weightOf(m.rules->spread, OmvoSrc::kE), 1024) << m.name << " spread";
        int32_t bound = 0;
        for (uint8_t i = 0; i < m.rules->cells; ++i) {
            const OmvoCellRule& r = m.rules->cell[i];
            const std::string where = std::string(m.name) + " rule to " + std::to_string(r.max_sum);
            EXPECT_GT(r.max_sum, bound) << where;
            bound = r.max_sum;
            if (r.kind == OmvoCellKind::kSingle) {
                const int32_t whole = m.rules == &kOmvoRules4x1 && r.max_sum == 640 ? 1008 : 1024;
                EXPECT_EQ(weightOf(r.at0, OmvoSrc::kE), whole) << where << ", position 0";
                EXPECT_EQ(weightOf(r.other, OmvoSrc::kE), whole) << where << ", elsewhere";
                continue;
            }
            const OmvoSrc px[4] = {OmvoSrc::kTl, OmvoSrc::kTr, OmvoSrc::kBl, OmvoSrc::kBr};
            for (const OmvoSrc s : px) {
                const int32_t w = weightOf(r.vtr, s) + weightOf(r.vbl, s) + weightOf(r.vbr, s) +
                                  weightOf(r.at0, s);
                EXPECT_EQ(w, 1024) << where << ", pixel " << static_cast<int>(s);
            }
            // A pixel's value feeds only the pixels after it.
            EXPECT_EQ(weightOf(r.vtr, OmvoSrc::kTr) + weightOf(r.vbl, OmvoSrc::kBl) +
                          weightOf(r.vbl, OmvoSrc::kBr) + weightOf(r.vbr, OmvoSrc::kBr),
                      0)
                << where;
        }
        EXPECT_EQ(bound, 16319) << m.name;
    }
}

// Generation C's 2x1 rules are generation B's but for one target: the single dot at position 0
// of the sums 129 to 320 adds to E[x-1] instead of setting it.
TEST(OmvoCellRules, GenerationCDiffersFromBOnlyInTheKeptLeftEntry) {
    for (const auto& [c, b] : {std::pair{&kOmvoRules2x1C, &kOmvoRules2x1},
                               std::pair{&kOmvoRules2x1OneBitC, &kOmvoRules2x1OneBit}}) {
        OmvoModeRules same = *c;
        EXPECT_NE(same, *b);
        OmvoSpread& d = same.cell[2].at0;
        int32_t kept = 0;
        for (uint8_t i = 0; i < d.count; ++i) {
            if (d.target[i].to == OmvoTo::kEm1Add) {
                d.target[i].to = OmvoTo::kEm1;
                ++kept;
            }
        }
        EXPECT_EQ(kept, 1);
        EXPECT_EQ(same, *b);
        EXPECT_EQ(c->cell[2].max_sum, 320);
    }
}

// The kept left entry: generation B's rule sets E[x-1] = P1 + u, generation C's adds P1 + u to
// what E[x-1] holds; every other entry and the pass state come out the same.
TEST(OmvoCellRules, KeptLeftEntryGrowsByTheShare) {
    struct Case {
        const char* name;
        const OmvoModeRules* rules;
        int32_t left; // E[x-1] after the cell
    };
    constexpr int32_t kX = 20, kHeld = 1000, kP1 = 40, kValue = 1600; // u = 100
    int32_t reference[48] = {};
    omvo_ed::PassState refState;
    for (const Case c : {Case{"B", &kOmvoRules2x1, kP1 + 100},
                         Case{"C", &kOmvoRules2x1C, kHeld + kP1 + 100},
                         Case{"C one bit", &kOmvoRules2x1OneBitC, kHeld + kP1 + 100}}) {
        int32_t e[48];
        std::fill(std::begin(e), std::end(e), 7);
        e[kX - 1] = kHeld;
        omvo_ed::PassState p;
        p.p0 = 11;
        p.p1 = kP1;
        p.p2 = 13;
        if (c.rules == &kOmvoRules2x1) {
            omvo_ed::spreadValue<&kOmvoRules2x1, 2, omvo_ed::Slot::kAt0>(kValue, p, e, kX);
        } else if (c.rules == &kOmvoRules2x1C) {
            omvo_ed::spreadValue<&kOmvoRules2x1C, 2, omvo_ed::Slot::kAt0>(kValue, p, e, kX);
        } else {
            omvo_ed::spreadValue<&kOmvoRules2x1OneBitC, 2, omvo_ed::Slot::kAt0>(kValue, p, e, kX);
        }
        EXPECT_EQ(e[kX - 1], c.left) << c.name;
        e[kX - 1] = 0;
        if (c.rules == &kOmvoRules2x1) {
            std::copy(std::begin(e), std::end(e), reference);
            refState = p;
            continue;
        }
        EXPECT_TRUE(std::equal(std::begin(e), std::end(e), reference)) << c.name;
        EXPECT_EQ(p.p0, refState.p0) << c.name;
        EXPECT_EQ(p.p1, refState.p1) << c.name;
        EXPECT_EQ(p.p2, refState.p2) << c.name;
        EXPECT_EQ(p.ct, refState.ct) << c.name;
        EXPECT_EQ(p.cb, refState.cb) << c.name;
    }
}

// The one-bit 2x1 module's single-dot rule ends below 576; the two-bit modules' at 576.
TEST(OmvoCellRules, OneBitSparseBoundEndsBelow576) {
    EXPECT_EQ(kOmvoRules2x1.cell[3].max_sum, 576);
    EXPECT_EQ(kOmvoRules2x1OneBit.cell[3].max_sum, 575);
    EXPECT_EQ(kOmvoRules2x1OneBit.cell[4].kind, OmvoCellKind::kHybrid);
}

// --- One plane's error diffusion ----------------------------------------------------------------

// Calls f with the rules as a constant (the error diffusion takes them as a template argument).
template <typename F>
void withRules(const OmvoModeRules* rules, F f) {
    using R = const OmvoModeRules*;
    if (rules == &kOmvoRules1x1) {
        f(std::integral_constant<R, &kOmvoRules1x1>{});
    } else if (rules == &kOmvoRules2x1C) {
        f(std::integral_constant<R, &kOmvoRules2x1C>{});
    } else if (rules == &kOmvoRules2x1OneBitC) {
        f(std::integral_constant<R, &kOmvoRules2x1OneBitC>{});
    } else if (rules == &kOmvoRules2x1) {
        f(std::integral_constant<R, &kOmvoRules2x1>{});
    } else if (rules == &kOmvoRules2x1OneBit) {
        f(std::integral_constant<R, &kOmvoRules2x1OneBit>{});
    } else if (rules == &kOmvoRules4x1) {
        f(std::integral_constant<R, &kOmvoRules4x1>{});
    } else {
        f(std::integral_constant<R, nullptr>{});
    }
}

// One plane of a record `width` wide: gray cells, its two error rows, its output rows.
template <int Bits>
struct PlaneRun {
    OmvoKernelRecord rec;
    OmvoDotMasks<Bits> masks;
    std::vector<uint32_t> cells;
    std::vector<uint8_t> rows[2];
    OMVO_AREA_STRUCT_tag areas[5] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    int32_t draws = 0;

    explicit PlaneRun(int32_t width)
        : rec(width, Bits, Bits == 2 ? OMVO_D_MODE1x1 : OMVO_D_MODE2x1) {
        areas[2] = {0, width, width, 1};
        std::copy(areas, areas + 5, rec.ht->h_area);
        rec.ht->px_count = static_cast<uint32_t>(width);
        cells.assign(size_t(width) / 2, 0);
        for (auto& r : rows) {
            r.assign(size_t(width) / 4 + 8, 0);
        }
    }
    int32_t* errM() { return rec.ht->ebuf_row0[4]; }
    int32_t* errS() { return rec.ht->ebuf_row1[4]; }
    // One row pair at gray level `level` through `rules`, table set 1, with generation B's
    // random pool or generation C's.
    void run(const OmvoModeRules* rules, uint32_t level, bool seedPool = false) {
        if (seedPool) {
            runWith<omvo_ed::OmvoSeedPool>(rules, level);
        } else {
            runWith<omvo_ed::OmvoDrawPool>(rules, level);
        }
    }
    template <template <typename> class Pool>
    void runWith(const OmvoModeRules* rules, uint32_t level) {
        for (uint32_t& c : cells) {
            c = level * 0x01010101u;
        }
        for (auto& r : rows) {
            std::fill(r.begin(), r.end(), uint8_t{0});
        }
        const OmvoPlaneOut out{{rows[0].data(), rows[1].data()}, masks.s};
        auto draw = [this] {
            ++draws;
            return omvo_RAND(&rec.ht->mt);
        };
        withRules(rules, [&](auto r) {
            if constexpr (Bits == 2) {
                omvo_ink_halftone_edMS<2, false, r(), Pool>(rec.ht.get(), areas, 0, 0, rec.ht->smb256[4],
                                                      1, 0, -4, cells.data(), out, errM(), errS(),
                                                      draw);
            } else {
                omvo_ink_halftone_edMS<1, false, r(), Pool>(rec.ht.get(), areas, 0, 0, rec.ht->smb1bit[4],
                                                      1, 0, -4, cells.data(), out, errM(), errS(),
                                                      draw);
            }
        });
    }
    int32_t code(int32_t r, int32_t x) const {
        constexpr int32_t per = 8 / Bits;
        return (rows[r][size_t(x / per)] >> ((per - 1 - x % per) * Bits)) & ((1 << Bits) - 1);
    }
};

// Every sum from below 0 to beyond the full cell: its slot's rule and its rule by the bounds.
template <const OmvoModeRules* R>
void checkSlots() {
    if constexpr (omvo_ed::kRuleBySlot<R>) {
        for (int32_t sum = -200; sum <= 17000; ++sum) {
            uint8_t expected = 0;
            while (expected + 1 < R->cells && sum > R->cell[expected].max_sum) {
                ++expected;
            }
            ASSERT_EQ(omvo_ed::kRuleOfSlot<R>[omvo_ed::ruleSlotOf(sum)], expected) << "sum " << sum;
        }
    }
}

// The rule a cell's sum gets from its slot is the rule the bounds give it in turn, for every sum
// around every bound and beyond the full cell; modes with a bound off the slots keep the bounds.
TEST(OmvoCellRules, RuleBySlotIsTheRuleByTheBounds) {
    const struct {
        const char* name;
        const OmvoModeRules* rules;
        bool by_slot;
    } cases[] = {
        {"1x1", &kOmvoRules1x1, true},
        {"2x1", &kOmvoRules2x1, true},
        {"2x1 C", &kOmvoRules2x1C, true},
        {"4x1", &kOmvoRules4x1, true},
        {"2x1 one bit", &kOmvoRules2x1OneBit, false},
        {"2x1 one bit C", &kOmvoRules2x1OneBitC, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        withRules(c.rules, [&](auto r) {
            constexpr const OmvoModeRules* R = decltype(r)::value;
            if constexpr (R == nullptr) {
                FAIL() << "no rules";
            } else {
                ASSERT_EQ(omvo_ed::kRuleBySlot<R>, c.by_slot);
                checkSlots<R>();
            }
        });
    }
}

// A blank cell still passes the incoming error on while its countdown lasts (5, 7 or 12 cells);
// the next blank cell clears it: the error entries left behind are 0 from there on.
TEST(OmvoErrorDiffusion, BlankRunsClearAfterTheCountdown) {
    struct Case {
        const char* name;
        const OmvoModeRules* rules;
        int32_t bits;
        int32_t cells;
        bool seedPool = false;
    };
    for (const Case c :
         {Case{"1x1", &kOmvoRules1x1, 2, 5}, Case{"2x1", &kOmvoRules2x1, 2, 7},
          Case{"4x1", &kOmvoRules4x1, 2, 12}, Case{"2x1 one bit", &kOmvoRules2x1OneBit, 1, 7},
          Case{"C 1x1", &kOmvoRules1x1, 2, 5, true}, Case{"C 2x1", &kOmvoRules2x1C, 2, 7, true},
          Case{"C 4x1", &kOmvoRules4x1, 2, 12, true},
          Case{"C 2x1 one bit", &kOmvoRules2x1OneBitC, 1, 7, true}}) {
        PlaneRun<2> two(64);
        PlaneRun<1> one(64);
        std::vector<int32_t*> rows;
        if (c.bits == 2) {
            rows = {two.errM(), two.errS()};
        } else {
            rows = {one.errS()};
        }
        for (int32_t* e : rows) {
            std::fill(e, e + 64, 800);
        }
        if (c.bits == 2) {
            two.run(c.rules, 0, c.seedPool);
        } else {
            one.run(c.rules, 0, c.seedPool);
        }
        for (int32_t* e : rows) {
            for (int32_t k = 1; k < 31; ++k) {
                // Cell k writes E[2k - 2] and E[2k - 1].
                const bool passed = e[2 * k - 2] != 0 || e[2 * k - 1] != 0;
                EXPECT_EQ(passed, k < c.cells) << c.name << ", cell " << k;
            }
        }
    }
}

// A cell of four full levels gets a dot on every pixel in its pass, whatever the error; the
// small pass of 4x1 sets its code over the medium dot (a big dot), 1x1's leaves it medium.
TEST(OmvoErrorDiffusion, FullCellGetsFourDots) {
    struct Case {
        const char* name;
        const OmvoModeRules* rules;
        int32_t error;
        int32_t code;
        bool seedPool = false;
    };
    for (const Case c :
         {Case{"1x1", &kOmvoRules1x1, -60000, 2}, Case{"2x1", &kOmvoRules2x1, -60000, 2},
          Case{"4x1", &kOmvoRules4x1, -60000, 3}, Case{"4x1, no error", &kOmvoRules4x1, 0, 3},
          Case{"C 1x1", &kOmvoRules1x1, -60000, 2, true},
          Case{"C 2x1", &kOmvoRules2x1C, -60000, 2, true},
          Case{"C 4x1", &kOmvoRules4x1, -60000, 3, true}}) {
        PlaneRun<2> run(32);
        run.rec.tables(1, [](int32_t i) { return OMVO_SMB_STRUCT_tag{i * 16, i * 16, 0}; });
        std::fill(run.errM() - 20, run.errM() + 52, c.error);
        std::fill(run.errS() - 20, run.errS() + 52, c.error);
        run.run(c.rules, 255, c.seedPool);
        for (int32_t r = 0; r < 2; ++r) {
            for (int32_t x = 0; x < 32; ++x) {
                ASSERT_EQ(run.code(r, x), c.code) << c.name << ", row " << r << ", pixel " << x;
            }
        }
    }
    for (const NamedRules& m : {NamedRules{"one bit", &kOmvoRules2x1OneBit},
                                NamedRules{"C one bit", &kOmvoRules2x1OneBitC, true}}) {
        PlaneRun<1> one(64);
        one.rec.tables(1, [](int32_t i) { return OMVO_SMB_STRUCT_tag{0, 0, i * 16}; });
        std::fill(one.errS() - 20, one.errS() + 84, -60000);
        one.run(m.rules, 255, m.seedPool);
        for (int32_t x = 0; x < 64; ++x) {
            ASSERT_EQ(one.code(0, x) + one.code(1, x), 2) << m.name << ", pixel " << x;
        }
    }
}

// Over many row pairs a constant level L covers close to L / 4080 of the pixels: the error is
// carried, not lost. With big dots from the matrix the medium pass counts them as placed.
TEST(OmvoErrorDiffusion, ConstantLevelCoverageFollowsTheLevel) {
    struct Case {
        const NamedRules mode;
        int32_t m, b;
    };
    std::vector<Case> cases;
    for (const NamedRules& m : kModes) {
        for (const int32_t level : {12, 40, 100, 150, 204, 1020, 2040, 3264}) {
            cases.push_back({m, level, 0});
        }
        if (!oneBit(m.rules)) {
            cases.push_back({m, 2040, 1000});
            cases.push_back({m, 3264, 1600});
        }
    }
    constexpr int32_t kW = 512, kPairs = 48;
    for (const Case& c : cases) {
        const bool oneBitRun = oneBit(c.mode.rules);
        int64_t dots = 0;
        const OMVO_SMB_STRUCT_tag entry =
            oneBitRun ? OMVO_SMB_STRUCT_tag{0, 0, c.m} : OMVO_SMB_STRUCT_tag{0, c.m, c.b};
        PlaneRun<2> two(kW);
        PlaneRun<1> one(kW);
        two.rec.tables(1, [&](int32_t) { return entry; });
        one.rec.tables(1, [&](int32_t) { return entry; });
        for (int32_t pair = 0; pair < kPairs; ++pair) {
            if (oneBitRun) {
                one.run(c.mode.rules, 7, c.mode.seedPool);
            } else {
                two.run(c.mode.rules, 7, c.mode.seedPool);
            }
            for (int32_t r = 0; r < 2; ++r) {
                for (int32_t x = 0; x < kW; ++x) {
                    dots += oneBitRun ? one.code(r, x) : two.code(r, x) >= 2;
                }
            }
        }
        const double coverage = double(dots) / (2.0 * kW * kPairs);
        // The first rows build the error up from zero; a band end drops what is left.
        const double expected = c.m / 4080.0;
        EXPECT_NEAR(coverage, expected, 0.003 + 0.02 * expected)
            << c.mode.name << ", level " << c.m << ", big " << c.b;
    }
}

// Generation C's pool takes one word a call and steps it inline: x17 - 1 for the medium and the
// one-bit pass, x9 - 1 for the small pass, the pool being the top half of the new seed.
TEST(OmvoRandomPool, GenerationCStepsOneSeedInline) {
    int32_t draws = 0;
    auto draw = [&draws] {
        ++draws;
        return 0x12345678u;
    };
    omvo_ed::OmvoSeedPool<decltype(draw)> pool(draw);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(pool.r, 0u);
    pool.refill<omvo_ed::PassKind::kMedium>();
    EXPECT_EQ(pool.seed, 0x3579BDF7u);
    EXPECT_EQ(pool.r, 0x3579u);
    pool.refill<omvo_ed::PassKind::kSmall>();
    EXPECT_EQ(pool.seed, 0xE147ADAEu);
    EXPECT_EQ(pool.r, 0xE147u);
    pool.refill<omvo_ed::PassKind::kOne>();
    EXPECT_EQ(pool.seed, 0xF5C2888Du);
    EXPECT_EQ(pool.r, 0xF5C2u);
    EXPECT_EQ(draws, 1);

    // Over a row pair of many refills: one draw with C's pool, one a refill with B's.
    for (const bool seedPool : {true, false}) {
        PlaneRun<2> run(256);
        run.rec.tables(1, [](int32_t) { return OMVO_SMB_STRUCT_tag{1200, 600, 0}; });
        run.run(&kOmvoRules1x1, 9, seedPool);
        if (seedPool) {
            EXPECT_EQ(run.draws, 1);
        } else {
            EXPECT_GT(run.draws, 10);
        }
    }
}

// A direct level of 65,535 reads the table's last entry (65,534).
TEST(OmvoErrorDiffusion, DirectFullScaleReadsTheLastEntry) {
    PlaneRun<2> run(16);
    auto& sets = run.rec.ht->smb65535[4];
    sets[1][65534] = {4080, 4080, 0};
    std::vector<uint32_t> direct(16, 0xFFFFFFFFu);
    const OmvoPlaneOut out{
        {run.rows[0].data(), run.rows[1].data()}, run.masks.s};
    omvo_ink_halftone_edMS<2, true, &kOmvoRules1x1>(run.rec.ht.get(), run.areas, 0, 0, sets, 1, 0,
                                                    -4, direct.data(), out, run.errM(), run.errS(),
                                                    [&] { return omvo_RAND(&run.rec.ht->mt); });
    for (int32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(run.code(0, x), 2) << x;
        EXPECT_EQ(run.code(1, x), 2) << x;
    }
}

// Without rules (the one-bit 1x1 module) the walk places nothing: the start words go out at
// the first word end, zero words after, one draw a call, zero error at the band's end.
TEST(OmvoErrorDiffusion, WithoutRulesNoDotIsPlaced) {
    PlaneRun<1> run(80);
    run.rec.tables(1, [](int32_t) { return OMVO_SMB_STRUCT_tag{4080, 4080, 4080}; });
    run.errS()[78] = run.errS()[79] = 1234;
    std::fill(run.rows[0].begin(), run.rows[0].end(), uint8_t{0xAA});
    const OmvoPlaneOut out{{run.rows[0].data(), run.rows[1].data()}, run.masks.s};
    std::vector<uint32_t> cells(40, 0xFFFFFFFFu);
    omvo_ink_halftone_edMS<1, false, nullptr>(run.rec.ht.get(), run.areas, 0x80u, 0x01u,
                                              run.rec.ht->smb1bit[4], 1, 0, -4, cells.data(), out,
                                              run.errM(), run.errS(), [&] {
                                                  ++run.draws;
                                                  return 1u;
                                              });
    EXPECT_EQ(run.draws, 1);
    EXPECT_EQ(run.rows[0][0], 0x80);
    EXPECT_EQ(run.rows[1][0], 0x01);
    for (size_t i = 1; i < 10; ++i) {
        EXPECT_EQ(run.rows[0][i], 0) << i;
    }
    EXPECT_EQ(run.rows[0][10], 0xAA);
    EXPECT_EQ(run.errS()[78], 0);
    EXPECT_EQ(run.errS()[79], 0);
}

// --- Runs of equal cells ---------------------------------------------------------------------

// What a plane walk leaves: both output rows, every error row and the generator.
struct WalkResult {
    std::vector<uint8_t> rows[2];
    std::vector<int32_t> errors;
    int32_t draws = 0;
    uint32_t next = 0; // the generator's word after the walks
};

// One gray level on all four pixels of `cells` cells.
struct LeadRun {
    uint32_t cells, level;
};

// The cells of a row pair: the runs of `lead`, then runs of 1 to 40 cells (now and then 70):
// equal cells (blank, full, one level on all four pixels or four levels), or cells that change
// from one to the next, a ramp of one level a cell rising or falling by a few steps, or four
// levels that wander a few steps about their start, so that neighbouring cells mostly keep their
// rules. Gray cells pack the pixels in one word; direct cells take two 16-bit levels a word (a
// lead's gray level g as 257 g, the equal cells' others from a few levels that include the
// table's last entry, the changing cells' from all levels).
std::vector<uint32_t> cellRuns(int32_t cells, bool direct, uint32_t seed,
                               std::initializer_list<LeadRun> lead) {
    static constexpr uint32_t kDirectLevels[] = {0, 65535, 65534, 123, 1000, 20000, 40000, 64000};
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<uint32_t> out;
    for (const LeadRun& run : lead) {
        const uint32_t l = direct ? run.level * 257 : run.level;
        for (uint32_t i = 0; i < run.cells; ++i) {
            if (direct) {
                out.push_back(l << 16 | l);
                out.push_back(l << 16 | l);
            } else {
                out.push_back(l * 0x01010101u);
            }
        }
    }
    const int32_t top = direct ? 65535 : 255;
    const int32_t unit = direct ? 257 : 1; // one gray step
    while (int32_t(out.size()) < (direct ? 2 : 1) * cells) {
        const uint32_t kind = next() % 6;
        const uint32_t len = next() % 9 == 0 ? 70 : 1 + next() % 40;
        int32_t l[4] = {};
        for (int32_t& v : l) {
            const int32_t any = direct ? int32_t(kDirectLevels[next() % 8]) : int32_t(next() % 256);
            v = kind == 0 ? 0 : kind == 1 ? top : kind >= 4 ? int32_t(next()) % (top + 1) : any;
        }
        if (kind == 2 || kind == 4) {
            l[1] = l[2] = l[3] = l[0];
        }
        const int32_t step = (int32_t(next() % 7) - 3) * unit;
        for (uint32_t i = 0; i < len; ++i) {
            if (direct) {
                out.push_back(uint32_t(l[0]) << 16 | uint32_t(l[1]));
                out.push_back(uint32_t(l[2]) << 16 | uint32_t(l[3]));
            } else {
                out.push_back(uint32_t(l[0]) << 24 | uint32_t(l[1]) << 16 |
                              uint32_t(l[2]) << 8 | uint32_t(l[3]));
            }
            for (int32_t& v : l) {
                const int32_t moved = kind == 4   ? v + step
                                      : kind == 5 ? v + (int32_t(next() % 5) - 2) * unit
                                                  : v;
                v = std::clamp(moved, 0, top);
            }
        }
    }
    out.resize(size_t(direct ? 2 : 1) * size_t(cells));
    return out;
}

// The first index where a and b (of one size) differ, -1 where they do not.
template <typename T>
int64_t firstDifference(const std::vector<T>& a, const std::vector<T>& b) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? -1 : at.first - a.begin();
}

// Three row pairs of runs through one two-bit plane walk of `R` with `Pool`, with runs or cell
// by cell: a band of `width` columns whose areas have transitions (`transitions`) or not, table
// sets 0 and 1 from `table`, thresholds that grow with the sum.
template <const OmvoModeRules* R, template <typename> class Pool, bool Direct, bool Runs,
          typename Table>
WalkResult walkRuns(int32_t width, bool transitions, Table table, int32_t out_pos) {
    OmvoKernelRecord rec(width, 2, OMVO_D_MODE2x1);
    OMVO_HT_STRUCT_tag& ht = *rec.ht;
    for (int32_t i = 0; i < 256; ++i) {
        ht.thresh[i] = 600 + 12 * i;
    }
    if (transitions) {
        const OMVO_AREA_STRUCT_tag a[5] = {{0, 8, 8, 1},
                                           {8, 40, 32, 0},
                                           {40, width - 40, width - 80, 1},
                                           {width - 40, width - 8, 32, 0},
                                           {width - 8, width, 8, 1}};
        std::copy(a, a + 5, ht.h_area);
    } else {
        const OMVO_AREA_STRUCT_tag a[5] = {
            {0, 0, 0, 1}, {0, 0, 0, 1}, {0, width, width, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
        std::copy(a, a + 5, ht.h_area);
    }
    ht.px_count = uint32_t(width);
    OmvoDotMasks<2> masks;
    WalkResult res;
    for (auto& r : res.rows) {
        r.assign(size_t(width) / 4 + 8, 0);
    }
    const OmvoPlaneOut out{{res.rows[0].data(), res.rows[1].data()}, masks.s};
    auto draw = [&] {
        ++res.draws;
        return omvo_RAND(&ht.mt);
    };
    for (uint32_t band = 0; band < 3; ++band) {
        // Band 0 leaves error under the start of band 1, whose full run between two blank runs
        // longer than every countdown must start the countdown again.
        const std::vector<uint32_t> cells =
            band == 0   ? cellRuns(width / 2, Direct, 7, {{40, 100}})
            : band == 1 ? cellRuns(width / 2, Direct, 8, {{14, 0}, {3, 255}, {14, 0}})
                        : cellRuns(width / 2, Direct, 9, {});
        for (int32_t set = 0; set < 2; ++set) {
            if constexpr (Direct) {
                for (uint32_t w : cells) {
                    for (uint32_t l : {w >> 16, w & 0xFFFF}) {
                        const int32_t i = omvo_direct_level(l);
                        ht.smb65535[4][set][i] = table(set, i * 255 / 65534);
                    }
                }
            } else {
                for (int32_t i = 0; i < 256; ++i) {
                    ht.smb256[4][set][i] = table(set, i);
                }
            }
        }
        const int32_t at = out_pos + 2 * int32_t(band % 2);
        if constexpr (Direct) {
            omvo_ink_halftone_edMS<2, true, R, Pool, Runs>(&ht, ht.h_area, 0, 0, ht.smb65535[4], 1,
                                                           at, -4, cells.data(), out,
                                                           ht.ebuf_row0[4], ht.ebuf_row1[4], draw);
        } else {
            omvo_ink_halftone_edMS<2, false, R, Pool, Runs>(&ht, ht.h_area, 0, 0, ht.smb256[4], 1,
                                                            at, -4, cells.data(), out,
                                                            ht.ebuf_row0[4], ht.ebuf_row1[4], draw);
        }
    }
    res.errors = rec.ebuf;
    res.next = omvo_RAND(&ht.mt);
    return res;
}

// Runs of equal cells and settled runs (cells that keep their rules) walked at once give the
// dots, the error rows and the draws of the same cells walked one by one: every two-bit mode with
// its generation's pool, gray and direct input, with and without transitions, tables whose
// small-dot sums lie above the medium sums (the run routines), below them (cell by cell) and on
// them (both passes of a dense rule side by side), three row pairs carrying their error rows.
TEST(OmvoErrorDiffusion, RunsGiveTheDotsOfTheCellWalk) {
    using Table = OMVO_SMB_STRUCT_tag (*)(int32_t, int32_t);
    const struct {
        const char* name;
        Table table;
    } tables[] = {
        {"small above medium",
         [](int32_t set, int32_t i) {
             return OMVO_SMB_STRUCT_tag{16 * i, (10 + 2 * set) * i, (3 + 3 * set) * i};
         }},
        {"medium above small",
         [](int32_t set, int32_t i) {
             return OMVO_SMB_STRUCT_tag{4 * i + 3 * set, 16 * i, i * i / 64};
         }},
        {"crossing",
         [](int32_t set, int32_t i) {
             return OMVO_SMB_STRUCT_tag{16 * i, 4080 - 16 * i, (i & 7) * 80 + set};
         }},
        {"small as medium", [](int32_t set, int32_t i) {
             return OMVO_SMB_STRUCT_tag{14 * i + set, 14 * i + set, (i & 3) * 200};
         }}};
    int32_t compared = 0;
    for (const NamedRules& mode : kModes) {
        if (oneBit(mode.rules)) {
            continue;
        }
        for (const auto& t : tables) {
            for (const bool direct : {false, true}) {
                for (const bool transitions : {false, true}) {
                    SCOPED_TRACE(std::string(mode.name) + ", " + t.name +
                                 (direct ? ", direct" : ", gray") +
                                 (transitions ? ", transitions" : ""));
                    withRules(mode.rules, [&](auto r) {
                        constexpr const OmvoModeRules* R = decltype(r)::value;
                        auto both = [&]<template <typename> class Pool>() {
                            auto walk = [&]<bool Direct, bool Runs>() {
                                return walkRuns<R, Pool, Direct, Runs>(400, transitions, t.table,
                                                                       direct ? 2 : 0);
                            };
                            const WalkResult runs =
                                direct ? walk.template operator()<true, true>()
                                       : walk.template operator()<false, true>();
                            const WalkResult cells =
                                direct ? walk.template operator()<true, false>()
                                       : walk.template operator()<false, false>();
                            EXPECT_EQ(firstDifference(runs.rows[0], cells.rows[0]), -1);
                            EXPECT_EQ(firstDifference(runs.rows[1], cells.rows[1]), -1);
                            EXPECT_EQ(firstDifference(runs.errors, cells.errors), -1);
                            EXPECT_EQ(runs.draws, cells.draws);
                            EXPECT_EQ(runs.next, cells.next);
                            ++compared;
                        };
                        if constexpr (R != nullptr) {
                            if (mode.seedPool) {
                                both.template operator()<omvo_ed::OmvoSeedPool>();
                            } else {
                                both.template operator()<omvo_ed::OmvoDrawPool>();
                            }
                        }
                    });
                }
            }
        }
    }
    EXPECT_EQ(compared, 6 * 4 * 2 * 2);
}

} // namespace
} // namespace hl::genB
