// Interpolation, matrix, colour primitives, duty control and the source-profile arithmetic.
#include "CmTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace hl::genB::test {
namespace {

// A table held outside the memory manager, for the pure conversions.
struct Table {
    // The raw pointers inside these objects stay good when a Table is returned by value: moving a
    // unique_ptr leaves its object where it is, and moving the vector keeps its buffer, so cm->lut
    // and lut->data still point to live memory.
    std::unique_ptr<CM_STRUCT> cm = std::make_unique<CM_STRUCT>();
    std::unique_ptr<LUT_STRUCT> lut = std::make_unique<LUT_STRUCT>();
    std::vector<uint8_t> data;
    Table() {
        cm->lut = lut.get();
        // Pixels are three packed bytes in the order red, green, blue, which is the layout the
        // tests fill px with.
        cm->pixel_stride = 3;
        cm->r_offset = 0;
        cm->g_offset = 1;
        cm->b_offset = 2;
    }
    uint8_t node(int i, int j, int k, int o) const {
        // Red varies slowest and the output fastest. With 3 points per axis and 4 outputs, node(1,
        // 0, 2, 3) is ((1 x 3 + 0) x 3 + 2) x 4 + 3 = 47. The index leaves out grid_k, so it holds
        // for tables with grid_k of 1.
        return data[((size_t(i) * lut->grid_g + j) * lut->grid_b + k) * lut->outputs + o];
    }
};

std::vector<uint8_t> randomAxis(std::mt19937& rng, int n) {
    // The pool holds the levels 1 to 254 once each, so the chosen inner points are distinct and
    // differ from the fixed ends 0 and 255. After sorting the axis rises strictly, and no cell has
    // width 0 to divide by. With n = 2 just the ends remain.
    std::vector<int> pool(254);
    for (int i = 0; i < 254; ++i) {
        pool[i] = i + 1;
    }
    std::shuffle(pool.begin(), pool.end(), rng);
    std::vector<uint8_t> a{0, 255};
    for (int i = 0; i < n - 2; ++i) {
        a.push_back(uint8_t(pool[i]));
    }
    std::sort(a.begin(), a.end());
    return a;
}

// Random data on random axes, or on evenly spaced axes (every cell the same width).
Table randomTable(std::mt19937& rng, bool even) {
    Table t;
    static const int kEven[] = {2, 4, 6, 16, 18}; // 255 divisible by n - 1
    const int n = even ? kEven[rng() % 5] : std::uniform_int_distribution<int>(2, 17)(rng);
    const int outputs = std::uniform_int_distribution<int>(1, 8)(rng);
    std::vector<uint8_t> ar, ag, ab;
    if (even) {
        for (int i = 0; i < n; ++i) {
            // The division leaves no remainder for the sizes in kEven. For example, n = 6 gives 0,
            // 51, 102, 153, 204, 255.
            ar.push_back(uint8_t(i * 255 / (n - 1)));
        }
        ag = ab = ar;
    } else {
        ar = randomAxis(rng, n);
        ag = randomAxis(rng, n);
        ab = randomAxis(rng, n);
    }
    t.lut->grid_r = t.lut->grid_g = t.lut->grid_b = n;
    t.lut->grid_k = 1;
    t.lut->outputs = outputs;
    std::copy(ar.begin(), ar.end(), t.lut->axis_r);
    std::copy(ag.begin(), ag.end(), t.lut->axis_g);
    std::copy(ab.begin(), ab.end(), t.lut->axis_b);
    // The cell tables are derived from the axes and their point counts, so both must be in place
    // before this call.
    cmBuildAxisCells(t.lut.get()); // as the LUT readers do
    t.data.resize(size_t(n) * n * n * outputs);
    for (auto& v : t.data) {
        v = uint8_t(rng());
    }
    // The pointer is taken once the vector has its final size; a later resize could move the
    // buffer and leave it dangling.
    t.lut->data = t.data.data();
    return t;
}

// Floating-point tetrahedral oracle: walk from the low corner along the axes in decreasing
// order of their fractions.
double oracle(const Table& t, int r, int g, int b, int o) {
    const uint8_t* axes[3] = {t.lut->axis_r, t.lut->axis_g, t.lut->axis_b};
    const int v[3] = {r, g, b};
    int lo[3];
    double f[3];
    for (int ax = 0; ax < 3; ++ax) {
        // Starting at 1 puts level 0 in the first cell with fraction 0. The last point, 255, stops
        // the search for any byte level. A level that lies on an inner point belongs to the cell
        // below it, with fraction 1.
        int m = 1;
        while (axes[ax][m] < v[ax]) {
            ++m;
        }
        lo[ax] = m - 1;
        f[ax] = double(v[ax] - axes[ax][m - 1]) / double(axes[ax][m] - axes[ax][m - 1]);
    }
    int order[3] = {0, 1, 2};
    // A stable sort keeps red before green before blue when fractions are equal, so ties are
    // walked in a fixed order.
    std::stable_sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
    int idx[3] = {lo[0], lo[1], lo[2]};
    double prev = 1.0, sum = 0.0;
    // The four weights are the drops between successive fractions, and they sum to 1. Fractions
    // 0.5, 0.2 and 0.8 for red, green and blue give the order blue, red, green and the weights
    // 0.2, 0.3, 0.3 and 0.2.
    for (int step = 0; step <= 3; ++step) {
        const double next = step < 3 ? f[order[step]] : 0.0;
        sum += (prev - next) * t.node(idx[0], idx[1], idx[2], o);
        // After the third axis the walk stands on the high corner. The fourth pass just adds its
        // weight, since order has no fourth entry.
        if (step < 3) {
            ++idx[order[step]];
        }
        prev = next;
    }
    return sum;
}

TEST(LutInterpolation, MatchesTheFloatingPointOracleOnRandomGrids) {
    // The seed is fixed, so with the same standard library a failing trial comes back with the
    // same tables and pixels.
    std::mt19937 rng(20261217);
    for (int trial = 0; trial < 40; ++trial) {
        // Even axes: the fractions are exact, so the result is the oracle rounded down.
        Table t = randomTable(rng, true);
        std::vector<uint8_t> px(3 * 200), out(size_t(t.lut->outputs) * 200);
        for (auto& v : px) {
            v = uint8_t(rng());
        }
        CmTranslateColors(t.cm.get(), 200, px.data(), out.data());
        for (int n = 0; n < 200; ++n) {
            for (int o = 0; o < t.lut->outputs; ++o) {
                const double want = oracle(t, px[n * 3], px[n * 3 + 1], px[n * 3 + 2], o);
                // The small addition guards floor against double rounding: an exact 57 computed as
                // 56.9999999999 would otherwise drop to 56.
                ASSERT_EQ(out[size_t(n) * t.lut->outputs + o], int(std::floor(want + 1e-9)))
                    << "trial " << trial << " pixel " << n;
            }
        }
    }
    for (int trial = 0; trial < 40; ++trial) {
        // Random axes: green and blue fractions are truncated to units of the red cell, each
        // truncation moving the result by at most one corner step over D.
        Table t = randomTable(rng, false);
        std::vector<uint8_t> px(3 * 200), out(size_t(t.lut->outputs) * 200);
        for (auto& v : px) {
            v = uint8_t(rng());
        }
        CmTranslateColors(t.cm.get(), 200, px.data(), out.data());
        for (int n = 0; n < 200; ++n) {
            // This repeats the oracle's cell search for red, because the width of the red cell
            // sets the tolerance below.
            int m = 1;
            while (t.lut->axis_r[m] < px[n * 3]) {
                ++m;
            }
            const double D = t.lut->axis_r[m] - t.lut->axis_r[m - 1];
            for (int o = 0; o < t.lut->outputs; ++o) {
                const double want = oracle(t, px[n * 3], px[n * 3 + 1], px[n * 3 + 2], o);
                // The 1 covers the final rounding down, and 255 / D covers each of the two
                // truncated fractions. A red cell 51 wide allows a difference of 11, one 255 wide
                // a difference of 3.
                ASSERT_NEAR(out[size_t(n) * t.lut->outputs + o], want, 1.0 + 2 * 255.0 / D);
            }
        }
    }
}

TEST(LutInterpolation, PixelOnANodeReturnsTheNode) {
    std::mt19937 rng(7);
    Table t = randomTable(rng, false);
    const int n = t.lut->grid_r;
    for (int i = 0; i < n; ++i) {
        // Green runs through its axis backwards, so a mix-up of green with red or blue would read
        // a different node. The shared index relies on randomTable giving the three axes the same
        // number of points. On a node the fractions are 0 or 1, so the match is exact even on
        // uneven axes.
        const uint8_t px[3] = {t.lut->axis_r[i], t.lut->axis_g[n - 1 - i], t.lut->axis_b[i]};
        // Eight bytes hold one pixel at the largest output count that randomTable draws.
        uint8_t out[8];
        CmTranslateColors(t.cm.get(), 1, px, out);
        for (int o = 0; o < t.lut->outputs; ++o) {
            EXPECT_EQ(out[o], t.node(i, n - 1 - i, i, o));
        }
    }
}

TEST(LutMatrix, RowsAreBalancedTo4096) {
    Table t;
    // A diagonal of 16384 acts as the identity, so the user matrix alone determines the results
    // and the order of the product does not matter.
    const int32_t space[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    const int32_t user[9] = {4096, 0, 0, 1366, 1366, 1367, 1000, 1000, 1000};
    std::copy(space, space + 9, t.cm->space_matrix);
    std::copy(user, user + 9, t.cm->user_matrix);
    int32_t m[9];
    cmCalcMatrix(t.cm.get(), m);
    EXPECT_EQ(m[0], 4096); // sums to 4096: unchanged
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[3], 1365); // sums to 4099: each element loses 1
    EXPECT_EQ(m[4], 1365);
    EXPECT_EQ(m[5], 1366);
    // The quotient 365.83 is cut to 365. A row of three such elements sums to 4095, so balancing
    // can end one short of 4096.
    EXPECT_EQ(m[6], 1365); // sums to 3000: (1096 / 3 + 0.5) = 365 added
}

TEST(LutMatrix, TranslationClampsTheIndex) {
    int32_t t256[256], t512[512];
    cmMakeGammaTbl(t256, t512, 100, 100);
    for (int l = 0; l < 256; ++l) {
        ASSERT_EQ(t256[l], l);
    }
    for (int l = 0; l < 512; ++l) {
        ASSERT_EQ(t512[l], l);
    }
    // The first column alone is filled, so each result depends on the first colour byte only, and
    // each row tests one case: a negative sum, an ordinary one and the identity.
    const int32_t m[9] = {-5, 0, 0, 7843, 0, 0, 4096, 0, 0};
    // The colour starts at byte 1 of the four and is converted in place, which is why a second
    // pixel is set up for the white case.
    uint8_t px[4] = {0, 1, 0, 0};
    cmTranslateMatrix(nullptr, px, t256, t512, m, 1);
    EXPECT_EQ(px[1], 0); // h = -5: index 0
    // The index is the sum shifted right by 11: 7843 / 2048 is 3 after rounding down. The
    // 512-entry table gives 3, and half of that is 1.
    EXPECT_EQ(px[2], 1); // h = 7843: index 3, halved
    uint8_t white[4] = {0, 255, 0, 0};
    cmTranslateMatrix(nullptr, white, t256, t512, m, 1);
    EXPECT_EQ(white[2], 255); // h = 1,999,965: index 511
    EXPECT_EQ(white[3], 255); // identity row: 4096 x 255 >> 11 = 510
}

TEST(ColourPrimitives, DocumentedExamples) {
    // The largest value comes down by half its lead over the second, 100 x 50 / 100 = 50. A tie
    // has no lead, so the next call changes nothing.
    int32_t c = 200, m = 100, y = 50;
    CcCMYReduce(&c, &m, &y, 50, 50, 50);
    EXPECT_EQ(c, 150);
    c = 200, m = 200, y = 50; // tie for the largest
    CcCMYReduce(&c, &m, &y, 50, 50, 50);
    EXPECT_EQ(c, 200);
    EXPECT_EQ(m, 200);
    // Here the two larger values drop together by 45, half of the gap of 90 between the smallest
    // and the middle value.
    c = 10, m = 200, y = 100;
    CcRGBReduce(&c, &m, &y, 50, 0, 0);
    EXPECT_EQ(m, 155);
    EXPECT_EQ(y, 55);
    c = 10, m = 200, y = 100;
    // The 50 taken off before the division rounds the negative amount to the nearest integer,
    // since integer division cuts towards zero.
    CcShift(&c, &m, &y, -30, 0, 0); // g = (-30 x 90 - 50) / 100 = -27, added to y
    EXPECT_EQ(y, 73);
    EXPECT_EQ(m, 200);
    uint8_t T[256];
    for (int i = 0; i < 256; ++i) {
        T[i] = uint8_t(255 - i);
    }
    c = 200, m = 0, y = 0;
    cmGraphGammaConv(&c, &m, &y, T);
    EXPECT_EQ(c, 200); // pure colour: the minimum is 0, nothing blends
    c = 100, m = 100, y = 100;
    cmGraphGammaConv(&c, &m, &y, T);
    EXPECT_EQ(c, 155); // gray: fully the table
}

TEST(DutyControl, FactorScalesAndRefusals) {
    std::vector<uint8_t> grid{255, 0, 1, 100};
    uint8_t mono[256];
    for (int i = 0; i < 256; ++i) {
        mono[i] = uint8_t(i);
    }
    uint16_t gray[3] = {4095, 400, 100};
    // The factor counts in units of 1/1024, so 512 is one half and results round half up: level 1
    // becomes 0.5 and then 1, not 0.
    ASSERT_EQ(duty_ctrl_gray16bit(grid.data(), 4, 1, mono, 256, gray, 3, 0, 512, 100, 100), 0);
    EXPECT_EQ(grid, (std::vector<uint8_t>{128, 0, 1, 50}));
    EXPECT_EQ(gray[0], 2048);
    EXPECT_EQ(mono[255], 128);
    uint16_t big[1] = {4095};
    // Zero lengths for the grid and the monochrome table leave the gray levels as the part under
    // test. Doubling 4095 would give 8190, and the result stops at 4079.
    ASSERT_EQ(duty_ctrl_gray16bit(grid.data(), 0, 1, mono, 0, big, 1, 0, 2048, 100, 100), 0);
    EXPECT_EQ(big[0], 4079); // capped for gray flag 0
    struct Case {
        int32_t selector, flag, factor, gb, ga;
    };
    for (const Case c :
         {Case{2, 0, 512, 100, 100}, Case{1, 0, 512, 0, 100}, Case{1, 0, 512, 100, 0},
          Case{1, 3, 512, 100, 100}, Case{1, 0, -1, 100, 100}}) {
        EXPECT_EQ(duty_ctrl_gray16bit(grid.data(), 4, c.selector, mono, 256, gray, 3, c.flag,
                                      c.factor, c.gb, c.ga),
                  kStatusBadResource);
    }
    uint8_t table[256];
    make_convert_table(table, 1024, 100, 100);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(table[i], i);
    }
}

