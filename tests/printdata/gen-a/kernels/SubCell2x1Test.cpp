// The multi-plane sub-cell error diffusion of dot mode 2x1 (eight and ten planes, two bits per
// dot, one bit per dot and the one-bit hybrid): its tables against the text of the rules, the
// weights of every table, the case bounds of one pair, the occupancy rules of the second phase
// and of the hybrid, and the modules that carry it.
#include "FrozenBands.h"
#include "KernelStateA.h"
#include "gen-a/kernels/ColorKernelsA.h"
#include "gen-a/kernels/KernelPartsA.h"
#include "gen-a/kernels/SubCell2x1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace hl::genA {
namespace {

namespace gk = genB::kern;
using kern::EdFamily;
using test::KernelStateA;

using TwoBit = kern::ModuleOptions<2, 10, EdFamily::Mode2x1>::Ed;
using OneBit = kern::ModuleOptions<1, 10, EdFamily::Mode2x1>::Ed;
using Hybrid = kern::ModuleOptions<1, 10, EdFamily::Mode2x1>::EdDt;

// Eight and ten planes share the multi-plane family; four planes keep the four-plane one.
static_assert(TwoBit::kFamily == kern::SubCell2x1::MultiPlane);
static_assert(std::is_same_v<kern::ModuleOptions<2, 8, EdFamily::Mode2x1>::Ed, TwoBit>);
static_assert(std::is_same_v<kern::ModuleOptions<1, 8, EdFamily::Mode2x1>::Ed, OneBit>);
static_assert(std::is_same_v<kern::ModuleOptions<1, 8, EdFamily::Mode2x1>::EdDt, Hybrid>);
static_assert(!std::is_same_v<kern::ModuleOptions<2, 4, EdFamily::Mode2x1>::Ed, TwoBit>);
static_assert(TwoBit::kLightMax == 576 && OneBit::kLightMax == 575 && Hybrid::kLightMax == 576);
static_assert(TwoBit::kCountdown == 7 && OneBit::kCountdown == 7);

// --- Tables -----------------------------------------------------------------------------------

// A share as the rules state it: target (Dst, or FAR with its column offset), source (SE, or the
// decided error of P00 .. P11), shift, subtracted or added.
using Share = std::tuple<int, int, int, int, bool>;

std::vector<Share> SharesOf(gk::Terms t, bool with_target) {
    std::vector<Share> out;
    for (int32_t i = 0; i < t.n; ++i) {
        const gk::Term& s = t.p[i];
        EXPECT_EQ(s.b, -1) << "a single shift per term";
        EXPECT_EQ(s.post, 0);
        out.emplace_back(with_target ? s.dst : 0, with_target && s.dst == gk::FAR ? s.far : 0,
                         s.src, s.a, s.neg != 0);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// "D00: 2, 3; D10: 2, -5" as the shares of one table cell into `target` (0 for a pixel input).
std::vector<Share> Parse(const std::string& cell, int target, int far) {
    std::vector<Share> out;
    size_t i = 0;
    while (i < cell.size()) {
        const size_t d = cell.find('D', i);
        if (d == std::string::npos) {
            break;
        }
        const int src = 1 + 2 * (cell[d + 1] - '0') + (cell[d + 2] - '0'); // D00 -> E1 .. D11 -> E4
        size_t j = cell.find(':', d) + 1;
        const size_t end = std::min(cell.find(';', d), cell.size());
        while (j < end) {
            char* stop = nullptr;
            const long v = std::strtol(cell.c_str() + j, &stop, 10);
            out.emplace_back(target, far, src, int(std::labs(v)), v < 0);
            j = size_t(stop - cell.c_str());
            while (j < end && (cell[j] == ',' || cell[j] == ' ')) {
                ++j;
            }
        }
        i = end;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The light kernels as written in the rules: per target the shift of each column (L up to 64,
// 128, 320 and the light bound), 0 for none. Row x - 2 takes `pend_first` and nothing more.
struct LightRow {
    int dst, far;
    int shift[4];
};
constexpr LightRow kLightText[] = {
    {gk::FAR, -11, {4, 4, 0, 0}}, {gk::FAR, -9, {4, 4, 0, 0}}, {gk::FAR, -7, {4, 4, 4, 0}},
    {gk::FAR, -5, {4, 4, 3, 4}},  {gk::FAR, -3, {4, 4, 4, 3}}, {gk::M2, 0, {0, 0, 0, 0}},
    {gk::M1, 0, {4, 4, 3, 3}},    {gk::FAR, 4, {4, 4, 3, 1}},  {gk::FAR, 6, {4, 4, 4, 0}},
    {gk::FAR, 8, {4, 4, 4, 0}},   {gk::FAR, 10, {4, 4, 0, 0}}, {gk::FAR, 12, {4, 4, 0, 0}},
    {gk::FAR, 14, {4, 0, 0, 0}},  {gk::FAR, 16, {4, 0, 0, 0}}, {gk::UP, 0, {4, 4, 3, 4}},
    {gk::DN, 0, {0, 4, 4, 0}},    {gk::X0, 0, {4, 4, 4, 3}},   {gk::X2, 0, {4, 4, 4, 0}},
    {gk::X1, 0, {0, 4, 4, 0}}};
static_assert(std::size(kLightText) == 19);

TEST(SubCell2x1Tables, LightColumnsAreTheWrittenKernels) {
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        std::vector<Share> want;
        for (const LightRow& r : kLightText) {
            if (r.shift[c] != 0) {
                want.emplace_back(r.dst, r.far, gk::SE, r.shift[c], false);
            }
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(SharesOf(gk::kC_Light[c], true), want);
    }
    // The spread step: a = V >> 2 and b = V >> 3 to row x - 1 and to the next pair's P00, b to
    // the pending first column and b ahead.
    std::vector<Share> want;
    for (int dst : {int(gk::M1), int(gk::UP)}) {
        for (int s : {2, 3}) {
            want.emplace_back(dst, 0, gk::SE, s, false);
        }
    }
    want.emplace_back(gk::X0, 0, gk::SE, 3, false);
    want.emplace_back(gk::X2, 0, gk::SE, 3, false);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(SharesOf(TwoBit::passOn(), true), want);
}

// The dense kernels as written: the three pixel-input rows (I01, I10, I11), then the targets
// row x - 4, row x - 2, row x - 1, row x + 3, right_upper, right_lower, pend_first, pend_ahead,
// pend_second. Dense C is written twice: P10 undotted or r AND 2 clear (the P11 share D10: 1,
// the row share D10: 2), and P10 dotted with r AND 2 set (both shares D10: 2, 3).
struct DenseText {
    const char* name;
    const gk::DenseBand* bands[2]; // the bands that share the kernel (their masks differ)
    bool split;
    const char* rows[12];
};
const DenseText kDenseText[] = {
    {"dense A",
     {&gk::kC_LD, nullptr},
     false,
     {"D00: 2, 3", "D00: 2; D01: 2", "D00: 2, 3; D01: 3, 4; D10: 2, 3", "D10: 3", "D10: 3",
      "D11: 3", "D11: 3", "D01: 2, 3; D10: 3; D11: 3", "D01: 3, 4; D11: 2", "D11: 3", "D11: 3",
      "D10: 2; D11: 3"}},
    {"dense B",
     {&gk::kC_D1Low, &gk::kC_D1High},
     false,
     {"D00: 2, 3", "D00: 2; D01: 2", "D00: 2, 3; D01: 3; D10: 2, 3", "", "D10: 3", "D11: 3",
      "D11: 3", "D01: 2, 3; D10: 3; D11: 3", "D01: 2; D11: 3, 4", "D10: 3; D11: 3", "D11: 3, 4",
      "D10: 2; D11: 3"}},
    {"dense C",
     {&gk::kC_D2, nullptr},
     false,
     {"D00: 1", "D00: 2; D01: 2", "D00: 3; D01: 3; D10: 1", "", "", "D00: 3; D10: 2", "",
      "D01: 2, 3; D11: 2", "D01: 2; D11: 2", "D10: 3; D11: 2", "D11: 3", "D10: 3; D11: 3"}},
    {"dense C, even split",
     {&gk::kC_D2, nullptr},
     true,
     {"D00: 1", "D00: 2; D01: 2", "D00: 3; D01: 3; D10: 2, 3", "", "", "D00: 3; D10: 2, 3", "",
      "D01: 2, 3; D11: 2", "D01: 2; D11: 2", "D10: 3; D11: 2", "D11: 3", "D10: 3; D11: 3"}},
    {"dense D",
     {&gk::kC_D3, &gk::kC_D3Mid},
     false,
     {"D00: 2, 3", "D00: 2, 3; D01: 2", "D00: 2; D01: 2; D10: 2, 5", "", "", "D10: 2, -5", "",
      "D01: 2; D11: 3", "D01: 2; D11: 2", "D10: 2, 5; D11: 3", "D11: 2", "D10: 2, -5; D11: 2"}},
};
constexpr int kDenseTargets[9][2] = {{gk::FAR, -4}, {gk::M2, 0}, {gk::M1, 0},
                                     {gk::FAR, 3},  {gk::UP, 0}, {gk::DN, 0},
                                     {gk::X0, 0},   {gk::X2, 0}, {gk::X1, 0}};

// f(text, band) for every band of every written dense column.
template <class F>
void ForEachDenseBand(F f) {
    for (const DenseText& d : kDenseText) {
        for (const gk::DenseBand* band : d.bands) {
            if (band != nullptr) {
                SCOPED_TRACE(testing::Message() << d.name << ", P00 mask " << band->mask[0]);
                f(d, *band);
            }
        }
    }
}

TEST(SubCell2x1Tables, DenseColumnsAreTheWrittenKernels) {
    ForEachDenseBand([](const DenseText& d, const gk::DenseBand& b) {
        EXPECT_EQ(b.alt, &b == &gk::kC_D2 ? gk::Alt::CSetR2 : gk::Alt::None);
        EXPECT_EQ(SharesOf(b.vb, false), Parse(d.rows[0], 0, 0));
        EXPECT_EQ(SharesOf(b.vc, false), Parse(d.rows[1], 0, 0));
        EXPECT_EQ(SharesOf(d.split ? b.vd_alt : b.vd, false), Parse(d.rows[2], 0, 0));
        std::vector<Share> want;
        for (int t = 0; t < 9; ++t) {
            const std::vector<Share> s = Parse(d.rows[3 + t], kDenseTargets[t][0],
                                               kDenseTargets[t][1]);
            want.insert(want.end(), s.begin(), s.end());
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(SharesOf(b.share[d.split ? 1 : 0], true), want);
    });
}

// Weight of a term in 1/256ths of its source (shifts up to 5 in these tables).
int Weight(const gk::Term& t) {
    const int w = 256 >> t.a;
    return t.neg != 0 ? -w : w;
}

// Every light column and the spread step pass on the whole error (16 sixteenths).
TEST(SubCell2x1Tables, LightColumnsAndTheSpreadPassOnTheWholeError) {
    auto total = [](gk::Terms ts) {
        int sum = 0;
        for (int32_t i = 0; i < ts.n; ++i) {
            EXPECT_EQ(ts.p[i].src, gk::SE);
            sum += Weight(ts.p[i]);
        }
        return sum;
    };
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(total(gk::kC_Light[c]), 256) << "column " << c;
    }
    EXPECT_EQ(total(TwoBit::passOn()), 256);
    EXPECT_EQ(total(OneBit::passOn()), 256);
}

// In every dense column each decided error goes on whole: its weights into the later pixels'
// inputs and into the targets add up to 1 (both forms of dense C).
TEST(SubCell2x1Tables, DenseColumnsPassOnEveryPixelsWholeError) {
    ForEachDenseBand([](const DenseText& d, const gk::DenseBand& b) {
        int sum[5] = {};
        for (gk::Terms ts : {b.vb, b.vc, d.split ? b.vd_alt : b.vd, b.share[d.split ? 1 : 0]}) {
            for (int32_t i = 0; i < ts.n; ++i) {
                sum[ts.p[i].src] += Weight(ts.p[i]);
            }
        }
        EXPECT_EQ(sum[gk::SE], 0);
        for (int s = gk::E1; s <= gk::E4; ++s) {
            EXPECT_EQ(sum[s], 256) << "D" << (s - 1) / 2 << (s - 1) % 2;
        }
    });
}

// The history masks of every case, as the rules give their values, and the occupancy of each
// band: from the light bound to 832 every position is decided by its threshold in the medium
// phase (the multi-plane rules extend this to the small phase), above 832 a held position counts.
TEST(SubCell2x1Tables, HistoryMasksAndOccupancyPerCase) {
    struct Case {
        const char* name;
        const gk::DenseBand& band;
        uint32_t mask[4];
        gk::Occ medium;
    };
    const Case cases[] = {
        {"dense A", gk::kC_LD, {819, 546, 1092, 2184}, gk::Occ::Ignored},
        {"dense B to 1600", gk::kC_D1Low, {209715, 546, 1092, 559240}, gk::Occ::Counted},
        {"dense B above 1600", gk::kC_D1High, {819, 546, 1092, 2184}, gk::Occ::Counted},
        {"dense C", gk::kC_D2, {273, 546, 1092, 2184}, gk::Occ::Counted},
        {"dense D 6529 to 11520", gk::kC_D3Mid, {17, 34, 68, 136}, gk::Occ::Counted},
        {"dense D", gk::kC_D3, {273, 34, 68, 136}, gk::Occ::Counted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(c.band.mask[p], c.mask[p]) << "P" << p / 2 << p % 2;
        }
        EXPECT_EQ(c.band.gate, gk::Gate::None);
        EXPECT_FALSE(c.band.raise_ab);
        EXPECT_EQ(c.band.medium, c.medium);
    }
}

// --- One pair through the phase engine ------------------------------------------------------

enum class Form { TwoBit, OneBit, Hybrid };

// One pair at column 16 of a zeroed row with row[x], row[x + 1] given, no carries, the draw
// r (0 unless given: no noise, pick P00, raise 192), `thr` at every adapted-threshold index.
// Expected: the history after the pair, the positions this phase dotted, and optionally one row
// entry.
struct PairCase {
    const char* what;
    Form form;
    bool small;
    int32_t amt[4];
    uint32_t held; // positions already holding a dot (medium/big, or the hybrid's dither dots)
    uint32_t hist;
    int32_t row0, row1, thr;
    uint32_t want_hist, want_placed;
    int32_t probe; // offset from x, or kNoProbe
    int32_t want_probe;
    uint32_t r = 0; // the draw
};
constexpr int32_t kNoProbe = 99;

// Vectors worked by hand from the rules: V = L + row[x] + row[x + 1]; a placed pixel's error is
// its input - 4080; shifts round toward minus infinity. Each comment gives the decisive steps.
const PairCase kPairCases[] = {
    // L 576, V 576 > 0: light, one dot on P00, E = -3504, x + 4 gets E >> 1.
    {"576 light", Form::TwoBit, false, {144, 144, 144, 144}, 0, 0, 0, 0, 0, 0, 1, 4, -1752},
    // L 577: dense A, I00 145 passes (D00 -3935); I01 = 144 - 984 - 492 and the rest fail.
    {"577 dense A", Form::TwoBit, false, {145, 144, 144, 144}, 0, 0, 0, 0, 0, 1, 1, 4, 0},
    // L 832 <= 5000: dense A's pair test spreads, row x - 1 = 208 + 104, history kept.
    {"832 pair test", Form::TwoBit, false, {208, 208, 208, 208}, 0, 0xF, 0, 0, 5000, 0xF, 0, -1,
     312},
    // L 833: dense B decides without a pair test, all fail: D11 = I11 = 208 + 52 + 26 + 35 + 82
    // + 41 = 444, row x - 1 = 444 >> 3.
    {"833 dense B", Form::TwoBit, false, {209, 208, 208, 208}, 0, 0xF, 0, 0, 5000, 0xF0, 0, -1,
     55},
    // L 1600: P00's five-pair mask meets bit 16, T 492 > 400; I01 = 550 > 300 dots.
    {"1600 five-pair masks", Form::TwoBit, false, {400, 400, 400, 400}, 0, 0x10000, 0, 0, 300,
     0x100002, 2, kNoProbe, 0},
    // L 1601: the three-pair mask misses bit 16, 401 > 300 dots; I01 = 400 - 920 - 460 fails.
    {"1601 three-pair masks", Form::TwoBit, false, {401, 400, 400, 400}, 0, 0x10000, 0, 0, 300,
     0x100001, 1, kNoProbe, 0},
    // L 2560, dense B, none dots: I01 880, I10 1020, I11 = 640 + 240 + 110 + 382 = 1372, row
    // x + 3 gets 1372 >> 3.
    {"2560 dense B", Form::TwoBit, false, {640, 640, 640, 640}, 0, 0, 0, 0, 5000, 0, 0, 3, 171},
    // L 2561: dense C writes nothing to row x + 3.
    {"2561 dense C", Form::TwoBit, false, {641, 640, 640, 640}, 0, 0, 0, 0, 5000, 0, 0, 3, 0},
    // L 3072, dense C: I01 = 768 + (768 >> 1) = 1152 > 1100 dots; I10 228, I11 612 fail.
    {"3072 dense C", Form::TwoBit, false, {768, 768, 768, 768}, 0, 0, 0, 0, 1100, 2, 2, kNoProbe,
     0},
    // Dense C with a big dot on P10 (counted: D10 = 768 + 192 + 288 - 4080 = -2832), nothing
    // else dotting: bit 1 of r gives both shares (D10 >> 2) + (D10 >> 3) = -1062, so row x - 1
    // = (768 >> 3) - 1062; without it the row share is D10 >> 2 = -708.
    {"3072 dense C, even split", Form::TwoBit, false, {768, 768, 768, 768}, 4, 0, 0, 0, 5000, 4, 0,
     -1, -966, 2},
    {"3072 dense C, uneven split", Form::TwoBit, false, {768, 768, 768, 768}, 4, 0, 0, 0, 5000, 4,
     0, -1, -612, 0},
    // L 3073, dense D: I01 = 768 + 192 + 96 = 1056 fails; I10 = 768 + 288 + 264 = 1320 dots.
    {"3073 dense D", Form::TwoBit, false, {769, 768, 768, 768}, 0, 0, 0, 0, 1100, 4, 4, kNoProbe,
     0},
    // L 6528: P00's three-pair mask meets bit 8, T 1792 > 1632; I01 2244 and I10 1785 dot.
    {"6528 three-pair P00", Form::TwoBit, false, {1632, 1632, 1632, 1632}, 0, 0x100, 0, 0, 1600,
     0x1006, 6, kNoProbe, 0},
    // L 6529: the two-pair mask misses, 1633 > 1600 dots; I01 714, I10 892, I11 1448 fail.
    {"6529 two-pair P00", Form::TwoBit, false, {1633, 1632, 1632, 1632}, 0, 0x100, 0, 0, 1600,
     0x1001, 1, kNoProbe, 0},
    // L 11520: two-pair mask, 2880 > 2800 dots; I01 2430 fails; I10 3037, I11 2893 dot.
    {"11520 two-pair P00", Form::TwoBit, false, {2880, 2880, 2880, 2880}, 0, 0x100, 0, 0, 2800,
     0x100D, 0xD, kNoProbe, 0},
    // L 11521: three-pair mask, T 2992 > 2881; I01 3960, I10 3930, I11 3527 dot.
    {"11521 three-pair P00", Form::TwoBit, false, {2881, 2880, 2880, 2880}, 0, 0x100, 0, 0, 2800,
     0x100E, 0xE, kNoProbe, 0},
    // L 16319, dense D with threshold 0: every input stays above 4075, four dots recorded.
    {"16319 dense D", Form::TwoBit, false, {4079, 4080, 4080, 4080}, 0, 0, 0, 0, 0, 0xF, 0xF,
     kNoProbe, 0},
    // L 16320: full, four dots, history untouched, nothing but the zero incoming error spread.
    {"16320 full", Form::TwoBit, false, {4080, 4080, 4080, 4080}, 0, 0, 0, 0, 0, 0, 0xF, -1, 0},

    // Second phase. A held dot lowers the light V in the small phase only: V = 400 + 6000 -
    // 4080 = 2320, E = -1760 (x + 4: -880); in the medium phase E = 6400 - 4080 (x + 4: 1160).
    {"small light, held dot", Form::TwoBit, true, {100, 100, 100, 100}, 8, 0, 3000, 3000, 0, 0, 1,
     4, -880},
    {"medium light, big dot", Form::TwoBit, false, {100, 100, 100, 100}, 8, 0, 3000, 3000, 0, 0, 1,
     4, 1160},
    // The light dot drawn onto P00, which holds a medium dot: P00 keeps it, E is still spread.
    {"small light onto medium", Form::TwoBit, true, {100, 100, 100, 100}, 1, 0, 3000, 3000, 0, 0,
     0, 4, -880},
    // Dense A in the small phase on four medium dots: V = 700 + 6000 - 4080 > 1000; I00 3175 and
    // I01 = 3175 - 227 - 114 pass by the threshold, I10 -364 and I11 -537 fail; nothing written.
    {"small dense A, all held", Form::TwoBit, true, {175, 175, 175, 175}, 0xF, 0, 3000, 3000, 1000,
     3, 0, kNoProbe, 0},
    // Dense B in the small phase: held P01 and P10 count as dotted without a test.
    {"small dense B, held count", Form::TwoBit, true, {250, 250, 250, 250}, 6, 0, 0, 0, 5000, 6, 0,
     kNoProbe, 0},
    // Full in the small phase: only the free positions take the small dot.
    {"small full", Form::TwoBit, true, {4080, 4080, 4080, 4080}, 5, 0, 0, 0, 0, 0, 0xA, kNoProbe,
     0},

    // One bit per dot: light up to 575 (E = -3505, x + 4: -1753), dense A from 576.
    {"one bit 575 light", Form::OneBit, false, {144, 144, 144, 143}, 0, 0, 0, 0, 0, 0, 1, 4,
     -1753},
    {"one bit 576 dense A", Form::OneBit, false, {144, 144, 144, 144}, 0, 0, 0, 0, 0, 1, 1, 4, 0},
    // The hybrid: light up to 576, dense A from 577.
    {"hybrid 576 light", Form::Hybrid, true, {144, 144, 144, 144}, 0, 0, 0, 0, 0, 0, 1, 4, -1752},
    {"hybrid 577 dense A", Form::Hybrid, true, {145, 144, 144, 144}, 0, 0, 0, 0, 0, 1, 1, 4, 0},
    // A dithered P11 charges the light pair one dot: E = 2320 - 4080.
    {"hybrid light charge", Form::Hybrid, true, {100, 100, 100, 100}, 8, 0, 3000, 3000, 0, 0, 1, 4,
     -880},
    // Dense A: dithered P00 fails (I00 175 <= 1000) and is not charged: D00 = 175, I01 = 6000 +
    // 175 + 43 + 21 dots (D01 2159), I10 = 175 + 43 + 539 = 757 fails, row x - 4 gets 757 >> 3.
    {"hybrid dense A, dither dot free", Form::Hybrid, true, {175, 175, 175, 175}, 1, 0, 0, 6000,
     1000, 2, 2, -4, 94},
    // Dense B: the dithered P00 counts without a test.
    {"hybrid dense B, dither dot counts", Form::Hybrid, true, {250, 250, 250, 250}, 1, 0, 0, 0,
     5000, 1, 0, kNoProbe, 0},
};

TEST(SubCell2x1Pair, CaseBoundsOccupancyAndCharges) {
    for (const PairCase& c : kPairCases) {
        SCOPED_TRACE(c.what);
        std::array<int32_t, 48> row{};
        constexpr int32_t x = 16;
        row[x] = c.row0;
        row[x + 1] = c.row1;
        gk::EdLayer L{row.data()};
        L.hist = c.hist;
        L.countdown = 7;
        gk::EdCell cell{x};
        cell.on = c.held;
        std::array<int32_t, 256> thr;
        thr.fill(c.thr);
        const int32_t G = c.amt[0] + c.amt[1] + c.amt[2] + c.amt[3];
        switch (c.form) {
        case Form::TwoBit:
            gk::layerStep<TwoBit, 2>(L, cell, c.amt, G, thr.data(), c.r, c.small);
            break;
        case Form::OneBit:
            gk::layerStep<OneBit, 2>(L, cell, c.amt, G, thr.data(), c.r, c.small);
            break;
        case Form::Hybrid:
            gk::layerStep<Hybrid, 2>(L, cell, c.amt, G, thr.data(), c.r, c.small);
            break;
        }
        EXPECT_EQ(L.hist, c.want_hist);
        EXPECT_EQ(cell.placed, c.want_placed);
        if (c.probe != kNoProbe) {
            EXPECT_EQ(row[size_t(x + c.probe)], c.want_probe) << "row x + " << c.probe;
        }
    }
}

// Above the light bound the one-bit diffusion has the two-bit phase's cases, weights and
// masks: every medium-phase vector above on a pair that holds no dot, with L above 576, holds
// for the one-bit rules as well (its light case ends at 575, so 576 is dense A there).
TEST(SubCell2x1Pair, OneBitDenseCasesAreTheTwoBitOnes) {
    int32_t checked = 0;
    for (const PairCase& c : kPairCases) {
        const int32_t G = c.amt[0] + c.amt[1] + c.amt[2] + c.amt[3];
        if (c.form != Form::TwoBit || c.small || c.held != 0 || G <= 576) {
            continue;
        }
        SCOPED_TRACE(c.what);
        std::array<int32_t, 48> row{};
        constexpr int32_t x = 16;
        row[x] = c.row0;
        row[x + 1] = c.row1;
        gk::EdLayer L{row.data()};
        L.hist = c.hist;
        L.countdown = 7;
        gk::EdCell cell{x};
        std::array<int32_t, 256> thr;
        thr.fill(c.thr);
        gk::layerStep<OneBit, 2>(L, cell, c.amt, G, thr.data(), c.r, false);
        EXPECT_EQ(L.hist, c.want_hist);
        EXPECT_EQ(cell.placed, c.want_placed);
        if (c.probe != kNoProbe) {
            EXPECT_EQ(row[size_t(x + c.probe)], c.want_probe) << "row x + " << c.probe;
        }
        ++checked;
    }
    EXPECT_GE(checked, 15);
}

// --- The modules ------------------------------------------------------------------------------

// No big-dot rate, so a big dot could only come from a small dot placed onto a medium one: the
// eight- and ten-plane two-bit modules never make one. The small amount is twice the medium
// one, so that at levels 22 and 25 the small phase meets medium dots in dense A (pair sums 704
// and 800) and higher levels reach every other case; the small rows start every band with a
// surplus of 3000 a column, so that the small phase passes its pair test where mediums stand.
TEST(SubCell2x1Modules, SmallPhaseNeverTurnsMediumIntoBig) {
    for (const int32_t inks : {10, 8}) {
        SCOPED_TRACE(testing::Message() << inks << " inks");
        KernelStateA k(256, inks, 2, inks == 10 ? 10 : 9);
        k.st->dot_mode = D_MODE2x1;
        k.tables([](int32_t v) { return SMB_STRUCT_tag{8 * v, 4 * v, 0}; });
        for (int32_t& a : k.st->algo) {
            a = HT_ALGO_ED;
        }
        int32_t count[4] = {};
        for (int32_t level : {22, 25, 40, 120, 200, 250}) {
            k.inkInput([level](int32_t) { return level; }, inks);
            for (int32_t y = 0; y < 8; y += 2) {
                for (int32_t p = 0; p < inks; ++p) {
                    std::fill(k.st->err_row_b[p], k.st->err_row_b[p] + 256, 3000);
                }
                ASSERT_EQ(k.band(y, 0, 256), 0);
                for (int32_t l = 0; l < 2; ++l) {
                    for (int32_t p = 0; p < inks; ++p) {
                        for (int32_t x = 0; x < 256; ++x) {
                            ++count[k.dot(l, p, x)];
                        }
                    }
                }
            }
        }
        EXPECT_EQ(count[3], 0);
        EXPECT_GT(count[1], 0);
        EXPECT_GT(count[2], 0);
    }
}

// The one-bit ten-plane module's first byte: with no ink anywhere, every plane and line of the
// byte keeps exactly the pixels before the band from the output line (all ones there), the
// masks 0x80, 0xC0, ... 0xFE for phases 1 to 7 (odd phases through the start cell).
TEST(SubCell2x1Modules, OneBitFirstByteKeepsThePixelsBeforeTheBand) {
    for (int32_t phase = 1; phase < 8; ++phase) {
        SCOPED_TRACE(testing::Message() << "phase " << phase);
        KernelStateA k(64, 10, 1, 0);
        k.st->dot_mode = D_MODE2x1;
        std::fill(k.lut.begin(), k.lut.end(), 0u);
        for (int32_t p = 0; p < kPlanes; ++p) {
            k.st->algo[p] = p % 3;
        }
        for (auto& o : k.out) {
            std::fill(o.begin(), o.end(), uint8_t(0xFF));
        }
        ASSERT_EQ(k.band(0, 8, 40, phase), 0);
        const uint8_t keep = uint8_t(0xFF00 >> phase);
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t p = 0; p < 10; ++p) {
                SCOPED_TRACE(testing::Message() << "line " << l << " plane " << p);
                const uint8_t* first = k.out[l].data() + k.planeBytes() * size_t(p);
                EXPECT_EQ(first[0], keep);
                EXPECT_EQ(first[1], 0);
            }
        }
    }
}

// A call whose five areas are all empty walks no pair: both error rows keep every entry (the
// band above's error is not overwritten with carries of a pair that never ran), and the start
// words' first byte is still written.
TEST(SubCell2x1Modules, ACallWithoutPairsLeavesTheErrorRows) {
    KernelStateA k(64, 10, 2);
    COLOR_HT_STRUCT_tag& st = *k.st;
    st.run_x = 0;
    st.run_pixels = 0;
    st.start_bit = 2;
    std::fill(k.err.begin(), k.err.end(), 77);
    AREA_STRUCT_tag band[5];
    for (auto& b : band) {
        b = {0, 0, 0, 1};
    }
    uint8_t line[2][8] = {};
    const std::uint32_t cells[2] = {255, 255};
    const std::uint32_t edges[2] = {0, 0};
    auto args = [&](int32_t* e0, int32_t* e1) {
        return kern::PlaneArgs{&st, band, {0xA5u, 0x5Au}, st.smb[1], 1, 2, 0, cells, edges,
                               {line[0], line[1]}, {e0, e1}};
    };
    struct Routine {
        const char* name;
        void (*run)(const kern::PlaneArgs&);
        int32_t bits;
    };
    const Routine routines[] = {
        {"two-bit diffusion", kern::diffuse2<TwoBit>, 2},
        {"one-bit diffusion", kern::diffuse1<OneBit, false>, 1},
        {"one-bit hybrid", kern::diffuse1<Hybrid, true>, 1},
    };
    for (const Routine& r : routines) {
        SCOPED_TRACE(r.name);
        st.output_bit_per_color = r.bits;
        std::memset(line, 0, sizeof line);
        r.run(args(st.err_row_a[0], st.err_row_b[0]));
        EXPECT_EQ(std::count(k.err.begin(), k.err.end(), 77), ptrdiff_t(k.err.size()));
        EXPECT_EQ(line[0][0], 0xA5);
        EXPECT_EQ(line[1][0], 0x5A);
        EXPECT_EQ(line[0][1], 0);
    }
}

// One pair through the eight-plane two-bit module and the ten-plane one-bit module, either side
// of each dense bound whose two sides differ in the dots of a call's first pair (no history
// yet, so no raise; dense B, C and D add no noise). Plane 0 diffuses, fed by ink-direct levels
// 1 to 4 on P00, P01, P10, P11 whose amounts are the pixels' t (the medium amount of the two-bit
// table, with no big or small amount; the one amount of the one-bit table); every other level
// is 0. The error row's entries x and x + 1 are given, the threshold is the same at every level.
// Worked by hand from the rules (D = I, or I - 4080 for a dot; shifts round toward minus
// infinity):
// 832 | 833, row 1000, -1000, t 900: dense A's pair test V = 832 <= 900 + noise spreads the
//   pair; dense B decides I00 = 1000 + 209 > 900 (D00 -2871); I01 = -1000 + 208 - 718 - 359,
//   I10 = 208 - 718 - 468 and I11 = 208 - 1077 - 234 - 368 stay below.
// 2560 | 2561, t 900: dense B: I00 640, I01 = 640 + 160 + 80 = 880 fail; I10 = 640 + 160 + 220
//   = 1020 dots; I11 = 640 + 240 + 110 - 765 - 383 fails. Dense C: I00 641, I01 = 640 + 320 =
//   960 dots; I10 = 640 + 160 - 780 = 20, I11 = 640 + 80 - 390 + (20 >> 1) fail.
// 3072 | 3073, t 1100: dense C: I01 = 768 + 384 = 1152 dots, I10 = 768 + 192 - 732 = 228 and
//   I11 = 768 + 96 - 366 + 114 fail. Dense D: I01 = 768 + 192 + 96 = 1056 fails, I10 = 768 +
//   288 + 264 = 1320 dots, I11 = 768 + 192 + 264 - 690 - 87 fails.
// 16319 | 16320, t 100000: dense D sets nothing; the full pair all four.
TEST(SubCell2x1Modules, OnePairEitherSideOfTheDenseBounds) {
    struct Case {
        int32_t t[4];
        int32_t row0, row1, thr;
        uint32_t dots; // bit 0 P00, 1 P01, 2 P10, 3 P11
    };
    const Case cases[] = {
        {{208, 208, 208, 208}, 1000, -1000, 900, 0x0},
        {{209, 208, 208, 208}, 1000, -1000, 900, 0x1},
        {{640, 640, 640, 640}, 0, 0, 900, 0x4},
        {{641, 640, 640, 640}, 0, 0, 900, 0x2},
        {{768, 768, 768, 768}, 0, 0, 1100, 0x2},
        {{769, 768, 768, 768}, 0, 0, 1100, 0x4},
        {{4079, 4080, 4080, 4080}, 0, 0, 100000, 0x0},
        {{4080, 4080, 4080, 4080}, 0, 0, 100000, 0xF},
    };
    struct Module {
        ColorKernel top;
        int32_t bits, inks, input_type;
    };
    const Module modules[] = {{ked4i6d_D_MODE2x1_COLOR_8, 2, 8, 9},
                              {ked2i6d_D_MODE2x1_COLOR_10, 1, 10, 10}};
    for (const Module& m : modules) {
        ASSERT_EQ(color_kernel_for(m.bits, D_MODE2x1, m.inks), m.top);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << m.bits << " bits, " << m.inks << " planes, L "
                                            << c.t[0] + c.t[1] + c.t[2] + c.t[3]);
            KernelStateA k(16, m.inks, m.bits, m.input_type);
            COLOR_HT_STRUCT_tag& st = *k.st;
            st.dot_mode = D_MODE2x1;
            for (int32_t& a : st.algo) {
                a = HT_ALGO_DITHER;
            }
            st.algo[0] = HT_ALGO_ED;
            k.tables([&](int32_t v) {
                const int32_t t = v >= 1 && v <= 4 ? c.t[v - 1] : 0;
                return m.bits == 2 ? SMB_STRUCT_tag{0, t, 0} : SMB_STRUCT_tag{t, t, t};
            });
            std::fill(std::begin(st.ed_thresh), std::end(st.ed_thresh), c.thr);
            for (int32_t* row : {st.err_row_a[0], st.err_row_b[0]}) {
                row[0] = c.row0;
                row[1] = c.row1;
            }
            const size_t bpp = size_t(ink_direct_bytes(m.input_type));
            k.in[0][0] = 1; // plane 0's byte of P00, P01, then P10, P11
            k.in[0][bpp] = 2;
            k.in[1][0] = 3;
            k.in[1][bpp] = 4;
            ASSERT_EQ(k.band(0, 0, 2), 0);
            const uint32_t dot = m.bits == 2 ? 2u : 1u; // a medium dot, or the one-bit dot
            for (int32_t p = 0; p < 4; ++p) {
                EXPECT_EQ(k.dot(p / 2, 0, p % 2), (c.dots >> p & 1) != 0 ? dot : 0u)
                    << "pixel " << p;
            }
            for (int32_t plane = 1; plane < m.inks; ++plane) {
                for (int32_t p = 0; p < 4; ++p) {
                    ASSERT_EQ(k.dot(p / 2, plane, p % 2), 0u) << "plane " << plane;
                }
            }
        }
    }
}

// Frozen outputs of the three modules of dot mode 2x1 on the multi-plane rules.
TEST(SubCell2x1Modules, FrozenOutputs) {
    const test::Frozen cases[] = {
        {2, 10, 10, 0, 0, 0, 3256667741u}, {2, 8, 9, 0, 0, 0, 964876771u},
        {1, 10, 10, 0, 0, 0, 2040581391u}, {2, 10, 0, 0, 1, 1, 3336215585u},
        {2, 10, 0, 1, 1, 1, 2111745104u},  {2, 8, 0, 1, 1, 1, 128511608u},
        {1, 10, 0, 0, 3, 3, 3635371317u},  {1, 10, 0, 1, 3, 3, 1133186891u},
    };
    for (const test::Frozen& f : cases) {
        EXPECT_EQ(test::FrozenDigest(f, D_MODE2x1), f.digest)
            << f.bits << " bits " << f.inks << " inks input " << f.input_type << " pre-twice "
            << f.inline_convert << " x " << f.run_x;
    }
}

} // namespace
} // namespace hl::genA
