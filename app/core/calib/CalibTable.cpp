#include "calib/CalibTable.h"

#include "foundation/Portability.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace hl {

namespace {

// Four doubles side by side (one register where the processor has them, else two).
typedef double Quad __attribute__((vector_size(32)));

// The loops over Quads are compiled twice on x86-64: for processors with 256-bit registers
// and for the rest; the processor picks at load time. Both round every operation alike (no
// fused multiply-add), so the results are those of one value at a time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HL_WIDE_REGISTERS __attribute__((target_clones("avx2", "default")))
#else
#define HL_WIDE_REGISTERS
#endif

// One ink's point list on one side: entry 0 is the paper white, then the ink's patches
// sorted by level (equal levels in measurement order).
struct PointList {
    std::vector<int32_t> level;
    std::vector<double> lab; // 3 per entry
    size_t capacity = 0;     // entries counted for this ink
};

// Counts, paper white and sorted fill of one side.
CoreCode BuildPointLists(const _Mes_Grad& side, int32_t inks, std::vector<PointList>& lists) {
    const size_t patches = static_cast<size_t>(side.num);
    const size_t inkCount = static_cast<size_t>(inks);
    lists.assign(inkCount, PointList{});
    for (auto& list : lists) {
        list.capacity = 1; // room for the paper white
    }

    // Count: a patch belongs to the first ink whose level is not 0.
    for (size_t p = 0; p < patches; ++p) {
        const int32_t* row = side.grad.data() + p * inkCount;
        for (size_t k = 0; k < inkCount; ++k) {
            if (row[k] < 0 || row[k] >= kGradCount) {
                return kGencalBadLevel;
            }
        }
        for (size_t k = 0; k < inkCount; ++k) {
            if (row[k] != 0) {
                ++lists[k].capacity;
                break;
            }
        }
    }

    // Paper white: the average of all patches without ink.
    double white[3] = {0.0, 0.0, 0.0};
    int32_t whites = 0;
    for (size_t p = 0; p < patches; ++p) {
        const int32_t* row = side.grad.data() + p * inkCount;
        if (std::all_of(row, row + inkCount, [](int32_t v) { return v == 0; })) {
            for (int c = 0; c < 3; ++c) {
                white[c] += side.lab[p * 3 + static_cast<size_t>(c)];
            }
            ++whites;
        }
    }
    if (whites == 0) {
        return kGencalNoPaperWhite;
    }
    for (double& w : white) {
        w /= whites;
    }
    for (auto& list : lists) {
        list.level.reserve(list.capacity);
        list.lab.reserve(list.capacity * 3);
        list.level.push_back(0);
        list.lab.insert(list.lab.end(), white, white + 3);
    }

    // Fill by insertion from the end: stable ascending order of levels.
    for (size_t p = 0; p < patches; ++p) {
        const int32_t* row = side.grad.data() + p * inkCount;
        size_t k = 0;
        while (k < inkCount && row[k] == 0) {
            ++k;
        }
        if (k == inkCount) {
            continue;
        }
        PointList& list = lists[k];
        if (list.level.size() >= list.capacity) {
            return kGencalTooManyPoints;
        }
        const int32_t level = row[k];
        const double* lab = side.lab.data() + p * 3;
        size_t pos = list.level.size();
        list.level.push_back(level);
        list.lab.insert(list.lab.end(), lab, lab + 3);
        while (pos > 0 && list.level[pos - 1] > level) {
            list.level[pos] = list.level[pos - 1];
            std::copy_n(&list.lab[(pos - 1) * 3], 3, &list.lab[pos * 3]);
            --pos;
        }
        list.level[pos] = level;
        std::copy_n(lab, 3, &list.lab[pos * 3]);
    }
    return kCoreOK;
}

// Whether the ink's colours on this side follow its levels: the colour of its highest level lies
// at least kMinInkColourChange from the paper white, and no nearer to it than the colour of its
// lowest level. A list with the paper white alone does not.
bool FollowsItsLevels(const PointList& list) {
    const size_t n = list.level.size();
    if (n <= 1) {
        return false;
    }
    const auto fromWhite = [&list](size_t k) {
        const double* white = list.lab.data();
        const double* p = list.lab.data() + 3 * k;
        const double dL = p[0] - white[0];
        const double da = p[1] - white[1];
        const double db = p[2] - white[2];
        return dL * dL + da * da + db * db;
    };
    const double highest = fromWhite(n - 1);
    return highest >= kMinInkColourChange * kMinInkColourChange && highest >= fromWhite(1);
}

bool SideIsConsistent(const _Mes_Grad* side, int32_t inks) {
    if (side == nullptr || side->num < 0) {
        return false;
    }
    const size_t n = static_cast<size_t>(side->num);
    return side->lab.size() >= n * 3 && side->grad.size() >= n * static_cast<size_t>(inks);
}

// One ink's outcome: its result, and whether its table was written, which then counts towards
// the average distance.
struct InkResult {
    CoreCode rc = kCoreOK;
    bool tableWritten = false;
    double average = 0.0;
};

// The table of one ink (G = 256 x P entries) from its target and sample point lists; responds
// tells whether the ink's colours follow its levels as measured, before any correction.
InkResult ComputeInk(const PointList& t, const PointList& s, bool responds, int32_t P,
                     int32_t* table) {
    const int32_t G = kGradCount * P;
    const int32_t limit = (kGradCount - 1) * P;
    InkResult result;
    if (t.level.size() <= 1) {
        return result; // no measured patches: the table stays zero
    }
    // An ink that does not change the colour, or whose colour moves back to the paper as its
    // level rises, has no tone curve to match: the match would pick among measuring noise, or
    // run backwards, and still report a good average.
    if (!responds) {
        result.rc = kGencalNoResponse;
        return result;
    }
    // Both curves are written in full by Interpolate.
    const size_t values = static_cast<size_t>(G) * 3;
    const std::unique_ptr<double[]> f(new double[values]);
    const std::unique_ptr<double[]> g(new double[values]);
    if (const CoreCode rc = Interpolate(f.get(), P, kGradCount, t.lab.data(), t.level.data(),
                                        static_cast<int32_t>(t.level.size()), 3, kPolyOrder);
        rc != kCoreOK) {
        result.rc = rc;
        return result;
    }
    if (const CoreCode rc = Interpolate(g.get(), P, kGradCount, s.lab.data(), s.level.data(),
                                        static_cast<int32_t>(s.level.size()), 3, kPolyOrder);
        rc != kCoreOK) {
        result.rc = rc;
        return result;
    }
    // A value that is not a number (measured so, or from a paper white without lightness in
    // the correction) is never nearest to anything: the match would leave a table of ones
    // with an average of 1000 and still report success.
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!std::all_of(f.get(), f.get() + values, finite) ||
        !std::all_of(g.get(), g.get() + values, finite)) {
        result.rc = kGencalNotFinite;
        return result;
    }
    gentable(f.get(), g.get(), table, G, 3, limit, &result.average);
    for (int32_t i = 0; i < G; ++i) {
        table[i] = std::min(table[i], limit);
    }
    // The table itself may fall where the target colours leave the sample curve (a reference
    // beyond the printer's reach, light tints moved by the paper-white correction): that is the
    // nearest match, not a missing response.
    result.tableWritten = true;
    return result;
}

} // namespace