TEST(ClearInk, WithoutAClearChannelNothingChanges) {
    Table t;
    t.lut->outputs = 4;
    t.lut->grid_r = t.lut->grid_g = t.lut->grid_b = 2;
    t.lut->grid_k = 1;
    std::fill(t.lut->ink_codes, t.lut->ink_codes + 16, 255);
    t.lut->ink_codes[0] = 1, t.lut->ink_codes[1] = 2, t.lut->ink_codes[2] = 3;
    t.lut->ink_codes[3] = 0;
    // Filling with 99 makes both outcomes countable: 32 bytes left at 99 when no ink code is 10,
    // and 8 zeros, one for each node, once the third output has that code.
    t.data.assign(32, 99);
    t.lut->data = t.data.data();
    set_clear_ink_zero(t.lut.get());
    EXPECT_EQ(std::count(t.data.begin(), t.data.end(), 99), 32);
    t.lut->ink_codes[2] = 10;
    set_clear_ink_zero(t.lut.get());
    EXPECT_EQ(std::count(t.data.begin(), t.data.end(), 0), 8);
}

TEST(SourceProfileMath, ReduceAndDecode) {
    uint32_t a = 12, b = 18;
    // The greatest common divisor of 12 and 18 is 6; it is returned, and both numbers are divided
    // by it in place. With a zero operand the result is 0 and the other number stays as it was, so
    // callers must not divide by the result unchecked.
    EXPECT_EQ(reduce(&a, &b), 6u);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 3u);
    a = 0, b = 18;
    EXPECT_EQ(reduce(&a, &b), 0u);
    EXPECT_EQ(b, 18u);
    for (uint32_t v = 0; v < 256; ++v) {
        // With both settings at 100 the decode is linear and scales by 8: input 32 x 255 = 8160
        // gives 65280.
        ASSERT_EQ(cmm_dbg_gamma_decode_core(100, 100, 32 * v), 256 * v);
    }
    EXPECT_LT(cmm_dbg_gamma_decode_core(200, 100, 32 * 16), 256u * 16); // bends the dark end
}

