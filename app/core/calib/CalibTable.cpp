#include "calib/CalibTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

namespace hl {

namespace {

// One ink's point list on one side: entry 0 is the paper white, then the ink's patches
// sorted by level (equal levels in measurement order).
struct PointList {
    std::vector<int32_t> level;
    std::vector<double> lab; // 3 per entry
    size_t capacity = 0;     // entries counted for this ink
};

// Counts, paper white and sorted fill of one side.
int32_t BuildPointLists(const _Mes_Grad& side, int32_t inks, std::vector<PointList>& lists) {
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
    return kGencalOk;
}

// Whether some point of the list lies at least kMinInkColourChange from its paper white.
bool ChangesTheColour(const PointList& list) {
    const double* white = list.lab.data();
    for (size_t k = 1; k < list.level.size(); ++k) {
        const double* p = list.lab.data() + 3 * k;
        const double dL = p[0] - white[0];
        const double da = p[1] - white[1];
        const double db = p[2] - white[2];
        if (dL * dL + da * da + db * db >= kMinInkColourChange * kMinInkColourChange) {
            return true;
        }
    }
    return false;
}

// Whether the stored values fall by more than one level (P) below an earlier value anywhere.
bool StoredTableFalls(const int32_t* table, int32_t P) {
    int32_t values[kGradCount];
    ReadOutCalibTable(table, P, values);
    int32_t highest = values[0];
    for (int32_t k = 1; k < kGradCount; ++k) {
        if (highest - values[k] > P) {
            return true;
        }
        highest = std::max(highest, values[k]);
    }
    return false;
}

bool SideIsConsistent(const _Mes_Grad* side, int32_t inks) {
    if (side == nullptr || side->num < 0) {
        return false;
    }
    const size_t n = static_cast<size_t>(side->num);
    return side->lab.size() >= n * 3 && side->grad.size() >= n * static_cast<size_t>(inks);
}

} // namespace

int32_t generate_Table(int32_t* const* tables, _gt_calib calib, double* aveDeltaE) {
    return gencal(tables, calib, aveDeltaE);
}

int32_t gencal(int32_t* const* tables, _gt_calib calib, double* aveDeltaE) {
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
    const int32_t limit = (kGradCount - 1) * P;

    try {
        std::vector<PointList> target;
        std::vector<PointList> sample;
        if (int32_t rc = BuildPointLists(*calib.target, inks, target); rc != kGencalOk) {
            return rc;
        }
        if (int32_t rc = BuildPointLists(*calib.sample, inks, sample); rc != kGencalOk) {
            return rc;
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

        std::vector<double> f(static_cast<size_t>(G) * 3);
        std::vector<double> g(static_cast<size_t>(G) * 3);
        double sum = 0.0;
        int32_t counted = 0;
        for (int32_t k = 0; k < inks; ++k) {
            const PointList& t = target[k];
            const PointList& s = sample[k];
            if (t.level.size() <= 1) {
                continue; // no measured patches: the table stays zero
            }
            // An ink that does not change the colour has no tone curve to match: the match
            // would pick among measuring noise and still report a good average.
            if (!ChangesTheColour(t) || !ChangesTheColour(s)) {
                return kGencalNoResponse;
            }
            if (int32_t rc = Interpolate(f.data(), P, kGradCount, t.lab.data(), t.level.data(),
                                         static_cast<int32_t>(t.level.size()), 3, kPolyOrder);
                rc != 0) {
                return rc;
            }
            if (int32_t rc = Interpolate(g.data(), P, kGradCount, s.lab.data(), s.level.data(),
                                         static_cast<int32_t>(s.level.size()), 3, kPolyOrder);
                rc != 0) {
                return rc;
            }
            // A value that is not a number (measured so, or from a paper white without
            // lightness in the correction) is never nearest to anything: the match would
            // leave a table of ones with an average of 1000 and still report success.
            const auto finite = [](double v) { return std::isfinite(v); };
            if (!std::all_of(f.begin(), f.end(), finite) ||
                !std::all_of(g.begin(), g.end(), finite)) {
                return kGencalNotFinite;
            }
            double inkAverage = 0.0;
            gentable(f.data(), g.data(), tables[k], G, 3, limit, &inkAverage);
            for (int32_t i = 0; i < G; ++i) {
                tables[k][i] = std::min(tables[k][i], limit);
            }
            // A response that runs backwards gives a falling table that the repair of the
            // upper end cannot mend; its small average distance would pass as good.
            if (StoredTableFalls(tables[k], P)) {
                return kGencalNoResponse;
            }
            sum += inkAverage;
            ++counted;
        }
        // With no computed ink there is no average distance: that is no calibration.
        if (counted == 0) {
            return kGencalNoInk;
        }
        if (aveDeltaE != nullptr) {
            *aveDeltaE = sum / counted;
        }
    } catch (const std::bad_alloc&) {
        return kGencalNoMemory;
    }
    return kGencalOk;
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

bool Section_Mono_Check(const double* curve, int32_t G, const int32_t* levels, int32_t n, int32_t P,
                        uint8_t* flags) {
    enum Direction { kFlat, kRising, kFalling };
    bool any = false;
    if (n > 0) {
        flags[0] = 0;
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

int32_t Interpolate(double* curve, int32_t P, int32_t grad, const double* lab,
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

    std::vector<double> poly(static_cast<size_t>(G));
    std::vector<double> candidate(static_cast<size_t>(G));
    std::vector<double> ky(static_cast<size_t>(nk));
    std::vector<uint8_t> flags(static_cast<size_t>(nk));
    std::vector<uint8_t> flags2(static_cast<size_t>(nk));
    double coef[kPolyOrder];
    for (int32_t c = 0; c < dim; ++c) {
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
        for (int32_t l = 0; l < grad; ++l) {
            for (int32_t m = 0; m < P; ++m) {
                const double t = l + static_cast<double>(m) / P;
                double v = coef[order - 1];
                for (int32_t e = order - 2; e >= 0; --e) {
                    v = v * t + coef[e];
                }
                poly[P * l + m] = v;
            }
        }

        if (Section_Mono_Check(poly.data(), G, knots.data(), nk, P, flags.data())) {
            for (int32_t k = 0; k < nk; ++k) {
                ky[k] = poly[P * knots[k]];
            }
            candidate = poly;
            spline_Method(candidate.data(), G, knots.data(), ky.data(), nk, P);
            if (!Section_Mono_Check(candidate.data(), G, knots.data(), nk, P, flags2.data())) {
                poly.swap(candidate);
            } else {
                subspline_Method(poly.data(), G, knots.data(), ky.data(), nk, P, flags.data());
                if (Section_Mono_Check(poly.data(), G, knots.data(), nk, P, flags2.data())) {
                    subline_Method(poly.data(), G, knots.data(), ky.data(), nk, P, flags2.data());
                }
            }
        }
        for (int32_t i = 0; i < G; ++i) {
            curve[i * dim + c] = poly[i];
        }
    }
    return 0;
}

namespace {

// Distance exactly as the match defines it.
inline double Distance(const double* a, const double* b) {
    const double dL = a[0] - b[0];
    const double da = a[1] - b[1];
    const double db = a[2] - b[2];
    return std::sqrt(dL * dL + da * da + db * db);
}

inline double SquaredDistance(const double* a, const double* b) {
    const double dL = a[0] - b[0];
    const double da = a[1] - b[1];
    const double db = a[2] - b[2];
    return dL * dL + da * da + db * db;
}

// Squared distances within this relative margin of a best squared distance may round to
// the same distance; beyond it their distance is certainly larger.
constexpr double kSquareMargin = 1.0 + 1e-12;

// The finite sample points in index order, as a binary tree over runs of consecutive points.
// Every node holds a capsule: the chord from the first to the last point of its run and a
// slack such that every point of the run lies within the slack of the chord. Consecutive
// points of a tone curve lie close together and nearly on a line, so the capsules are thin and
// the chord's distance less the slack is a close lower bound of the distance to every point of
// the run: runs that cannot hold a point as near as the best found are skipped. A node also
// remembers the lower bound it had for an earlier query point; less the distance the query
// point has travelled since, it is still a lower bound (triangle inequality), so a node far
// from a slowly moving query point is skipped without computing anything.
class SampleTree {
public:
    static constexpr int32_t kLeaf = 16; // points per leaf

    SampleTree(const double* sample, int32_t G, int32_t dim) {
        m_position.assign(static_cast<size_t>(G), -1);
        for (int32_t j = 1; j < G; ++j) {
            const double* p = sample + j * dim;
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
                continue; // its distance is never a number below 1000
            }
            m_position[static_cast<size_t>(j)] = static_cast<int32_t>(m_index.size());
            m_index.push_back(j);
            m_points.insert(m_points.end(), p, p + 3);
            for (int c = 0; c < 3; ++c) {
                m_scale = std::max(m_scale, std::fabs(p[c]));
            }
        }
        const auto count = static_cast<int32_t>(m_index.size());
        while ((int32_t{1} << m_levels) * kLeaf < count) {
            ++m_levels;
        }
        m_leaves = int32_t{1} << m_levels;
        m_nodes.assign(static_cast<size_t>(2 * m_leaves), Node{});
        for (int32_t leaf = 0; leaf < m_leaves; ++leaf) {
            Node& node = m_nodes[static_cast<size_t>(m_leaves + leaf)];
            node.first = std::min(leaf * kLeaf, count);
            node.last = std::min(node.first + kLeaf, count);
            if (node.first < node.last) {
                SetChord(node);
                double slack = 0.0;
                for (int32_t k = node.first; k < node.last; ++k) {
                    slack = std::max(slack, ChordDistanceSq(node, Point(k)));
                }
                node.slack = std::sqrt(slack);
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
            SetChord(node);
            // A child's points lie within its slack of its chord, and every point of that
            // chord within the larger distance of its two ends from this chord.
            double slack = 0.0;
            for (const Node* child : {&left, &right}) {
                if (child->first < child->last) {
                    const double ends = std::max(ChordDistanceSq(node, Point(child->first)),
                                                 ChordDistanceSq(node, Point(child->last - 1)));
                    slack = std::max(slack, child->slack + std::sqrt(ends));
                }
            }
            node.slack = slack;
        }
        for (Node& node : m_nodes) {
            // Room for the rounding of the chord distances; an empty node is never searched.
            node.slack = node.slack * (1.0 + 1e-9) + 1e-9 * (1.0 + m_scale);
            node.bound = node.first < node.last ? -std::numeric_limits<double>::infinity()
                                                : std::numeric_limits<double>::infinity();
        }
    }

    // Largest coordinate magnitude among the points.
    double Scale() const { return m_scale; }

    // Moves the query point by at least `distance`.
    void Advance(double distance) { m_travel += distance; }

    // Calls visit(indexes, points, count) for every run of at most kLeaf sample points (their
    // sample indexes and coordinates) that may hold a point within the distance that reach()
    // answers (reach() may shrink between calls), beginning at the run of the sample index
    // `near` (or anywhere when that is not one of the points).
    template <class Reach, class Visit>
    void Search(const double* q, int32_t near, Reach reach, Visit visit) {
        if (m_index.empty()) {
            return;
        }
        // Nodes still to search, the last one first: the leaf of the starting point, then the
        // sibling of each of its ancestors up to the root's children.
        int32_t stack[128];
        int32_t depth = 0;
        const int32_t at = near > 0 ? m_position[static_cast<size_t>(near)] : -1;
        if (at < 0) {
            stack[depth++] = 1;
        } else {
            depth = m_levels + 1;
            int32_t n = m_leaves + at / kLeaf;
            stack[m_levels] = n;
            for (int32_t slot = m_levels - 1; slot >= 0; --slot, n /= 2) {
                stack[slot] = n ^ 1;
            }
        }
        while (depth > 0) {
            const int32_t n = stack[--depth];
            Node& node = m_nodes[static_cast<size_t>(n)];
            const double limit = reach();
            if (node.bound - m_travel > limit) {
                continue;
            }
            // Comparisons with a value that is not a number are false: such a node is searched.
            const double chord = ChordDistanceSq(node, q);
            const double reachOfChord = limit + node.slack;
            if (chord > reachOfChord * reachOfChord) {
                node.bound = std::sqrt(chord) - node.slack + m_travel;
                continue;
            }
            if (n >= m_leaves) {
                visit(m_index.data() + node.first, Point(node.first), node.last - node.first);
                continue;
            }
            stack[depth++] = 2 * n + 1;
            stack[depth++] = 2 * n;
        }
    }

private:
    struct Node {
        double a[3] = {0.0, 0.0, 0.0}; // chord from a to a + dir
        double dir[3] = {0.0, 0.0, 0.0};
        double inverse = 0.0; // 1 / |dir|^2, 0 for a chord of one point
        double slack = 0.0;
        double bound = 0.0; // a lower bound of the distance to the run, plus the travel then
        int32_t first = 0;  // the run of points [first, last)
        int32_t last = 0;
    };

    const double* Point(int32_t k) const { return m_points.data() + 3 * static_cast<size_t>(k); }

    void SetChord(Node& node) const {
        const double* a = Point(node.first);
        const double* b = Point(node.last - 1);
        double length = 0.0;
        for (int c = 0; c < 3; ++c) {
            node.a[c] = a[c];
            node.dir[c] = b[c] - a[c];
            length += node.dir[c] * node.dir[c];
        }
        node.inverse = length > 0.0 ? 1.0 / length : 0.0;
    }

    static double ChordDistanceSq(const Node& node, const double* q) {
        const double w0 = q[0] - node.a[0];
        const double w1 = q[1] - node.a[1];
        const double w2 = q[2] - node.a[2];
        double t = (w0 * node.dir[0] + w1 * node.dir[1] + w2 * node.dir[2]) * node.inverse;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double r0 = w0 - t * node.dir[0];
        const double r1 = w1 - t * node.dir[1];
        const double r2 = w2 - t * node.dir[2];
        return r0 * r0 + r1 * r1 + r2 * r2;
    }

    std::vector<int32_t> m_index;    // finite sample indexes, ascending
    std::vector<int32_t> m_position; // sample index -> position in m_index, -1 if not there
    std::vector<double> m_points;    // their coordinates
    std::vector<Node> m_nodes;       // node 1 the root, children 2n and 2n + 1
    int32_t m_levels = 0;            // levels below the root
    int32_t m_leaves = 1;
    double m_scale = 0.0;
    double m_travel = 0.0; // how far the query point has moved in all
};

} // namespace

// The match is the lowest index among the sample points at the smallest distance below
// 1000 (scanning j upwards and taking only strictly nearer points gives exactly that).
// Instead of computing all G x G distances, the search for each target point starts at the
// previous target's match and skips every run of sample points that SampleTree shows to lie
// farther than the best distance found. Square roots are taken only for points that may tie
// or beat the best, so the comparison is the very same as in the plain scan and the tables
// are identical.
int32_t gentable(const double* target, const double* sample, int32_t* table, int32_t G, int32_t dim,
                 int32_t limit, double* aveDeltaE) {
    constexpr double kStart = 1000.0;
    if (G < 2) {
        return 0;
    }
    table[0] = 0;
    table[1] = 1;
    SampleTree tree(sample, G, dim);

    double sum = 0.0;
    int32_t previous = -1;
    const double* lastQuery = nullptr;
    for (int32_t i = 2; i < G; ++i) {
        const double* fi = target + i * dim;
        double bestD = kStart;
        double bound = kStart * kStart * kSquareMargin;
        int32_t bestJ = 1;
        bool found = false;

        const auto consider = [&](int32_t j, double sq) {
            if (!(sq <= bound)) {
                return;
            }
            const double d = std::sqrt(sq);
            if (d < bestD || (found && d == bestD && j < bestJ)) {
                bestD = d;
                bestJ = j;
                found = true;
                bound = sq * kSquareMargin;
            }
        };
        // Within a run only the points near its least squared distance can tie or beat it.
        const auto considerRun = [&](const int32_t* indexes, const double* points, int32_t count) {
            double sq[SampleTree::kLeaf];
            double least = bound;
            for (int32_t k = 0; k < count; ++k) {
                sq[k] = SquaredDistance(fi, points + 3 * k);
                least = std::min(least, sq[k]); // a value that is not a number is passed over
            }
            const double accept = least * kSquareMargin;
            for (int32_t k = 0; k < count; ++k) {
                if (sq[k] <= accept) {
                    consider(indexes[k], sq[k]);
                }
            }
        };

        if (std::isfinite(fi[0]) && std::isfinite(fi[1]) && std::isfinite(fi[2])) {
            // Points farther than this cannot tie the best distance, even after rounding.
            const double margin =
                1e-9 * (1.0 + tree.Scale() +
                        std::max({std::fabs(fi[0]), std::fabs(fi[1]), std::fabs(fi[2])}));
            if (lastQuery != nullptr) {
                // Rounded up, so that the remembered bounds stay lower bounds.
                tree.Advance(std::sqrt(SquaredDistance(fi, lastQuery)) * (1.0 + 1e-12) + margin);
            }
            lastQuery = fi;
            tree.Search(
                fi, previous, [&] { return bestD * (1.0 + 1e-9) + margin; }, considerRun);
        }
        table[i] = bestJ;
        previous = found ? bestJ : -1;
        sum += bestJ > limit ? Distance(fi, sample + limit * dim) : bestD;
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