CoreCode generate_Table(int32_t* const* tables, _gt_calib calib, double* aveDeltaE) {
    return gencal(tables, calib, aveDeltaE);
}

CoreCode gencal(int32_t* const* tables, _gt_calib calib, double* aveDeltaE, WorkerPool& pool) {
    const int32_t P = calib.precision;
    const int32_t inks = calib.ink_num;
    if (tables == nullptr || P < 1 || P > kMaxPrecision || inks < 1 || inks > 16 ||
        calib.lab_dim != 3 || !SideIsConsistent(calib.target, inks) ||
        !SideIsConsistent(calib.sample, inks)) {
        return kGencalBadParameter;
    }
    for (int32_t k = 0; k < inks; ++k) {
        if (tables[k] == nullptr) {
            return kGencalBadParameter;
        }
    }
    const int32_t G = kGradCount * P;

    try {
        std::vector<PointList> target;
        std::vector<PointList> sample;
        if (const CoreCode rc = BuildPointLists(*calib.target, inks, target); rc != kCoreOK) {
            return rc;
        }
        if (const CoreCode rc = BuildPointLists(*calib.sample, inks, sample); rc != kCoreOK) {
            return rc;
        }

        // Judged on the colours as measured: the paper-white correction moves every sample
        // point by its own amount and could make an ink that printed nothing look like one.
        std::vector<char> responds(static_cast<size_t>(inks));
        for (size_t k = 0; k < responds.size(); ++k) {
            responds[k] = FollowsItsLevels(target[k]) && FollowsItsLevels(sample[k]);
        }

        // Paper-white correction, only when both scale factors are set.
        double pa = calib.ext[0];
        double pb = calib.ext[1];
        const double sa = calib.ext[2];
        const double sb = calib.ext[3];
        if (sa != 0.0 && sb != 0.0) {
            const auto finite = [](double v) { return std::isfinite(v); };
            if (!finite(pa) || !finite(pb) || !finite(sa) || !finite(sb) || pa < 0.0 || pb < 0.0 ||
                sa < 0.0 || sa > 200.0 || sb < 0.0 || sb > 200.0) {
                return kGencalBadThresholds;
            }
            if (pa == 0.0) {
                pa = 100.0;
            }
            if (pb == 0.0) {
                pb = 100.0;
            }
            const double thresholds[4] = {pa, pb, sa, sb};
            for (int32_t k = 0; k < inks; ++k) {
                // Each sample point is corrected against the target point of the same index.
                if (sample[k].level.size() > target[k].level.size()) {
                    return kGencalTooManyPoints;
                }
                mes_adjust(sample[k].lab.data(), target[k].lab.data(), thresholds,
                           static_cast<int32_t>(sample[k].level.size()), 3);
            }
        }

        // The inks are independent: each is computed by its own worker into its own table,
        // and the results are taken in ink order as one ink after another would give them.
        std::vector<InkResult> results(static_cast<size_t>(inks));
        // Written in full by the match before they are read.
        std::vector<std::unique_ptr<int32_t[]>> scratch(static_cast<size_t>(inks));
        // Inks without measured patches have nothing to compute.
        const auto measured = static_cast<int32_t>(std::count_if(
            target.begin(), target.end(), [](const PointList& t) { return t.level.size() > 1; }));
        // On up to one thread per measured ink, no more than the processors the process may run on.
        pool.forEach(inks, std::min(measured, UsableProcessors()), [&](int32_t k) {
            InkResult& result = results[static_cast<size_t>(k)];
            try {
                scratch[static_cast<size_t>(k)].reset(new int32_t[static_cast<size_t>(G)]);
                result = ComputeInk(target[static_cast<size_t>(k)], sample[static_cast<size_t>(k)],
                                    responds[static_cast<size_t>(k)] != 0, P,
                                    scratch[static_cast<size_t>(k)].get());
            } catch (const std::bad_alloc&) {
                result = InkResult{kCoreNoMemory};
            }
        });
        double sum = 0.0;
        int32_t counted = 0;
        for (int32_t k = 0; k < inks; ++k) {
            const InkResult& result = results[static_cast<size_t>(k)];
            if (result.rc != kCoreOK) {
                return result.rc; // its table and the later inks' tables stay as they were
            }
            if (result.tableWritten) {
                std::copy_n(scratch[static_cast<size_t>(k)].get(), G, tables[k]);
                sum += result.average;
                ++counted;
            }
        }
        // With no computed ink there is no average distance: that is no calibration.
        if (counted == 0) {
            return kGencalNoInk;
        }
        if (aveDeltaE != nullptr) {
            *aveDeltaE = sum / counted;
        }
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    return kCoreOK;
}

int32_t mes_adjust(double* sampleLab, const double* targetLab, const double* thresholds, int32_t n,
                   int32_t dim) {
    if (dim != 3) {
        return 1;
    }
    if (n <= 0) {
        return 0;
    }
    const double pa = thresholds[0];
    const double pb = thresholds[1];
    const double sa = thresholds[2];
    const double sb = thresholds[3];
    const double* t0 = targetLab;
    double* s0 = sampleLab;
    const double dL = t0[0] - s0[0];
    const double da = t0[1] - s0[1];
    const double db = t0[2] - s0[2];
    // From the last point down, so the paper white changes last.
    for (int32_t i = n - 1; i >= 0; --i) {
        double* si = sampleLab + 3 * i;
        const double* ti = targetLab + 3 * i;
        const double w = si[0] / s0[0];
        if (pa > std::fabs(si[1])) {
            si[1] += da * (pa - std::fabs(si[1])) * w / pa + w * dL * si[1] / sa;
        }
        if (pb > std::fabs(si[2])) {
            si[2] += db * (pb - std::fabs(si[2])) * w / pb + w * dL * si[2] / sb;
        }
        si[0] += dL * ti[0] / t0[0];
    }
    return 0;
}

int32_t gauss_Method(const double* x, const double* y, int32_t count, int32_t order, double* coef) {
    if (order < 1 || order > kPolyOrder) {
        return 1;
    }
    const int32_t powers = 2 * order - 1;
    double sx[2 * kPolyOrder - 1] = {};
    double sxy[kPolyOrder] = {};
    for (int32_t p = 0; p < count; ++p) {
        double xp = 1.0;
        for (int32_t e = 0; e < powers; ++e) {
            sx[e] += xp;
            if (e < order) {
                sxy[e] += y[p] * xp;
            }
            xp *= x[p];
        }
    }
    // Normal equations, solved by elimination without pivoting.
    double a[kPolyOrder][kPolyOrder + 1];
    for (int32_t r = 0; r < order; ++r) {
        for (int32_t c = 0; c < order; ++c) {
            a[r][c] = sx[r + c];
        }
        a[r][order] = sxy[r];
    }
    for (int32_t k = 0; k < order; ++k) {
        if (a[k][k] == 0.0 || !std::isfinite(a[k][k])) {
            return 1;
        }
        for (int32_t r = k + 1; r < order; ++r) {
            const double factor = a[r][k] / a[k][k];
            for (int32_t c = k; c <= order; ++c) {
                a[r][c] -= factor * a[k][c];
            }
        }
    }
    for (int32_t r = order - 1; r >= 0; --r) {
        double v = a[r][order];
        for (int32_t c = r + 1; c < order; ++c) {
            v -= a[r][c] * coef[c];
        }
        coef[r] = v / a[r][r];
    }
    return 0;
}

namespace {

// Whether some step between neighbours of the G values is below -1.0 or above 1.0 (a step
// that is not a number is neither).
HL_WIDE_REGISTERS bool HasSteepStep(const double* curve, int32_t G) {
    const Quad none = {0.0, 0.0, 0.0, 0.0};
    Quad lowest = none;
    Quad highest = none;
    int32_t i = 0;
    for (; i + 4 < G; i += 4) {
        Quad a;
        Quad b;
        std::memcpy(&a, curve + i, sizeof a);
        std::memcpy(&b, curve + i + 1, sizeof b);
        const Quad step = b - a;
        lowest = step < lowest ? step : lowest;
        highest = step > highest ? step : highest;
    }
    bool steep = false;
    for (int c = 0; c < 4; ++c) {
        steep |= lowest[c] < -1.0 || highest[c] > 1.0;
    }
    for (; i + 1 < G; ++i) {
        const double step = curve[i + 1] - curve[i];
        steep |= step < -1.0 || step > 1.0;
    }
    return steep;
}

} // namespace

bool Section_Mono_Check(const double* curve, int32_t G, const int32_t* levels, int32_t n, int32_t P,
                        uint8_t* flags) {
    enum Direction { kFlat, kRising, kFalling };
    bool any = false;
    if (n > 0) {
        flags[0] = 0;
    }
    // Only a step of more than 1.0 either way can flag a section; smooth curves have none.
    if (!HasSteepStep(curve, G)) {
        std::fill_n(flags, std::max(n, 0), uint8_t{0});
        return false;
    }
    for (int32_t j = 1; j < n; ++j) {
        flags[j] = 0;
        const int32_t start = P * levels[j - 1];
        const int32_t end = P * levels[j];
        if (start + 1 > G - 1) {
            continue;
        }
        const double first = curve[start + 1] - curve[start];
        Direction dir = first < 0.0 ? kFalling : (first > 0.0 ? kRising : kFlat);
        for (int32_t i = start + 1; i < end && i + 1 <= G - 1; ++i) {
            const double step = curve[i + 1] - curve[i];
            if (dir == kFlat) {
                if (step < 0.0) {
                    dir = kFalling;
                } else if (step > 0.0) {
                    dir = kRising;
                }
            } else if ((dir == kRising && step < -1.0) || (dir == kFalling && step > 1.0)) {
                flags[j] = 1;
                any = true;
                break;
            }
        }
    }
    return any;
}

void maketable(const double* x, const double* y, double* z, int32_t n) {
    if (n < 2) {
        return;
    }
    z[0] = 0.0;
    z[n - 1] = 0.0;
    if (n == 2) {
        return;
    }
    // Work arrays of this call only.
    std::vector<double> h(static_cast<size_t>(n));
    std::vector<double> d(static_cast<size_t>(n));
    for (int32_t i = 0; i < n - 1; ++i) {
        h[i] = x[i + 1] - x[i];
        d[i + 1] = (y[i + 1] - y[i]) / h[i];
    }
    z[1] = d[2] - d[1] - h[0] * z[0];
    d[1] = 2.0 * (x[2] - x[0]);
    for (int32_t i = 1; i < n - 2; ++i) {
        const double t = h[i] / d[i];
        z[i + 1] = d[i + 2] - d[i + 1] - z[i] * t;
        d[i + 1] = 2.0 * (x[i + 2] - x[i]) - h[i] * t;
    }
    z[n - 2] -= h[n - 2] * z[n - 1];
    for (int32_t i = n - 2; i > 0; --i) {
        z[i] = (z[i] - h[i] * z[i + 1]) / d[i];
    }
}

double spline(double t, const double* x, const double* y, const double* z, int32_t n) {
    int32_t i = 0;
    int32_t j = n - 1;
    while (i < j) {
        const int32_t k = (i + j) / 2;
        if (x[k] < t) {
            i = k + 1;
        } else {
            j = k;
        }
    }
    if (i > 0) {
        --i;
    }
    const double h = x[i + 1] - x[i];
    const double d = t - x[i];
    return y[i] + d * ((y[i + 1] - y[i]) / h - h * (2.0 * z[i] + z[i + 1]) +
                       d * (3.0 * z[i] + d * (z[i + 1] - z[i]) / h));
}

namespace {

// Evaluates the polynomial with `order` coefficients (lowest first) at count points, by
// Horner's rule as one point at a time would, 32 points side by side.
HL_WIDE_REGISTERS void EvaluatePolynomial(const double* coef, int32_t order, const double* t,
                                          double* out, int32_t count) {
    constexpr int32_t kQuads = 8; // independent chains in flight
    constexpr int32_t kStep = 4 * kQuads;
    int32_t i = 0;
    for (; i + kStep <= count; i += kStep) {
        Quad v[kQuads];
#pragma GCC unroll 8
        for (Quad& value : v) {
            value = Quad{coef[order - 1], coef[order - 1], coef[order - 1], coef[order - 1]};
        }
        for (int32_t e = order - 2; e >= 0; --e) {
            // Unrolled, so that the chains stay in registers.
#pragma GCC unroll 8
            for (int32_t k = 0; k < kQuads; ++k) {
                Quad x;
                std::memcpy(&x, t + i + 4 * k, sizeof x);
                v[k] = v[k] * x + coef[e];
            }
        }
        std::memcpy(out + i, v, sizeof v);
    }
    for (; i < count; ++i) {
        double v = coef[order - 1];
        for (int32_t e = order - 2; e >= 0; --e) {
            v = v * t[i] + coef[e];
        }
        out[i] = v;
    }
}

// Evaluates the spline through knots first..last at levels from..to (P sub-steps each).
void EvaluateSpline(double* curve, int32_t G, const int32_t* levels, const double* y, int32_t first,
                    int32_t last, int32_t from, int32_t to, int32_t P) {
    const int32_t count = last - first + 1;
    std::vector<double> x(static_cast<size_t>(count));
    std::vector<double> z(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        x[k] = levels[first + k];
    }
    maketable(x.data(), y + first, z.data(), count);
    for (int32_t l = from; l <= to; ++l) {
        for (int32_t m = 0; m < P; ++m) {
            const int32_t index = P * l + m;
            if (index >= G) {
                return;
            }
            curve[index] =
                spline(l + static_cast<double>(m) / P, x.data(), y + first, z.data(), count);
        }
    }
}

} // namespace

void spline_Method(double* curve, int32_t G, const int32_t* levels, const double* y, int32_t n,
                   int32_t P) {
    EvaluateSpline(curve, G, levels, y, 0, n - 1, levels[0], levels[n - 1], P);
}

void subspline_Method(double* curve, int32_t G, const int32_t* levels, const double* y, int32_t n,
                      int32_t P, const uint8_t* flags) {
    for (int32_t j = 1; j < n; ++j) {
        if (flags[j] == 0) {
            continue;
        }
        int32_t first = j - 3;
        int32_t last = j + 2;
        if (j <= 2) {
            first = 0;
        } else if (j > n - 3) {
            last = n - 1;
        }
        first = std::max(first, 0);
        last = std::min(last, n - 1);
        EvaluateSpline(curve, G, levels, y, first, last, levels[j - 1], levels[j], P);
    }
}

void subline_Method(double* curve, int32_t /*G*/, const int32_t* levels, const double* y, int32_t n,
                    int32_t P, const uint8_t* flags) {
    for (int32_t j = 1; j < n; ++j) {
        if (flags[j] == 0) {
            continue;
        }
        const int32_t start = P * levels[j - 1];
        const int32_t span = P * (levels[j] - levels[j - 1]);
        for (int32_t s = 1; s < span; ++s) {
            curve[start + s] = y[j - 1] + (y[j] - y[j - 1]) * s / span;
        }
    }
}

CoreCode Interpolate(double* curve, int32_t P, int32_t grad, const double* lab,
                     const int32_t* levels, int32_t n, int32_t dim, int32_t order) {
    const int32_t G = P * grad;
    // Knots of the spline steps: the distinct levels (patches printed at the same level
    // share one knot; two knots at one level would divide by a zero interval).
    std::vector<int32_t> knots;
    knots.reserve(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        if (knots.empty() || knots.back() != levels[k]) {
            knots.push_back(levels[k]);
        }
    }
    const int32_t nk = static_cast<int32_t>(knots.size());
    // The polynomial needs as many distinct levels as it has coefficients.
    if (nk < order) {
        return kGencalTooFewLevels;
    }

    // Fit data: the points, and both end points five more times.
    const int32_t fitCount = n + 10;
    std::vector<double> fx(static_cast<size_t>(fitCount));
    std::vector<double> fy(static_cast<size_t>(fitCount));
    for (int32_t k = 0; k < n; ++k) {
        fx[k] = levels[k];
    }
    for (int32_t k = 0; k < 5; ++k) {
        fx[n + k] = levels[0];
        fx[n + 5 + k] = levels[n - 1];
    }

    // The grid's levels l + m / P.
    // Work arrays that are written in full before they are read are left uninitialised.
    const std::unique_ptr<double[]> grid(new double[static_cast<size_t>(G)]);
    for (int32_t m = 0; m < P; ++m) {
        const double fraction = static_cast<double>(m) / P;
        for (int32_t l = 0; l < grad; ++l) {
            grid[static_cast<size_t>(P * l + m)] = l + fraction;
        }
    }
    // One plane of G values per component, interleaved into the curve at the end.
    const std::unique_ptr<double[]> planes(
        new double[static_cast<size_t>(G) * static_cast<size_t>(dim)]);
    std::vector<double> candidate; // for the spline steps only
    std::vector<double> ky(static_cast<size_t>(nk));
    std::vector<uint8_t> flags(static_cast<size_t>(nk));
    std::vector<uint8_t> flags2(static_cast<size_t>(nk));
    double coef[kPolyOrder];
    for (int32_t c = 0; c < dim; ++c) {
        double* poly = planes.get() + static_cast<size_t>(c) * static_cast<size_t>(G);
        for (int32_t k = 0; k < n; ++k) {
            fy[k] = lab[k * dim + c];
        }
        for (int32_t k = 0; k < 5; ++k) {
            fy[n + k] = lab[c];
            fy[n + 5 + k] = lab[(n - 1) * dim + c];
        }
        if (gauss_Method(fx.data(), fy.data(), fitCount, order, coef) != 0) {
            return kGencalTooFewLevels;
        }
        EvaluatePolynomial(coef, order, grid.get(), poly, G);

        if (Section_Mono_Check(poly, G, knots.data(), nk, P, flags.data())) {
            for (int32_t k = 0; k < nk; ++k) {
                ky[k] = poly[P * knots[k]];
            }
            candidate.assign(poly, poly + G);
            spline_Method(candidate.data(), G, knots.data(), ky.data(), nk, P);
            if (!Section_Mono_Check(candidate.data(), G, knots.data(), nk, P, flags2.data())) {
                std::copy(candidate.begin(), candidate.end(), poly);
            } else {
                subspline_Method(poly, G, knots.data(), ky.data(), nk, P, flags.data());
                if (Section_Mono_Check(poly, G, knots.data(), nk, P, flags2.data())) {
                    subline_Method(poly, G, knots.data(), ky.data(), nk, P, flags2.data());
                }
            }
        }
    }
    for (int32_t i = 0; i < G; ++i) {
        for (int32_t c = 0; c < dim; ++c) {
            curve[i * dim + c] = planes[static_cast<size_t>(c) * static_cast<size_t>(G) + i];
        }
    }
    return kCoreOK;
}

namespace {

// Distance exactly as the match defines it.
inline double Distance(const double* a, const double* b) {
    const double dL = a[0] - b[0];
    const double da = a[1] - b[1];
    const double db = a[2] - b[2];
    return std::sqrt(dL * dL + da * da + db * db);
}

inline double Dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Whether all three coordinates are numbers (x * 0 is 0 for every finite x, else not a number).
inline bool AllFinite(const double* p) {
    return p[0] * 0.0 + p[1] * 0.0 + p[2] * 0.0 == 0.0;
}

// Squared distances within this relative margin of a best squared distance may round to
// the same distance; beyond it their distance is certainly larger.
constexpr double kSquareMargin = 1.0 + 1e-12;
// Relative room, and absolute room per unit of the coordinates' magnitude, for the rounding
// of every bound: far above the rounding of a distance, far below the distances that matter.
constexpr double kRoom = 1e-9;

// The largest squared distance from the segment a + t dir (0 <= t <= 1, inverse = 1 / |dir|^2,
// 0 for a point) among count points given coordinate by coordinate, four at a time.
HL_WIDE_REGISTERS double FarthestFromSegmentSq(const double* a, const double* dir, double inverse,
                                               const double* xs, const double* ys, const double* zs,
                                               int32_t count) {
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    const Quad one = {1.0, 1.0, 1.0, 1.0};
    Quad farthest = zero;
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        Quad x;
        Quad y;
        Quad z;
        std::memcpy(&x, xs + k, sizeof x);
        std::memcpy(&y, ys + k, sizeof y);
        std::memcpy(&z, zs + k, sizeof z);
        const Quad w0 = x - a[0];
        const Quad w1 = y - a[1];
        const Quad w2 = z - a[2];
        Quad t = (w0 * dir[0] + w1 * dir[1] + w2 * dir[2]) * inverse;
        t = t < zero ? zero : (t > one ? one : t);
        const Quad r0 = w0 - t * dir[0];
        const Quad r1 = w1 - t * dir[1];
        const Quad r2 = w2 - t * dir[2];
        const Quad sq = r0 * r0 + r1 * r1 + r2 * r2;
        farthest = sq > farthest ? sq : farthest;
    }
    double result = 0.0;
    for (int c = 0; c < 4; ++c) {
        result = farthest[c] > result ? farthest[c] : result;
    }
    for (; k < count; ++k) {
        const double w0 = xs[k] - a[0];
        const double w1 = ys[k] - a[1];
        const double w2 = zs[k] - a[2];
        double t = (w0 * dir[0] + w1 * dir[1] + w2 * dir[2]) * inverse;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double r0 = w0 - t * dir[0];
        const double r1 = w1 - t * dir[1];
        const double r2 = w2 - t * dir[2];
        const double sq = r0 * r0 + r1 * r1 + r2 * r2;
        result = sq > result ? sq : result;
    }
    return result;
}

// A run of points as a capsule: the segment from a to a + dir and a slack such that every
// point of the run lies within the slack of the segment.
struct Capsule {
    double a[3] = {0.0, 0.0, 0.0};
    double dir[3] = {0.0, 0.0, 0.0};
    double inverse = 0.0; // 1 / |dir|^2, 0 for a segment of one point
    double slack = 0.0;

    void Span(double x0, double y0, double z0, double x1, double y1, double z1) {
        a[0] = x0;
        a[1] = y0;
        a[2] = z0;
        dir[0] = x1 - x0;
        dir[1] = y1 - y0;
        dir[2] = z1 - z0;
        const double length = Dot(dir, dir);
        inverse = length > 0.0 ? 1.0 / length : 0.0;
    }

    // Squared distance of q from the segment; its nearest point goes to `nearest`.
    double DistanceSq(const double* q, double* nearest) const {
        const double w[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
        double t = Dot(w, dir) * inverse;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        double sq = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double r = w[c] - t * dir[c];
            sq += r * r;
            nearest[c] = q[c] - r;
        }
        return sq;
    }

    // The largest squared distance from the segment among count points given coordinate by
    // coordinate.
    double FarthestSq(const double* xs, const double* ys, const double* zs, int32_t count) const {
        return FarthestFromSegmentSq(a, dir, inverse, xs, ys, zs, count);
    }

    // The largest and least value of axis . p over the capsule (axis of unit length).
    double MaxAlong(const double* axis) const {
        const double atA = Dot(axis, a);
        const double atB = atA + Dot(axis, dir);
        return (atA > atB ? atA : atB) + slack;
    }
    double MinAlong(const double* axis) const {
        const double atA = Dot(axis, a);
        const double atB = atA + Dot(axis, dir);
        return (atA < atB ? atA : atB) - slack;
    }
};

// Consecutive target points matched together: they lie close together and nearly on a line.
// Each keeps the best sample point found so far.
struct TargetBlock {
    static constexpr int32_t kSize = 16;

    int32_t count = 0;          // finite target points in the block
    int32_t offset[kSize] = {}; // their offsets in the block
    double x[kSize] = {};       // their coordinates
    double y[kSize] = {};
    double z[kSize] = {};
    double margin[kSize] = {}; // room for rounding at this point
    double bestD[kSize] = {};  // distance of the best sample point, 1000 before one is found
    double bound[kSize] = {};  // squared distances above this cannot tie the best
    double reach[kSize] = {};  // sample points farther than this cannot tie the best
    int32_t bestJ[kSize] = {};
    bool found[kSize] = {};
    Capsule capsule;         // holds every point of the block
    double reachOfAll = 0.0; // the largest reach

    // Sets up the block of target points first .. first + n - 1 (dim values each); scale is
    // the largest coordinate magnitude of the sample points.
    void Start(const double* target, int32_t first, int32_t n, int32_t dim, double scale) {
        constexpr double kStart = 1000.0;
        count = 0;
        for (int32_t k = 0; k < n; ++k) {
            const double* fi = target + static_cast<size_t>(first + k) * dim;
            if (!AllFinite(fi)) {
                continue; // nothing is nearer than 1000
            }
            const int32_t q = count++;
            offset[q] = k;
            x[q] = fi[0];
            y[q] = fi[1];
            z[q] = fi[2];
            // Points farther than the best distance and this cannot tie it, even after rounding.
            margin[q] = kRoom * (1.0 + scale +
                                 std::max({std::fabs(x[q]), std::fabs(y[q]), std::fabs(z[q])}));
            bestD[q] = kStart;
            bound[q] = kStart * kStart * kSquareMargin;
            reach[q] = kStart * (1.0 + kRoom) + margin[q];
            bestJ[q] = 1;
            found[q] = false;
        }
        std::fill(reach + count, reach + kSize, 0.0);
        if (count == 0) {
            return;
        }
        capsule.Span(x[0], y[0], z[0], x[count - 1], y[count - 1], z[count - 1]);
        const double room = *std::max_element(margin, margin + count);
        capsule.slack = std::sqrt(capsule.FarthestSq(x, y, z, count)) * (1.0 + kRoom) + room;
        UpdateReach();
    }

    void UpdateReach() {
        // Four running maxima side by side; the entries past the count are 0.
        static_assert(kSize == 16, "the block is four quads");
        Quad part[4];
        std::memcpy(part, reach, sizeof part);
        const Quad low = part[1] > part[0] ? part[1] : part[0];
        const Quad high = part[3] > part[2] ? part[3] : part[2];
        const Quad all = high > low ? high : low;
        reachOfAll = std::max({all[0], all[1], all[2], all[3]});
    }

    // Sample point j at squared distance sq from point q: taken when strictly nearer than
    // the best, or as near and lower.
    void Consider(int32_t q, int32_t j, double sq) {
        if (!(sq <= bound[q])) {
            return;
        }
        const double d = std::sqrt(sq);
        if (d < bestD[q] || (found[q] && d == bestD[q] && j < bestJ[q])) {
            bestD[q] = d;
            bestJ[q] = j;
            found[q] = true;
            bound[q] = sq * kSquareMargin;
            reach[q] = d * (1.0 + kRoom) + margin[q];
        }
    }
};

constexpr int32_t kRun = 16; // sample points per run

// Matches the block's points against one run of kRun sample points given coordinate by
// coordinate (xs, ys, zs) with their sample indexes. Every point of the run lies at least
// `least` along the unit vector `axis`, so a target point q farther than its reach below
// that (least - axis . q > reach) is passed over.
HL_WIDE_REGISTERS void ScanRun(const double* xs, const double* ys, const double* zs,
                               const int32_t* indexes, const double* axis, double least,
                               TargetBlock& block) {
    static_assert(kRun == 16, "the run is four quads");
    Quad px[4];
    Quad py[4];
    Quad pz[4];
    std::memcpy(px, xs, sizeof px);
    std::memcpy(py, ys, sizeof py);
    std::memcpy(pz, zs, sizeof pz);
    // The block's points within reach of the run along the axis, four at a time.
    static_assert(TargetBlock::kSize == 16, "the block is four quads");
    uint32_t within = 0;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        Quad x;
        Quad y;
        Quad z;
        Quad reach;
        std::memcpy(&x, block.x + 4 * k, sizeof x);
        std::memcpy(&y, block.y + 4 * k, sizeof y);
        std::memcpy(&z, block.z + 4 * k, sizeof z);
        std::memcpy(&reach, block.reach + 4 * k, sizeof reach);
        // Comparisons with a value that is not a number are false: such a point is scanned.
        const auto beyond = least - (axis[0] * x + axis[1] * y + axis[2] * z) > reach;
        for (int c = 0; c < 4; ++c) {
            within |= static_cast<uint32_t>(beyond[c] == 0) << (4 * k + c);
        }
    }
    within &= (uint32_t{1} << block.count) - 1;
    for (; within != 0; within &= within - 1) {
        const int q = std::countr_zero(within);
        const double qx = block.x[q];
        const double qy = block.y[q];
        const double qz = block.z[q];
        // The same operations as the plain scan, four points at a time.
        Quad sq[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const Quad dL = qx - px[k];
            const Quad da = qy - py[k];
            const Quad db = qz - pz[k];
            sq[k] = dL * dL + da * da + db * db;
        }
        // The least squared distance, by halves. Padding points are infinitely far; no
        // squared distance is not a number.
        const Quad low = sq[1] < sq[0] ? sq[1] : sq[0];
        const Quad high = sq[3] < sq[2] ? sq[3] : sq[2];
        const Quad all = high < low ? high : low;
        const double pair0 = all[1] < all[0] ? all[1] : all[0];
        const double pair1 = all[3] < all[2] ? all[3] : all[2];
        const double nearest = pair1 < pair0 ? pair1 : pair0;
        if (!(nearest <= block.bound[q])) {
            continue;
        }
        // The run's best is its lowest point at the least distance. Points beyond the margin of
        // the least squared distance are certainly farther; within it, nearly always the first
        // is the point of the least squared distance itself.
        const double accept = nearest * kSquareMargin;
        const double* values = reinterpret_cast<const double*>(sq);
        int k = 0;
        while (!(values[k] <= accept &&
                 (values[k] == nearest || std::sqrt(values[k]) == std::sqrt(nearest)))) {
            ++k;
        }
        block.Consider(q, indexes[k], values[k]);
    }
}