TEST(Misc, OptionLookupWithoutAList) {
    CMM_INFO cmm{};
    EXPECT_EQ(getColorControlTagPointer(&cmm, 1), nullptr);
    EXPECT_EQ(getColorControlTagPointer(nullptr, 1), nullptr);
}

// ---- Source profile through the engine ---------------------------------------------------------

class SourceProfileTest : public CmEngineTest {
protected:
    void SetUp() override {
        CmEngineTest::SetUp();
        create();
    }
    int read(const std::vector<uint8_t>& p) { return cmSetSourceProfile(cm_, p.data(), p.size()); }
};

TEST_F(SourceProfileTest, Mft1ValuesAreScaledBy257) {
    res::SourceProfile p;
    p.points = 2;
    p.grid = res::IdentityProfileGrid(2);
    // An 8-bit level v stands for v x 257, which takes 255 to exactly 65535. A multiple of 257
    // therefore survives being stored as one byte.
    p.grid[3] = 128 * 257;
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    EXPECT_EQ(cm_->src.kind, 2);
    EXPECT_EQ(cm_->src.grid[3], 32896);
    // Two points per axis make 8 nodes of 3 values, so index 21 is the first value of the last
    // node, white.
    EXPECT_EQ(cm_->src.grid[21], 65535);
    EXPECT_EQ(cm_->src.pos_r[1], 65535);
}

