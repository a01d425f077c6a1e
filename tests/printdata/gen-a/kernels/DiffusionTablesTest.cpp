// The error diffusions' rule tables that the modules run on (the shared rule tables of the kernel
// frame, engine-b/kernels/EdRules.h), read back against the rules as they are written for these
// modules: each rule's distribution row and sums as text, term by term, and each rule's total
// share of every error. The rows below are written in the rules' own notation (s the cell sum or
// d the lone dot's error, s_k the sum of sub-pixel k after its decision) and parsed here, so that
// a row can be compared with the rule text by eye; the tables' terms are summed per destination
// and source and must give exactly the parsed weights.
#include "engine-b/kernels/EdRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace hl::genB::kern {
namespace {

// Where a share goes: one of the carries and pending values, or straight into E[x + far].
struct Target {
    int32_t dst;
    int32_t far = 0;
    bool operator<(const Target& o) const { return std::pair(dst, far) < std::pair(o.dst, o.far); }
};
using Weights = std::map<std::pair<Target, int32_t>, double>; // (target, source) -> weight

double termWeight(const Term& t) {
    double w = std::ldexp(1.0, -t.a);
    if (t.b >= 0) {
        w += std::ldexp(1.0, -t.b);
    }
    w = std::ldexp(w, -t.post);
    return t.neg != 0 ? -w : w;
}

// The sums of sub-pixels 1 to 3 (what each takes of the earlier sub-pixels' sums) as targets of
// their own: Target{kValue, k} for s_k.
constexpr int32_t kValue = 100;

void addTerms(Weights& w, Terms terms, int32_t value_of = 0) {
    for (int32_t i = 0; i < terms.n; ++i) {
        const Term& t = terms.p[i];
        const Target target = value_of != 0 ? Target{kValue, value_of}
                                            : Target{t.dst, t.dst == FAR ? t.far : 0};
        w[{target, t.src}] += termWeight(t);
    }
}

// "(s_2 >> 2) - (s_2 >> 5) + (s_3 >> 2)", "d >> 3", "0": the weight of each source. s and d
// are the single source of a lone-dot or pass-on rule; s_0..s_3 the sub-pixels' sums.
std::map<int32_t, double> parseCell(const std::string& text) {
    std::string plain;
    for (char c : text) {
        if (c != '(' && c != ')') {
            plain += c;
        }
    }
    std::istringstream in(plain);
    std::map<int32_t, double> out;
    std::string tok;
    double sign = 1;
    while (in >> tok) {
        if (tok == "+" || tok == "-") {
            sign = tok == "+" ? 1 : -1;
            continue;
        }
        if (tok == "0") {
            continue;
        }
        std::string shr;
        int32_t n = -1;
        in >> shr >> n;
        EXPECT_EQ(shr, ">>") << text;
        int32_t src = -1;
        if (tok == "s" || tok == "d") {
            src = SE;
        } else if (tok.size() == 3 && tok.rfind("s_", 0) == 0 && tok[2] >= '0' && tok[2] <= '3') {
            src = E1 + (tok[2] - '0');
        }
        EXPECT_GE(src, 0) << "unknown source " << tok << " in " << text;
        out[src] += sign * std::ldexp(1.0, -n);
        sign = 1;
    }
    return out;
}

// One rule: its shares in the table, the sums of its sub-pixels 1 to 3 (none for a rule of one
// error), and its row as text (one cell per target).
struct Rule {
    const char* name;
    std::vector<Terms> terms;
    std::vector<Terms> values;
    std::vector<std::pair<Target, const char*>> row;
};

std::string nameOf(const Target& t) {
    static const char* const kNames[] = {"E[x-2]",   "E[x-1]",    "down_even", "down_odd",
                                         "down_next", "right_top", "right_bottom"};
    if (t.dst == kValue) {
        return "the sum of s_" + std::to_string(t.far);
    }
    if (t.dst == FAR) {
        return "E[x" + std::string(t.far < 0 ? "" : "+") + std::to_string(t.far) + "]";
    }
    return kNames[t.dst];
}
const char* const kSourceNames[] = {"s/d", "s_0", "s_1", "s_2", "s_3"};

// The table's weights equal the row's, target by target and source by source, and every target
// the table writes is in the row.
void expectRowMatches(const Rule& r) {
    Weights table;
    for (Terms t : r.terms) {
        addTerms(table, t);
    }
    for (size_t k = 0; k < r.values.size(); ++k) {
        addTerms(table, r.values[k], int32_t(k) + 1);
    }
    Weights text;
    for (const auto& [target, cell] : r.row) {
        for (const auto& [src, w] : parseCell(cell)) {
            text[{target, src}] += w;
        }
    }
    for (const auto& [key, w] : text) {
        EXPECT_EQ(table[key], w) << r.name << ": " << nameOf(key.first) << " of "
                                 << kSourceNames[key.second];
    }
    for (const auto& [key, w] : table) {
        if (w != 0) {
            EXPECT_TRUE(text.count(key) != 0)
                << r.name << ": the table puts " << kSourceNames[key.second] << " into "
                << nameOf(key.first) << ", the rule does not";
        }
    }
}

double totalOf(const Rule& r, int32_t src) {
    double s = 0;
    for (const auto& [target, cell] : r.row) {
        const auto w = parseCell(cell);
        const auto it = w.find(src);
        s += it == w.end() ? 0 : it->second;
    }
    return s;
}

const Target kM2{M2}, kM1{M1}, kX0{X0}, kX1{X1}, kX2{X2}, kUp{UP}, kDn{DN};
const Target kS1{kValue, 1}, kS2{kValue, 2}, kS3{kValue, 3};
Target far(int32_t k) {
    return Target{FAR, k};
}

// --- Dot mode 1x2 -------------------------------------------------------------------------------

// The distribution table of the 1x2 form: eleven rules over six targets (E[x-1], `down_even`,
// `down_odd`, `right_top`, `right_bottom`, `down_next`), with the lone-dot rules' spreads into the
// row. Each rule hands on the whole of each error: the targets of the row, the later sub-pixels'
// sums and the spread add up to one. The lone-dot rows (B1 with a dot, B2 with a dot on
// sub-pixel 0) put 3/4 of the dot's error into the six targets, deliberately: the last quarter
// is the spread into the row ahead of and behind the cell.
TEST(DiffusionTables, OneByTwoDistributionRows) {
    auto six = [](const char* e1, const char* de, const char* dodd, const char* rt,
                  const char* rb, const char* dn) {
        return std::vector<std::pair<Target, const char*>>{
            {kM1, e1}, {kX0, de}, {kX1, dodd}, {kUp, rt}, {kDn, rb}, {kX2, dn}};
    };
    auto with = [](std::vector<std::pair<Target, const char*>> row,
                   std::vector<std::pair<Target, const char*>> more) {
        row.insert(row.end(), more.begin(), more.end());
        return row;
    };
    const auto b1 = six("d >> 3", "d >> 3", "d >> 3", "d >> 3", "d >> 3", "d >> 3");
    const auto b3 = six("s_2 >> 2", "(s_2 >> 2) + (s_3 >> 3)", "(s_2 >> 2) + (s_3 >> 2)",
                        "(s_1 >> 2) + (s_3 >> 3)", "(s_1 >> 2) + (s_3 >> 2)", "s_3 >> 2");
    const auto b4 = six("s_2 >> 2", "(s_2 >> 2) + (s_2 >> 3) + (s_3 >> 3)",
                        "(s_2 >> 3) + (s_3 >> 1)", "(s_1 >> 2) + (s_3 >> 3)",
                        "(s_1 >> 3) + (s_3 >> 3)", "s_3 >> 3");
    const auto b6 = six("(s_2 >> 2) - (s_2 >> 5)", "(s_2 >> 2) + (s_2 >> 5) + (s_3 >> 3)",
                        "(s_2 >> 2) - (s_2 >> 5) + (s_3 >> 2)", "(s_1 >> 2) + (s_3 >> 3)",
                        "(s_1 >> 2) + (s_3 >> 2)", "s_3 >> 2");
    const auto b7set = six("s_2 >> 2", "(s_2 >> 2) + (s_2 >> 3) + (s_3 >> 2)",
                           "(s_2 >> 3) + (s_3 >> 2)", "(s_1 >> 2) + (s_3 >> 3)",
                           "(s_1 >> 3) + (s_3 >> 2)", "s_3 >> 3");
    const auto b7set0 = six("s_2 >> 2", "(s_2 >> 2) + (s_2 >> 3) + (s_3 >> 2)",
                            "(s_2 >> 3) + (s_3 >> 2) + (s_3 >> 3)", "(s_1 >> 2) + (s_3 >> 3)",
                            "(s_1 >> 3) + (s_3 >> 3)", "s_3 >> 3");
    const auto b7unset =
        six("s_2 >> 2", "(s_2 >> 2) + (s_2 >> 3) + (s_3 >> 2)", "(s_2 >> 3) + (s_3 >> 1)",
            "s_1 >> 2", "(s_1 >> 3) + (s_3 >> 3)", "s_3 >> 3");
    // The sums of the one-by-one bands: what s_1, s_2 and s_3 take of the earlier sums.
    const std::vector<std::pair<Target, const char*>> sums_b3 = {
        {kS1, "(s_0 >> 2) + (s_0 >> 3)"},
        {kS2, "(s_0 >> 2) + (s_0 >> 3) + (s_1 >> 2)"},
        {kS3, "(s_0 >> 2) + (s_1 >> 2) + (s_2 >> 2)"}};
    const std::vector<std::pair<Target, const char*>> sums_b6 = {
        {kS1, "(s_0 >> 2) + (s_0 >> 3)"},
        {kS2, "(s_0 >> 2) + (s_0 >> 3) + (s_1 >> 2)"},
        {kS3, "(s_0 >> 2) + (s_1 >> 2) + (s_2 >> 2) + (s_2 >> 5)"}};
    const std::vector<std::pair<Target, const char*>> sums_b4_b7 = {
        {kS1, "s_0 >> 2"},
        {kS2, "(s_0 >> 1) + (s_1 >> 3)"},
        {kS3, "(s_0 >> 2) + (s_1 >> 1) + (s_2 >> 2)"}};
    auto values = [](const DenseBand& b) { return std::vector<Terms>{b.vb, b.vc, b.vd}; };

    struct Case {
        Rule rule;
        double six_targets; // what the six targets take of the single error (lone-dot rules)
    };
    const std::vector<Case> cases = {
        {{"blank; B1, B2 without dot; B5",
          {of(kB_PassOn)},
          {},
          six("s >> 2", "s >> 1", "0", "s >> 3", "0", "s >> 3")},
         1.0},
        {{"B1 with dot, v <= 128 or q = 0",
          {of(kB_LightCommon), of(kB_LightWide)},
          {},
          with(b1, {{far(-5), "d >> 4"},
                    {far(-3), "d >> 4"},
                    {far(4), "d >> 4"},
                    {far(6), "d >> 4"}})},
         0.75},
        {{"B1 with dot, otherwise",
          {of(kB_LightCommon), of(kB_LightNarrow)},
          {},
          with(b1, {{far(-3), "d >> 3"}, {far(4), "d >> 3"}})},
         0.75},
        {{"B2 with dot, q = 0",
          {of(kB_MediumLightPick0)},
          {},
          with(b1, {{far(-3), "d >> 3"}, {far(4), "d >> 3"}})},
         0.75},
        {{"B2 with dot, q != 0",
          {of(kB_MediumLightPick)},
          {},
          six("d >> 2", "(d >> 2) + (d >> 3)", "0", "d >> 2", "0", "d >> 3")},
         1.0},
        {{"B3 without dot",
          {of(kB_GatedNoDot)},
          {},
          six("s >> 2", "s >> 2", "s >> 3", "s >> 2", "0", "s >> 3")},
         1.0},
        {{"B3 one by one", {kB_Gated.share[0]}, values(kB_Gated), with(b3, sums_b3)}, 0},
        {{"B4", {kB_P.share[0]}, values(kB_P), with(b4, sums_b4_b7)}, 0},
        {{"B6", {kB_Mid.share[0]}, values(kB_Mid), with(b6, sums_b6)}, 0},
        {{"B7, sub-pixel 3 counted, (rand AND 3) != 0",
          {kB_QLow.share[0]},
          values(kB_QLow),
          with(b7set, sums_b4_b7)},
         0},
        {{"B7, sub-pixel 3 counted, (rand AND 3) = 0",
          {kB_QLow.share[1]},
          values(kB_QLow),
          with(b7set0, sums_b4_b7)},
         0},
        {{"B7, sub-pixel 3 not counted",
          {kB_QLow.share[2]},
          values(kB_QLow),
          with(b7unset, sums_b4_b7)},
         0},
        // Above 2688 B7 takes the same terms with other repeat windows.
        {{"B7 above 2688", {kB_QHigh.share[0]}, values(kB_QHigh), with(b7set, sums_b4_b7)}, 0},
    };
    for (const Case& c : cases) {
        expectRowMatches(c.rule);
        if (c.six_targets != 0) {
            EXPECT_EQ(totalOf(c.rule, SE), 1.0) << c.rule.name;
            Rule only_six = c.rule;
            only_six.row.resize(6);
            EXPECT_EQ(totalOf(only_six, SE), c.six_targets) << c.rule.name;
        } else {
            for (int32_t src = E1; src <= E4; ++src) {
                EXPECT_EQ(totalOf(c.rule, src), 1.0) << c.rule.name << " s_" << (src - E1);
            }
        }
    }
}

// --- Dot mode 1x1 -------------------------------------------------------------------------------

// Forms C, D (both values of its switch) and E of the 1x1 four-sub-pixel cases, written out from
// their formulas with g3 = s3 >> 3 and k3 = g3 + (s3 >> 4) expanded: E[x-2] (beyond the old e),
// E[x-1] (beyond c), E[x+3], e, a, b, c, d and the sums of s1..s3. Each error is handed on whole.
TEST(DiffusionTables, OneByOneFourSubPixelForms) {
    auto values = [](const DenseBand& b, Terms vd) { return std::vector<Terms>{b.vb, b.vc, vd}; };
    const std::vector<Rule> rules = {
        {"form C",
         {kA_B1.share[0]},
         values(kA_B1, kA_B1.vd),
         {{kM2, "s_2 >> 3"},
          {far(3), "s_3 >> 3"},
          {kM1, "s_3 >> 3"},
          {kX0, "(s_2 >> 3) + (s_3 >> 3)"},
          {kUp, "(s_2 >> 3) + (s_3 >> 3) + (s_1 >> 2) + (s_1 >> 3)"},
          {kDn, "(s_1 >> 2) + (s_3 >> 3) + (s_3 >> 4)"},
          {kX1, "(s_2 >> 2) + (s_3 >> 3)"},
          {kX2, "(s_3 >> 3) + (s_3 >> 4)"},
          {kS1, "(s_0 >> 2) + (s_0 >> 3)"},
          {kS2, "(s_0 >> 2) + (s_1 >> 2)"},
          {kS3, "(s_0 >> 2) + (s_0 >> 3) + (s_1 >> 3) + (s_2 >> 2) + (s_2 >> 3)"}}},
        // u = s2 >> 1 and z = s2 >> 2.
        {"form D",
         {kA_B2.share[0]},
         values(kA_B2, kA_B2.vd),
         {{kM1, "(s_0 >> 3) + (s_2 >> 2)"},
          {kX0, "(s_2 >> 3) + (s_3 >> 2)"},
          {kDn, "(s_3 >> 2) + (s_1 >> 2)"},
          {kUp, "(s_1 >> 3) + (s_3 >> 2) + (s_1 >> 2)"},
          {kX1, "(s_2 >> 3) + (s_3 >> 3)"},
          {kX2, "s_3 >> 3"},
          {kS1, "s_0 >> 1"},
          {kS2, "(s_0 >> 2) + (s_1 >> 2)"},
          {kS3, "(s_2 >> 1) + (s_0 >> 3) + (s_1 >> 3)"}}},
        // Flag 2 set and (rho AND 2) not 0: u = z = (s2 >> 2) + (s2 >> 3).
        {"form D, switched",
         {kA_B2.share[1]},
         values(kA_B2, kA_B2.vd_alt),
         {{kM1, "(s_0 >> 3) + (s_2 >> 2) + (s_2 >> 3)"},
          {kX0, "(s_2 >> 3) + (s_3 >> 2)"},
          {kDn, "(s_3 >> 2) + (s_1 >> 2)"},
          {kUp, "(s_1 >> 3) + (s_3 >> 2) + (s_1 >> 2)"},
          {kX1, "(s_2 >> 3) + (s_3 >> 3)"},
          {kX2, "s_3 >> 3"},
          {kS1, "s_0 >> 1"},
          {kS2, "(s_0 >> 2) + (s_1 >> 2)"},
          {kS3, "(s_2 >> 2) + (s_2 >> 3) + (s_0 >> 3) + (s_1 >> 3)"}}},
        {"form E",
         {kA_B3.share[0]},
         values(kA_B3, kA_B3.vd),
         {{kM1, "(s_2 >> 2) - (s_2 >> 5)"},
          {kX1, "(s_3 >> 2) + (s_2 >> 2) - (s_2 >> 5)"},
          {kX0, "(s_3 >> 3) + (s_2 >> 2) + (s_2 >> 5)"},
          {kDn, "(s_1 >> 2) + (s_3 >> 2)"},
          {kUp, "(s_3 >> 3) + (s_1 >> 2)"},
          {kX2, "s_3 >> 2"},
          {kS1, "(s_0 >> 2) + (s_0 >> 3)"},
          {kS2, "(s_0 >> 2) + (s_0 >> 3) + (s_1 >> 2)"},
          {kS3, "(s_0 >> 2) + (s_1 >> 2) + (s_2 >> 2) + (s_2 >> 5)"}}},
    };
    for (const Rule& r : rules) {
        expectRowMatches(r);
        for (int32_t src = E1; src <= E4; ++src) {
            EXPECT_EQ(totalOf(r, src), 1.0) << r.name << " s_" << (src - E1);
        }
    }
}

// The 1x1 cases of one error, with err the lone dot's error (d here), g = d >> 3, hh = d >> 4 and
// f = d >> 5, or q = s >> 2 of a cell without a dot: E[x-1] (beyond c), e, a, b, c, d and the
// spread into the row. Each hands on the whole error.
TEST(DiffusionTables, OneByOneOneErrorCases) {
    const std::vector<Rule> rules = {
        {"no dot, empty cell",
         {of(kA_PassOn)},
         {},
         {{kM1, "s >> 2"}, {kX0, "s >> 2"}, {kX2, "s >> 2"}, {kUp, "s >> 2"}}},
        {"light, V > 128",
         {of(kA_LightCommon), kA_LightRows[0]},
         {},
         {{far(-3), "d >> 3"},
          {far(-5), "d >> 4"},
          {far(4), "d >> 4"},
          {far(6), "d >> 4"},
          {kM1, "d >> 3"},
          {kX0, "d >> 3"},
          {kUp, "d >> 3"},
          {kDn, "d >> 4"},
          {kX1, "d >> 3"},
          {kX2, "d >> 3"}}},
        {"light, 64 < V <= 128",
         {of(kA_LightCommon), kA_LightRows[2]},
         {},
         {{far(-3), "d >> 3"},
          {far(-5), "d >> 4"},
          {far(4), "d >> 4"},
          {far(6), "d >> 4"},
          {far(-7), "d >> 4"},
          {far(8), "d >> 4"},
          {kM1, "d >> 3"},
          {kX0, "d >> 3"},
          {kUp, "d >> 3"},
          {kX1, "d >> 4"},
          {kX2, "d >> 3"}}},
        {"light, V <= 64",
         {of(kA_LightCommon), kA_LightRows[3]},
         {},
         {{far(-3), "d >> 3"},
          {far(-5), "d >> 4"},
          {far(4), "d >> 4"},
          {far(6), "d >> 4"},
          {far(-7), "d >> 4"},
          {far(8), "d >> 4"},
          {far(-9), "d >> 5"},
          {far(10), "d >> 5"},
          {kM1, "d >> 3"},
          {kX0, "d >> 3"},
          {kUp, "d >> 3"},
          {kX2, "d >> 3"}}},
        // Q = d >> 2.
        {"heavier, V <= 576 or k = 0",
         {of(kA_MediumLight), of(kA_MediumLightFar)},
         {},
         {{far(-3), "d >> 4"},
          {far(4), "d >> 3"},
          {far(6), "d >> 4"},
          {kM1, "d >> 3"},
          {kX0, "d >> 2"},
          {kUp, "d >> 2"},
          {kX2, "d >> 3"}}},
        {"heavier, V > 576 and k != 0",
         {of(kA_MediumLight), of(kA_MediumLightNear)},
         {},
         {{far(-3), "d >> 4"},
          {far(4), "d >> 3"},
          {kM1, "d >> 3"},
          {kX0, "(d >> 2) + (d >> 4)"},
          {kUp, "d >> 2"},
          {kX2, "d >> 3"}}},
    };
    for (const Rule& r : rules) {
        expectRowMatches(r);
        EXPECT_EQ(totalOf(r, SE), 1.0) << r.name;
    }
}

// --- Dot mode 2x1 -------------------------------------------------------------------------------

// The spread patterns W0 to W3 of a lone dot (eight-plane form and one bit per dot): the spread
// into the row and the seven targets. Each hands on the whole error in sixteenths.
TEST(DiffusionTables, TwoByOneLoneDotPatterns) {
    auto row = [](std::vector<std::pair<int32_t, const char*>> spread, const char* e2,
                  const char* e1, const char* de, const char* dodd, const char* rt,
                  const char* rb, const char* dn) {
        std::vector<std::pair<Target, const char*>> out;
        for (const auto& [k, w] : spread) {
            out.push_back({far(k), w});
        }
        for (const auto& cell : std::vector<std::pair<Target, const char*>>{
                 {kM2, e2}, {kM1, e1}, {kX0, de}, {kX1, dodd}, {kUp, rt}, {kDn, rb}, {kX2, dn}}) {
            out.push_back(cell);
        }
        return out;
    };
    auto sixteenths = [](std::vector<int32_t> at) {
        std::vector<std::pair<int32_t, const char*>> out;
        for (int32_t k : at) {
            out.push_back({k, "d >> 4"});
        }
        return out;
    };
    auto more = [](std::vector<std::pair<int32_t, const char*>> a,
                   std::vector<std::pair<int32_t, const char*>> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Rule> rules = {
        {"W0",
         {kC_Light[0]},
         {},
         row(sixteenths({-11, -9, -7, -5, -3, 4, 6, 8, 10, 12, 14, 16}), "0", "d >> 4", "d >> 4",
             "0", "d >> 4", "0", "d >> 4")},
        {"W1",
         {kC_Light[1]},
         {},
         row(sixteenths({-11, -9, -7, -5, -3, 4, 6, 8, 10, 12}), "0", "d >> 4", "d >> 4",
             "d >> 4", "d >> 4", "d >> 4", "d >> 4")},
        {"W2",
         {kC_Light[2]},
         {},
         row(more(sixteenths({-7, -3, 6, 8}), {{-5, "d >> 3"}, {4, "d >> 3"}}), "0", "d >> 3",
             "d >> 4", "d >> 4", "d >> 3", "d >> 4", "d >> 4")},
        {"W3",
         {kC_Light[3]},
         {},
         row({{-5, "d >> 4"}, {-3, "d >> 3"}, {4, "d >> 1"}}, "0", "d >> 3", "d >> 3", "0",
             "d >> 4", "0", "0")},
        {"pass-through",
         {of(kC_PassOn)},
         {},
         row({}, "0", "(s >> 2) + (s >> 3)", "s >> 3", "0", "(s >> 2) + (s >> 3)", "0", "s >> 3")},
    };
    for (const Rule& r : rules) {
        expectRowMatches(r);
        EXPECT_EQ(totalOf(r, SE), 1.0) << r.name;
    }
}

// --- Repeat windows ----------------------------------------------------------------------------

// The repeat windows of every four-sub-pixel band, sub-pixels 0 to 3, as the rules give them,
// and the windows' values.
TEST(DiffusionTables, RepeatWindowsOfEveryBand) {
    EXPECT_EQ(REPEAT_MASK_02, 0x11u);
    EXPECT_EQ(REPEAT_MASK_03, 0x111u);
    EXPECT_EQ(REPEAT_MASK_12, 0x22u);
    EXPECT_EQ(REPEAT_MASK_13, 0x222u);
    EXPECT_EQ(REPEAT_MASK_22, 0x44u);
    EXPECT_EQ(REPEAT_MASK_23, 0x444u);
    EXPECT_EQ(REPEAT_MASK_32, 0x88u);
    EXPECT_EQ(REPEAT_MASK_33, 0x888u);
    EXPECT_EQ(REPEAT_MASK_03 | REPEAT_MASK_13, 0x333u);
    EXPECT_EQ(REPEAT_MASK_05 | REPEAT_MASK_15, 0x33333u);
    EXPECT_EQ(REPEAT_MASK_25, 0x44444u);
    EXPECT_EQ(REPEAT_MASK_35, 0x88888u);
    struct Case {
        const char* band;
        const DenseBand* table;
        uint32_t window[4];
        Gate gate;
    };
    const Case cases[] = {
        // Dot mode 1x1, eight and ten planes (the plain set).
        {"1x1 form C", &kA8_B1, {0x333, 0x222, 0x444, 0x888}, Gate::None},
        {"1x1 form D", &kA8_B2, {0x111, 0x222, 0x444, 0x888}, Gate::None},
        {"1x1 form E, 6529..10240", &kA_B3Mid, {0x11, 0x22, 0x44, 0x88}, Gate::None},
        {"1x1 form E, otherwise", &kA_B3, {0x111, 0x22, 0x44, 0x88}, Gate::None},
        // Dot mode 1x2.
        {"1x2 B3", &kB_Gated, {0x111, 0x222, 0x444, 0x888}, Gate::R6},
        {"1x2 B4", &kB_P, {0x111, 0x222, 0x444, 0x888}, Gate::R6},
        {"1x2 B6", &kB_Mid, {0x11, 0x22, 0x44, 0x88}, Gate::None},
        {"1x2 B7, v <= 2688", &kB_QLow, {0x111, 0x222, 0x444, 0x888}, Gate::R12},
        {"1x2 B7, v > 2688", &kB_QHigh, {0x11, 0x22, 0x44, 0x88}, Gate::None},
        // Dot mode 2x1, four planes, two bits.
        {"2x1 four-plane B2", &kC4_LD, {0x11111, 0x22222, 0x44444, 0x88888}, Gate::R6},
        {"2x1 four-plane B3, v <= 1600", &kC4_D1Low, {0x33333, 0x222, 0x444, 0x88888}, Gate::R6},
        {"2x1 four-plane B3, v > 1600", &kC4_D1High, {0x333, 0x222, 0x444, 0x888}, Gate::R6},
        {"2x1 four-plane B4", &kC4_D2, {0x111, 0x222, 0x444, 0x888}, Gate::R6},
        {"2x1 B6", &kC_D3Mid, {0x11, 0x22, 0x44, 0x88}, Gate::None},
        {"2x1 B7", &kC_D3, {0x111, 0x22, 0x44, 0x88}, Gate::None},
    };
    for (const Case& c : cases) {
        for (int32_t p = 0; p < 4; ++p) {
            EXPECT_EQ(c.table->mask[p], c.window[p]) << c.band << " sub-pixel " << p;
        }
        EXPECT_EQ(c.table->gate, c.gate) << c.band;
    }
}

} // namespace
} // namespace hl::genB::kern