// The finite sample points in index order, in runs of kRun consecutive points stored
// coordinate by coordinate, with a binary tree over the runs. Every node is a capsule round
// its points: consecutive points of a tone curve lie close together and nearly on a line, so
// the capsules are thin. A node also keeps a separating axis, a unit vector n, with the least
// value of n . p over its points: for any target point q, that least value less n . q is a
// lower bound of the distance from q to every point of the node. The axis found for one block
// of target points mostly serves the next as well, which lies beside it, so most nodes are
// passed over with two dot products.
class SampleIndex {
public:
    SampleIndex(const double* sample, int32_t G, int32_t dim) {
        const int32_t capacity = std::max(G - 1, 0);
        while ((int32_t{1} << m_levels) * kRun < capacity) {
            ++m_levels;
        }
        m_leaves = int32_t{1} << m_levels;
        // Padding points are infinitely far: they are never nearer than anything.
        const size_t padded = static_cast<size_t>(m_leaves) * kRun;
        const double far = std::numeric_limits<double>::infinity();
        m_x.assign(padded, far);
        m_y.assign(padded, far);
        m_z.assign(padded, far);
        m_index.assign(padded, 0);
        int32_t count = 0;
        for (int32_t j = 1; j < G; ++j) {
            const double* p = sample + static_cast<size_t>(j) * dim;
            if (!AllFinite(p)) {
                continue; // its distance is never a number below 1000
            }
            const auto at = static_cast<size_t>(count);
            ++count;
            m_index[at] = j;
            m_x[at] = p[0];
            m_y[at] = p[1];
            m_z[at] = p[2];
        }
        m_count = count;
        double scale = 0.0;
        for (const std::vector<double>* axis : {&m_x, &m_y, &m_z}) {
            scale = std::max(scale, LargestMagnitude(axis->data(), count));
        }
        m_scale = scale;

        m_nodes.assign(static_cast<size_t>(2 * m_leaves), Node{});
        for (int32_t leaf = 0; leaf < m_leaves; ++leaf) {
            Node& node = m_nodes[static_cast<size_t>(m_leaves + leaf)];
            node.first = std::min(leaf * kRun, count);
            node.last = std::min(node.first + kRun, count);
            if (node.first < node.last) {
                SpanPoints(node);
                const auto at = static_cast<size_t>(node.first);
                node.capsule.slack = std::sqrt(
                    node.capsule.FarthestSq(&m_x[at], &m_y[at], &m_z[at], node.last - node.first));
            }
        }
        for (int32_t n = m_leaves - 1; n >= 1; --n) {
            Node& node = m_nodes[static_cast<size_t>(n)];
            const Node& left = m_nodes[static_cast<size_t>(2 * n)];
            const Node& right = m_nodes[static_cast<size_t>(2 * n + 1)];
            node.first = left.first;
            node.last = right.first < right.last ? right.last : left.last;
            if (node.first >= node.last) {
                continue;
            }
            SpanPoints(node);
            // A child's points lie within its slack of its segment, and every point of that
            // segment within the larger distance of its two ends from this segment.
            double slack = 0.0;
            for (const Node* child : {&left, &right}) {
                if (child->first < child->last) {
                    double nearest[3];
                    const double ends =
                        std::max(node.capsule.DistanceSq(Point(child->first).data(), nearest),
                                 node.capsule.DistanceSq(Point(child->last - 1).data(), nearest));
                    slack = std::max(slack, child->capsule.slack + std::sqrt(ends));
                }
            }
            node.capsule.slack = slack;
        }
        for (Node& node : m_nodes) {
            // Room for the rounding of the segment distances.
            node.capsule.slack = node.capsule.slack * (1.0 + kRoom) + kRoom * (1.0 + m_scale);
        }
    }