TEST_F(SourceProfileTest, Mft2AndPrivateTags) {
    res::SourceProfile p;
    p.mft2 = true;
    p.points = 3;
    p.grid = res::IdentityProfileGrid(3);
    p.iptg = true;
    p.iptg_words = {7, 1, 0};
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    // In a 3-point grid the centre is node 1 x 9 + 1 x 3 + 1 = 13, with three values per node.
    // 32768 is not a multiple of 257, so it shows that 16-bit values are taken without the 8-bit
    // scaling.
    EXPECT_EQ(cm_->src.grid[3 * 13], 32768); // centre node
    // The second private word arrives as the gray axis and the third as the enable flag.
    EXPECT_EQ(cm_->src.gray_axis, 1);
    EXPECT_EQ(cm_->src.gray_enable, 0);
}

TEST_F(SourceProfileTest, GridTagAloneGivesPositionsOnly) {
    res::SourceProfile p;
    p.a2b = false;
    p.grdi = true;
    // With a scale of 0x00FF the positions are 8-bit levels and are widened by 257, so 128 becomes
    // 32896.
    p.grdi_scale = 0x00FF;
    p.grdi_positions = {0, 128, 255};
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    EXPECT_EQ(cm_->src.kind, 3);
    EXPECT_EQ(cm_->src.pos_r[0], 0);
    EXPECT_EQ(cm_->src.pos_r[1], 32896);
    EXPECT_EQ(cm_->src.pos_r[2], 65535);
}

