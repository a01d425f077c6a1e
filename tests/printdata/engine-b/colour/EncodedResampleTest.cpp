// Re-sampling an encoded colour table onto the 64-point grid.
#include "engine-b/colour/EncodedResample.h"

#include "CmTestSupport.h"
#include "support/FailingAllocation.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <random>

namespace hl::genB::test {
namespace {

struct Resample {
    std::unique_ptr<LUT_STRUCT> lut = std::make_unique<LUT_STRUCT>();
    INP_COLOR_GRID_STRUCT_tag grid{};
    std::vector<uint8_t> old;
    int32_t levels[64];
    std::vector<uint8_t> out;
    std::unique_ptr<Ht2MemchkCL> mem = std::make_unique<Ht2MemchkCL>();

    // An old table already on the 64 levels: every level lies on a node.
    explicit Resample(int32_t channels) {
        lut->gamma_a = lut->gamma_b = 100;
        lut->outputs = channels;
        for (int m = 0; m < 64; ++m) {
            levels[m] = m == 63 ? 255 : m * 4;
        }
        for (int L = 0; L < 256; ++L) {
            int m = 0;
            while (m < 63 && levels[m + 1] <= L) {
                ++m;
            }
            grid.cell[L] = L >= 255 ? 63 : m;
            const int width = m < 63 ? levels[m + 1] - levels[m] : 1;
            grid.fraction[L] = L >= 255 ? 0 : (L - levels[m]) * 128 / width;
        }
        grid.points = 64;
        grid.channels = channels;
        old.resize(size_t(64) * 64 * 64 * channels);
        grid.data = old.data();
        out.resize(old.size());
    }
    int run() { return enc_dec_lut_rebuild(out.data(), lut.get(), &grid, levels); }
};

TEST(EncodedResample, LinearGainsOnTheSameGridReturnTheSameCodes) {
    Resample r(4);
    std::mt19937 rng(3);
    for (auto& v : r.old) {
        v = uint8_t(rng());
    }
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(r.out, r.old);
    for (uint32_t k = 0; k < 256; ++k) {
        ASSERT_EQ(dbg_gamma_decode_core(100, 100, 32 * k), 256 * k);
    }
}

TEST(EncodedResample, CodeOneIsDroppedOnChannelsZeroTwoAndFive) {
    Resample r(8);
    for (size_t i = 0; i < r.old.size(); ++i) {
        r.old[i] = 1;
    }
    ASSERT_EQ(r.run(), 0);
    for (int o = 0; o < 8; ++o) {
        EXPECT_EQ(r.out[o], (o == 0 || o == 2 || o == 5) ? 0 : 1) << o;
    }
}

// The code-one rule over a table of all 1s (gains 100 and 100 decode and encode 1 to itself), in
// both forms: WideTables clears channels 0, 2 and 5 of every node of a table of six or more
// channels and leaves a five-channel table alone; Keep leaves every code 1.
TEST(EncodedResample, TheCodeOneRuleClearsWideTablesOrKeepsEveryCode) {
    struct Case {
        int32_t channels;
        CodeOneRule rule;
        std::vector<uint8_t> node; // the codes every new node must have
    };
    const Case cases[] = {
        {5, CodeOneRule::WideTables, {1, 1, 1, 1, 1}},
        {6, CodeOneRule::WideTables, {0, 1, 0, 1, 1, 0}},
        {8, CodeOneRule::WideTables, {0, 1, 0, 1, 1, 0, 1, 1}},
        {6, CodeOneRule::Keep, {1, 1, 1, 1, 1, 1}},
        {8, CodeOneRule::Keep, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        for (const ResampleForm form : {ResampleForm::Vector, ResampleForm::Base}) {
            SCOPED_TRACE(testing::Message() << c.channels << " channels, rule "
                                            << int(c.rule) << ", form " << int(form));
            Resample r(c.channels);
            std::fill(r.old.begin(), r.old.end(), uint8_t{1});
            ASSERT_EQ(enc_dec_lut_rebuild(r.out.data(), r.lut.get(), &r.grid, r.levels, 1, form,
                                          ModuleWorkerPool(), c.rule),
                      0);
            size_t wrong = 0;
            for (size_t i = 0; i < r.out.size(); ++i) {
                wrong += r.out[i] != c.node[i % size_t(c.channels)] ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

TEST(EncodedResample, GrayRecordOverridesTheDiagonal) {
    Resample r(2);
    GRAY16_REC g{};
    std::vector<uint16_t> table(64 * 2);
    g.kind = 8;
    g.points = 64;
    g.channels = 2;
    for (int m = 0; m < 64; ++m) {
        g.axis[m] = uint8_t(r.levels[m]);
        table[m * 2] = uint16_t(0x1200 + m);
        table[m * 2 + 1] = uint16_t(200 - m);
    }
    g.table = table.data();
    r.lut->gray16 = &g;
    ASSERT_EQ(r.run(), 0);
    for (int m = 0; m < 64; ++m) {
        const uint8_t* p = r.out.data() + ((size_t(m) * 64 + m) * 64 + m) * 2;
        EXPECT_EQ(p[0], m); // low 8 bits of the entry
        EXPECT_EQ(p[1], 200 - m);
    }
    // A sparser list: levels between two entries interpolate linearly (gains 100 and 100).
    g.points = 2;
    g.axis[0] = 0;
    g.axis[1] = 255;
    table[0] = 0, table[1] = 0, table[2] = 255, table[3] = 255;
    ASSERT_EQ(r.run(), 0);
    const uint8_t* p = r.out.data() + ((size_t(32) * 64 + 32) * 64 + 32) * 2;
    EXPECT_EQ(p[0], 128); // level 128 between 0 and 255
}

// An old table of 17 uneven points and six channels with random codes and unequal gains: the
// re-sampled codes are frozen (many nodes have equal fractions on two or three axes, where the
// order of the interpolation steps matters).
TEST(EncodedResample, FrozenUnevenSixChannelTable) {
    Resample r(6);
    const int32_t axis[17] = {0, 2, 5, 9, 14, 20, 27, 36, 47, 60, 76, 95, 116, 141, 170, 208, 255};
    int32_t k = 0;
    for (int32_t L = 0; L < 256; ++L) {
        while (k + 2 < 17 && axis[k + 1] <= L) {
            ++k;
        }
        const int32_t span = axis[k + 1] - axis[k];
        r.grid.cell[L] = k;
        r.grid.fraction[L] = ((L - axis[k]) * 128 + span / 2) / span;
    }
    r.grid.points = 17;
    r.old.resize(size_t(17) * 17 * 17 * 6);
    std::mt19937 rng(11);
    for (auto& v : r.old) {
        v = uint8_t(rng());
    }
    r.grid.data = r.old.data();
    r.lut->gamma_a = 160;
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(hl::test::Fnv1a64(r.out), 0xf685e3f236249567ull);
}

// The re-sampling written plainly, node by node: the four corners read through the old table's
// codes, clamped at its last node, in 64-bit sums.
std::vector<uint8_t> plainResample(const Resample& r) {
    const LUT_STRUCT& lut = *r.lut;
    const INP_COLOR_GRID_STRUCT_tag& grid = r.grid;
    const int32_t n = grid.points, ch = grid.channels;
    const auto decode = [&](uint32_t c) {
        return c == 0 ? 0 : dbg_gamma_decode_core(uint32_t(lut.gamma_a), uint32_t(lut.gamma_b), c);
    };
    uint32_t D[256], E[256], S[256];
    for (uint32_t k = 0; k < 256; ++k) {
        D[k] = dbg_gamma_decode_core(uint32_t(lut.gamma_a), uint32_t(lut.gamma_b), 32 * k);
    }
    const uint32_t top = dbg_gamma_decode_core(uint32_t(lut.gamma_a), uint32_t(lut.gamma_b), 8160);
    for (uint32_t v = 0, c = 0; v < 256; ++v) {
        while (decode(c) < std::min(256 * v, top)) {
            ++c;
        }
        E[v] = c;
    }
    for (int v = 0; v < 256; ++v) {
        S[v] = v < 255 ? E[v + 1] - E[v] : 0;
    }
    const auto encode = [&](uint64_t Q) {
        const uint64_t i = std::min<uint64_t>(Q >> 15, 255), f = (Q >> 7) & 255;
        return uint8_t(std::min<uint64_t>((E[i] + ((f * S[i]) >> 8) + 16) >> 5, 255));
    };
    std::vector<uint8_t> out(size_t(64) * 64 * 64 * size_t(ch));
    uint8_t* dst = out.data();
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 64; ++y) {
            for (int z = 0; z < 64; ++z, dst += ch) {
                int32_t cell[3], f[3];
                const int level[3] = {r.levels[x], r.levels[y], r.levels[z]};
                for (int a = 0; a < 3; ++a) {
                    cell[a] = grid.cell[level[a]];
                    f[a] = grid.fraction[level[a]];
                }
                int order[3] = {0, 1, 2};
                std::stable_sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
                const int32_t w[4] = {128 - f[order[0]], f[order[0]] - f[order[1]],
                                      f[order[1]] - f[order[2]], f[order[2]]};
                uint64_t Q[16] = {};
                for (int s = 0; s < 4; ++s) {
                    if (s > 0) {
                        ++cell[order[s - 1]];
                    }
                    const auto at = [&](int a) { return size_t(std::min(cell[a], n - 1)); };
                    const uint8_t* node = grid.data + ((at(0) * n + at(1)) * n + at(2)) * ch;
                    for (int o = 0; o < ch; ++o) {
                        Q[o] += uint64_t(w[s]) * D[node[o]];
                    }
                }
                for (int o = 0; o < ch; ++o) {
                    dst[o] = encode(Q[o]);
                    if (ch > 5 && (o == 0 || o == 2 || o == 5) && dst[o] == 1) {
                        dst[o] = 0;
                    }
                }
            }
        }
    }
    return out;
}

// Old tables of several sizes and channel counts on uneven axes (dense in the dark end), with
// random codes and gains, re-sampled in every form and on several threads: the bytes of the
// plain computation. Many new nodes have equal fractions on two or three axes or lie on old
// nodes (steps of weight 0 at the last node); `gainB` 4 * 255^-1 mod 2^27 makes the curve's
// divisor wrap to 1, so that 128 x a decoded value needs more than 32 bits.
TEST(EncodedResample, EveryFormAndThreadCountGivesThePlainBytes) {
    struct Case {
        int32_t points, channels, gainA, gainB;
        bool onNodes; // the old grid on the 64 levels (every level on a node)
    };
    const Case cases[] = {
        {17, 8, 100, 100, false},          {17, 6, 160, 100, false}, {64, 8, 160, 100, true},
        {33, 7, 300, 120, false},          {5, 3, 100, 1, false},    {2, 1, 6001, 1, false},
        {64, 4, 100, 100, false},          {64, 8, 133, 100, false}, {3, 8, 100, 100, false},
        {9, 8, 66845693, 66845692, false}, {9, 16, 250, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.channels
                                        << " channels, gains " << c.gainA << "/" << c.gainB);
        Resample r(c.channels);
        r.lut->gamma_a = c.gainA;
        r.lut->gamma_b = c.gainB;
        if (!c.onNodes) {
            const int32_t n = c.points;
            std::vector<int32_t> axis(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                const double t = double(i) / (n - 1);
                axis[size_t(i)] =
                    std::max(i == 0 ? 0 : axis[size_t(i) - 1] + 1, int32_t(t * t * 255 + 0.5));
            }
            axis[size_t(n) - 1] = 255;
            int32_t k = 0;
            for (int32_t L = 0; L < 256; ++L) {
                while (k + 2 < n && axis[size_t(k) + 1] <= L) {
                    ++k;
                }
                const int32_t span = axis[size_t(k) + 1] - axis[size_t(k)];
                r.grid.cell[L] = k;
                r.grid.fraction[L] = ((L - axis[size_t(k)]) * 128 + span / 2) / span;
            }
            r.grid.points = n;
            r.old.resize(size_t(n) * n * n * size_t(c.channels));
        }
        std::mt19937 rng(uint32_t(c.points * 31 + c.channels));
        for (auto& v : r.old) {
            v = uint8_t(rng());
        }
        r.grid.data = r.old.data();
        const std::vector<uint8_t> plain = plainResample(r);
        for (const ResampleForm form : {ResampleForm::Vector, ResampleForm::Base}) {
            for (const int32_t threads : {1, 3, 64}) {
                SCOPED_TRACE(testing::Message() << (form == ResampleForm::Base ? "base" : "vector")
                                                << " form, " << threads << " threads");
                std::fill(r.out.begin(), r.out.end(), uint8_t{0xA5});
                ASSERT_EQ(enc_dec_lut_rebuild(r.out.data(), r.lut.get(), &r.grid, r.levels, threads,
                                              form),
                          0);
                EXPECT_TRUE(r.out == plain);
            }
        }
    }
}

// On three threads of a fresh pool the first pass (the decoding) hires two helpers, each with
// two allocations (its record and its state), and the second pass (the re-sampling) starts those
// that did not start; a helper whose allocation fails leaves its share to the others, whether or
// not one has started before it.
TEST(EncodedResample, AHelperThatCannotBeAllocatedLeavesItsShareToTheOthers) {
    Resample r(5);
    std::mt19937 rng(7);
    for (auto& v : r.old) {
        v = uint8_t(rng());
    }
    r.lut->gamma_a = 160;
    ASSERT_EQ(r.run(), 0);
    const std::vector<uint8_t> oneThread = r.out;
    for (const long failing : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
        std::fill(r.out.begin(), r.out.end(), uint8_t{0xA5});
        WorkerPool pool(3);
        hl::test::FailAllocationAfter(failing);
        const int rc = enc_dec_lut_rebuild(r.out.data(), r.lut.get(), &r.grid, r.levels, 3,
                                           ResampleForm::Vector, pool);
        const bool failed = hl::test::AllocationFailed();
        hl::test::FailAllocationAfter(0);
        EXPECT_TRUE(failed);
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(r.out == oneThread);
        // At most the two helpers asked for; fewer when one that gave up early was idle again
        // by the time the next was hired, and took that share too (a matter of timing).
        EXPECT_GE(pool.started(), 1);
        EXPECT_LE(pool.started(), 2);
    }
}

TEST(EncodedResample, Refusals) {
    struct Case {
        const char* what;
        std::function<void(Resample&)> damage;
    };
    static GRAY16_REC bad{};
    const Case cases[] = {
        {"a below b", [](Resample& r) { r.lut->gamma_a = 90; }},
        {"gain b zero", [](Resample& r) { r.lut->gamma_a = 100, r.lut->gamma_b = 0; }},
        {"channel count", [](Resample& r) { r.grid.channels = 5; }},
        {"cell past the grid", [](Resample& r) { r.grid.cell[101] = 63; }},
        {"fraction above 128", [](Resample& r) { r.grid.fraction[3] = 129; }},
        {"gray record of another kind",
         [](Resample& r) {
             bad = GRAY16_REC{};
             bad.kind = 7;
             static uint16_t t[4];
             bad.table = t;
             r.lut->gray16 = &bad;
         }},
        {"gray record without data",
         [](Resample& r) {
             bad = GRAY16_REC{};
             bad.kind = 8;
             r.lut->gray16 = &bad;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Resample r(4);
        c.damage(r);
        EXPECT_EQ(r.run(), kStatusBadResource);
    }
}

} // namespace
} // namespace hl::genB::test