    // Largest coordinate magnitude among the points.
    double Scale() const { return m_scale; }

    // Finds for every point of the block its best sample point, beginning at the run of the
    // sample index `near` (or anywhere when that is not one of the points).
    void Match(TargetBlock& block) {
        if (block.count == 0 || m_count == 0) {
            return;
        }
        // Nodes still to search, the last one first: the run of the starting point, then the
        // sibling of each of its ancestors up to the root's children.
        int32_t stack[128];
        int32_t depth = 0;
        const int32_t at = m_start;
        if (at < 0) {
            stack[depth++] = 1;
        } else {
            depth = m_levels + 1;
            int32_t n = m_leaves + at / kRun;
            stack[m_levels] = n;
            for (int32_t slot = m_levels - 1; slot >= 0; --slot, n /= 2) {
                stack[slot] = n ^ 1;
            }
        }
        while (depth > 0) {
            const int32_t n = stack[--depth];
            Node& node = m_nodes[static_cast<size_t>(n)];
            if (node.first >= node.last) {
                continue;
            }
            // Comparisons with a value that is not a number are false: such a node is searched.
            if (node.least - block.capsule.MaxAlong(node.axis) > block.reachOfAll) {
                continue;
            }
            if (NewAxis(node, block.capsule) &&
                node.least - block.capsule.MaxAlong(node.axis) > block.reachOfAll) {
                continue;
            }
            if (n >= m_leaves) {
                const auto first = static_cast<size_t>(node.first);
                ScanRun(&m_x[first], &m_y[first], &m_z[first], &m_index[first], node.axis,
                        node.least, block);
                block.UpdateReach();
                continue;
            }
            // The child nearer the starting point first.
            const bool after = at < 0 || node.first > at;
            stack[depth++] = after ? 2 * n + 1 : 2 * n;
            stack[depth++] = after ? 2 * n : 2 * n + 1;
        }
        // The next block starts where this one ended.
        for (int32_t q = block.count - 1; q >= 0; --q) {
            if (block.found[q]) {
                m_start = static_cast<int32_t>(
                    std::lower_bound(m_index.begin(), m_index.begin() + m_count, block.bestJ[q]) -
                    m_index.begin());
                break;
            }
        }
    }

private:
    struct Node {
        Capsule capsule;
        double axis[3] = {0.0, 0.0, 0.0};                        // separating axis, of unit length
        double least = -std::numeric_limits<double>::infinity(); // least axis . p of its points
        int32_t first = 0;                                       // the run of points [first, last)
        int32_t last = 0;
    };