TEST_F(SourceProfileTest, RefusedProfiles) {
    // The base has a 3-point grid, and the cases below each spoil one property of it or of its
    // written bytes.
    auto base = [] {
        res::SourceProfile p;
        p.points = 3;
        p.grid = res::IdentityProfileGrid(3);
        return p;
    };
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    {
        auto p = base();
        p.grdi = true;
        p.grdi_positions = {0, 65535}; // count differs from the grid's
        cases.push_back({"grdi count", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.grdi = true;
        p.grdi_version = 2;
        p.grdi_positions = {0, 30000, 65535};
        cases.push_back({"grdi version", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.grdi = true;
        p.grdi_scale = 0x0FFF;
        p.grdi_positions = {0, 30000, 65535};
        cases.push_back({"grdi scale", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.grdi = true;
        // Two equal neighbours are enough for a refusal: positions must rise strictly.
        p.grdi_positions = {0, 30000, 30000};
        cases.push_back({"grdi positions not rising", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.a2b = false;
        cases.push_back({"neither grid nor positions", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.connection = "XYZ ";
        cases.push_back({"connection space", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.intent = 10;
        cases.push_back({"rendering intent", res::WriteSourceProfile(p)});
    }
    {
        auto bytes = res::WriteSourceProfile(base());
        // The first four bytes hold the profile's size, high byte first. The buffer keeps its full
        // length and only the declared size shrinks by 10, so the reader has to check the grid
        // against the declared size.
        const auto declared = uint32_t(bytes.size() - 10);
        for (int k = 0; k < 4; ++k) {
            bytes[k] = uint8_t(declared >> (24 - 8 * k));
        }
        cases.push_back({"grid past the declared size", bytes});
    }
    {
        auto bytes = res::WriteSourceProfile(base());
        // The tag count follows the 128-byte header, and byte 131 is its lowest byte. At 12 bytes
        // for each entry, 200 tags would need 2400 bytes of table.
        bytes[131] = 200; // tag count past the end
        cases.push_back({"tag count", bytes});
    }
    {
        auto bytes = res::WriteSourceProfile(base());
        bytes[36] = 'x';
        cases.push_back({"signature", bytes});
    }
    {
        auto bytes = res::WriteSourceProfile(base());
        bytes[0] = bytes[1] = bytes[2] = 0;
        // 131 is one byte less than the header and the tag count take together, 128 + 4.
        bytes[3] = 131;
        cases.push_back({"size 131", bytes});
    }
    {
        auto p = base();
        p.points = 1;
        p.grid = res::IdentityProfileGrid(2);
        // The grid is cut to the three values of a single node, so its length agrees with the
        // point count of 1.
        p.grid.resize(3);
        cases.push_back({"one grid point", res::WriteSourceProfile(p)});
    }
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        SetUp();
        EXPECT_EQ(read(bytes), kStatusBadResource);
        TearDown();
    }
}

TEST_F(SourceProfileTest, LinearInterpolationNeedsAnRgbGrid) {
    uint16_t rgb[3];
    // No profile has been read yet, so there is no grid to interpolate in and the call must
    // refuse.
    EXPECT_EQ(LinearInterporate_source_16bit(&cm_->src, 100, rgb), kStatusBadResource);
    res::SourceProfile p;
    p.mft2 = true;
    p.points = 3;
    p.grid = res::IdentityProfileGrid(3);
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    ASSERT_EQ(LinearInterporate_source_16bit(&cm_->src, 16384, rgb), 0);
    EXPECT_EQ(rgb[0], 16384); // halfway between the black node and the centre node
}

TEST_F(SourceProfileTest, PositionsOnlyRebuildGivesA32PointGrid) {
    res::SourceProfile p;
    p.a2b = false;
    p.grdi = true;
    for (int i = 0; i < 9; ++i) {
        // The last position is set to 65535 by hand, because 8 x 8192 = 65536 does not fit in 16
        // bits and would wrap to 0, breaking the rising order.
        p.grdi_positions.push_back(uint16_t(i == 8 ? 65535 : i * 8192));
    }
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    ASSERT_EQ(dlp_grid_to_rebuild_grid_position(cm_), 0);
    const LUT_STRUCT* lut = cm_->lut;
    EXPECT_EQ(lut->rebuilt_grid_count, 32);
    EXPECT_EQ(lut->rebuilt, 1);
    EXPECT_EQ(lut->rebuilt_grid[0], 0);
    EXPECT_EQ(lut->rebuilt_grid[29], 247);
    EXPECT_EQ(lut->rebuilt_grid[30], 251);
    EXPECT_EQ(lut->rebuilt_grid[31], 255);
    EXPECT_EQ(lut->rebuilt_grid[32], 0);
    // The loop compares the points up to index 29 and accepts equal neighbours; the last two are
    // pinned by the exact values above.
    for (int i = 1; i < 30; ++i) {
        EXPECT_LE(lut->rebuilt_grid[i - 1], lut->rebuilt_grid[i]) << i;
    }
    EXPECT_EQ(make_grid_value_smartis(cm_, 65), kStatusBadArgument);
}

TEST_F(CmEngineTest, IdentityProfileAndEncodedIdentityLutSurviveTheRebuild) {
    // The option goes in before create(), which this test calls itself because it uses the plain
    // engine fixture.
    options_.add<int32_t>(kTagPreviewGamma, 150);
    // The counter is static, so a value from an earlier test would carry over without this reset.
    FakeStage::calib_pulls = 0;
    create();
    res::LutIdText t = oneRowText();
    t.rows[0].src_profile_res = 2400;
    res::SourceProfile p;
    p.points = 9;
    p.mft2 = true;
    p.grid = res::IdentityProfileGrid(9);
    res::Lut2 lut = identityLut2();
    // The resources are keyed by id, and these must agree with the row: 0 is the LUT-ID text, 2400
    // the source profile named in the row, 2001 the table and 2500 the colour dot-size resource.
    std::map<int32_t, std::vector<uint8_t>> set;
    const std::string s = res::WriteLutIdText(t);
    set[0] = {s.begin(), s.end()};
    set[2400] = res::WriteSourceProfile(p);
    set[2001] = res::WriteLut2(lut);
    set[2500] = {1};
    ASSERT_EQ(pull(set, nullptr), 0);
    const LUT_STRUCT* out = OrgCmGetLut(cm_);
    EXPECT_EQ(out->encode_info[0], 1);
    // An identity profile in front of an identity table must give back the same bytes. The rebuilt
    // flag checked below shows that the table did go through the rebuild, so the equality is not
    // just an untouched copy.
    EXPECT_EQ(0, std::memcmp(out->data, lut.grid.data.data(), lut.grid.data.size()));
    EXPECT_EQ(out->rebuilt, 1);
}

TEST_F(CmEngineTest, LabProfileIsRefusedAtTheRebuild) {
    FakeStage::calib_pulls = 0;
    create();
    res::LutIdText t = oneRowText();
    t.rows[0].src_profile_res = 2400;
    res::SourceProfile p;
    // In RefusedProfiles the connection space "XYZ " is turned down by cmSetSourceProfile itself;
    // here the status is checked on the whole pull, with a profile and a table that are otherwise
    // identities.
    p.connection = "Lab ";
    p.points = 3;
    p.grid = res::IdentityProfileGrid(3);
    std::map<int32_t, std::vector<uint8_t>> set;
    const std::string s = res::WriteLutIdText(t);
    set[0] = {s.begin(), s.end()};
    set[2400] = res::WriteSourceProfile(p);
    set[2001] = res::WriteLut2(identityLut2());
    EXPECT_EQ(pull(set, nullptr), kStatusBadResource);
}

} // namespace
} // namespace hl::genB::test