    static double LargestMagnitude(const double* values, int32_t count) {
        // Four running maxima side by side instead of one long chain.
        double largest[4] = {0.0, 0.0, 0.0, 0.0};
        int32_t k = 0;
        for (; k + 4 <= count; k += 4) {
            for (int c = 0; c < 4; ++c) {
                const double v = std::fabs(values[k + c]);
                largest[c] = v > largest[c] ? v : largest[c];
            }
        }
        for (; k < count; ++k) {
            largest[0] = std::max(largest[0], std::fabs(values[k]));
        }
        return std::max({largest[0], largest[1], largest[2], largest[3]});
    }

    std::array<double, 3> Point(int32_t k) const {
        const auto at = static_cast<size_t>(k);
        return {m_x[at], m_y[at], m_z[at]};
    }

    void SpanPoints(Node& node) const {
        const auto f = static_cast<size_t>(node.first);
        const auto l = static_cast<size_t>(node.last - 1);
        node.capsule.Span(m_x[f], m_y[f], m_z[f], m_x[l], m_y[l], m_z[l]);
    }

    // A new axis from the block's middle towards the nearest point of the node's segment.
    // False when there is none (the middle lies on the segment).
    static bool NewAxis(Node& node, const Capsule& block) {
        const double middle[3] = {block.a[0] + 0.5 * block.dir[0], block.a[1] + 0.5 * block.dir[1],
                                  block.a[2] + 0.5 * block.dir[2]};
        double nearest[3];
        const double length = std::sqrt(node.capsule.DistanceSq(middle, nearest));
        if (!(length > 1e-100 && length < std::numeric_limits<double>::infinity())) {
            return false;
        }
        const double inverse = 1.0 / length;
        for (int c = 0; c < 3; ++c) {
            node.axis[c] = (nearest[c] - middle[c]) * inverse;
        }
        node.least = node.capsule.MinAlong(node.axis);
        return true;
    }

    std::vector<double> m_x; // finite sample points, padded to whole runs
    std::vector<double> m_y;
    std::vector<double> m_z;
    std::vector<int32_t> m_index; // their sample indexes
    std::vector<Node> m_nodes;    // node 1 the root, children 2n and 2n + 1
    int32_t m_levels = 0;         // levels below the root
    int32_t m_leaves = 1;
    int32_t m_count = 0;  // finite sample points
    int32_t m_start = -1; // the position among the points where the next block's search begins
    double m_scale = 0.0;
};

} // namespace

// The match is the lowest index among the sample points at the smallest distance below
// 1000 (scanning j upwards and taking only strictly nearer points gives exactly that).
// Instead of computing all G x G distances, blocks of consecutive target points are matched
// together: each block's search starts where the previous block's ended and skips every run
// of sample points that SampleIndex shows to lie farther than the best distances found. The
// distances computed are those of the plain scan, and square roots are compared only for
// points that may tie or beat the best, so the tables are identical.
int32_t gentable(const double* target, const double* sample, int32_t* table, int32_t G, int32_t dim,
                 int32_t limit, double* aveDeltaE) {
    if (G < 2) {
        return 0;
    }
    table[0] = 0;
    table[1] = 1;
    SampleIndex index(sample, G, dim);
    TargetBlock block;
    double sum = 0.0;
    for (int32_t first = 2; first < G; first += TargetBlock::kSize) {
        const int32_t count = std::min(TargetBlock::kSize, G - first);
        block.Start(target, first, count, dim, index.Scale());
        index.Match(block);
        // Target points that are not numbers keep sample 1 at the start distance.
        double distance[TargetBlock::kSize];
        int32_t match[TargetBlock::kSize];
        std::fill_n(distance, count, 1000.0);
        std::fill_n(match, count, 1);
        for (int32_t q = 0; q < block.count; ++q) {
            distance[block.offset[q]] = block.bestD[q];
            match[block.offset[q]] = block.bestJ[q];
        }
        for (int32_t k = 0; k < count; ++k) {
            const int32_t i = first + k;
            table[i] = match[k];
            sum += match[k] > limit ? Distance(target + static_cast<size_t>(i) * dim,
                                               sample + static_cast<size_t>(limit) * dim)
                                    : distance[k];
        }
    }
    if (aveDeltaE != nullptr) {
        *aveDeltaE = sum / (G - 2);
    }
    return 0;
}

void ReadOutCalibTable(const int32_t* table, int32_t P, int32_t* values) {
    const int32_t top = (kGradCount - 1) * P;
    for (int32_t k = 0; k < kGradCount; ++k) {
        values[k] = table[static_cast<size_t>(k) * static_cast<size_t>(P)];
    }
    fix_CalibCurve(values, kGradCount, P);
    for (int32_t k = 0; k < kGradCount; ++k) {
        // The repair may overshoot either end of the level range.
        values[k] = std::clamp(values[k], 0, top);
    }
}

int32_t fix_CalibCurve(int32_t* values, int32_t count, int32_t P) {
    return fixCalibCurve(values, count, P);
}

int32_t fixCalibCurve(int32_t* values, int32_t count, int32_t P) {
    // A step of six levels or more (in 1/P units) between neighbours counts as a break.
    const int32_t threshold = count * P * 6 / 255;
    for (int32_t k = 130; k < count; ++k) {
        const int32_t step = values[k] - values[k - 1];
        if (step < 0 || step >= threshold) {
            correctClbCurve(k, values, count, P);
            break;
        }
    }
    return 0;
}

int32_t calcKinji(const double* points, double* result, int32_t count) {
    if (count < 2) {
        return 1;
    }
    double mx = 0.0;
    double my = 0.0;
    double mxx = 0.0;
    double mxy = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const double x = points[2 * k];
        const double y = points[2 * k + 1];
        mx += x;
        my += y;
        mxx += x * x;
        mxy += x * y;
    }
    mx /= count;
    my /= count;
    mxx /= count;
    mxy /= count;
    const double c1 = (mxy - mx * my) / (mxx - mx * mx);
    result[0] = my - c1 * mx;
    result[1] = c1;
    return 0;
}

int32_t correctClbCurve(int32_t k, int32_t* values, int32_t count, int32_t P) {
    const int32_t last = count - 1;
    if (k >= last || k < 3) {
        return 0;
    }
    const int32_t first = std::max(2 * k - last, 0);
    const int32_t n = last - first + 1;
    std::vector<double> points;
    try {
        points.resize(static_cast<size_t>(n) * 2);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    for (int32_t x = first; x <= last; ++x) {
        points[static_cast<size_t>(x - first) * 2] = x;
        points[static_cast<size_t>(x - first) * 2 + 1] = values[x];
    }
    double line[2];
    if (calcKinji(points.data(), line, n) != 0) {
        return 0;
    }
    const double c0 = line[0];
    const double c1 = line[1];
    // The line moved to pass through the point before the break.
    const double e = c0 + c1 * (k - 1) - values[k - 1];
    const double f = c0 + c1 * (k + 1) - e;
    const double base = values[k - 3];
    for (int32_t x = k - 2; x <= k; ++x) {
        values[x] = static_cast<int32_t>(base + (f - base) * (x - k + 3) / 4);
    }
    const double top = static_cast<double>((count - 1) * P);
    for (int32_t x = k + 1; x <= last; ++x) {
        values[x] = static_cast<int32_t>(std::min(c0 + c1 * x - e, top));
    }
    return 0;
}

} // namespace hl
