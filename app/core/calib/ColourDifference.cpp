#include "calib/ColourDifference.h"

#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace hl {

namespace {

constexpr double kPow25To7 = 6103515625.0; // 25^7

double Pow7(double x) {
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

// x1 * y1 == x2 * y2 in exact arithmetic: the rounded products and their rounding errors
// (exact through fma) are equal.
bool ExactlyEqualProducts(double x1, double y1, double x2, double y2) {
    const double p = x1 * y1;
    const double q = x2 * y2;
    return p == q && std::fma(x1, y1, -p) == std::fma(x2, y2, -q);
}

// Whether the chroma vectors (a1, b1) and (a2, b2) point in exactly opposite directions.
// Stretching a* by 1 + G keeps that relation, so the inputs decide it; the hue angles,
// rounded, may put such a pair a hair beyond 180 degrees apart.
bool ExactlyOpposite(double a1, double b1, double a2, double b2) {
    return ExactlyEqualProducts(a1, b2, a2, b1) && a1 * a2 + b1 * b2 < 0.0;
}

} // namespace

double CaluculateDeltaE(const double* lab1, const double* lab2) {
    if (lab1 == nullptr || lab2 == nullptr) {
        return -1.0;
    }
    const double dL = lab1[0] - lab2[0];
    const double da = lab1[1] - lab2[1];
    const double db = lab1[2] - lab2[2];
    return std::sqrt(dL * dL + da * da + db * db);
}

double CaluculateDeltaE00(const double* lab1, const double* lab2) {
    if (lab1 == nullptr || lab2 == nullptr) {
        return -1.0;
    }
    return CCIEDE00::E00(lab1[0], lab1[1], lab1[2], lab2[0], lab2[1], lab2[2]);
}

CoreCode GetDeltaE(const double* lab1, const double* lab2, DeltaEResult* result) {
    if (lab1 == nullptr || lab2 == nullptr || result == nullptr || result->count <= 0 ||
        (result->formula != kDeltaE76 && result->formula != kDeltaE00)) {
        return kDeltaEInvalid;
    }
    // The formula is chosen per call, so concurrent calls never interfere.
    const bool e00 = result->formula == kDeltaE00;
    std::vector<double> diffs;
    try {
        diffs.resize(static_cast<size_t>(result->count));
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    double sum = 0.0;
    double maximum = 0.0;
    for (size_t i = 0; i < diffs.size(); ++i) {
        const double* p1 = lab1 + 3 * i;
        const double* p2 = lab2 + 3 * i;
        const double d = e00 ? CaluculateDeltaE00(p1, p2) : CaluculateDeltaE(p1, p2);
        // A difference that is negative or not a number cannot be averaged.
        if (!(d >= 0.0)) {
            return kDeltaEInvalid;
        }
        diffs[i] = d;
        sum += d;
        if (d > maximum) {
            maximum = d;
        }
    }
    result->average = sum / static_cast<double>(result->count);
    result->maximum = maximum;
    if (result->perPair != nullptr) {
        for (size_t i = 0; i < diffs.size(); ++i) {
            result->perPair[i] = diffs[i];
        }
    }
    return kCoreOK;
}

CCIEDE00::CCIEDE00() : m_pi(std::numbers::pi) {}

double CCIEDE00::E00(double L1, double a1, double b1, double L2, double a2, double b2) {
    const CCIEDE00 calc;
    return calc.Calculate(L1, a1, b1, L2, a2, b2);
}

double CCIEDE00::calcG(double a1, double b1, double a2, double b2) {
    const double cMean = (std::sqrt(a1 * a1 + b1 * b1) + std::sqrt(a2 * a2 + b2 * b2)) / 2.0;
    const double c7 = Pow7(cMean);
    return 0.5 * (1.0 - std::sqrt(c7 / (c7 + kPow25To7)));
}

double CCIEDE00::calchDashiDeg(double aDash, double b) const {
    if (aDash == 0.0) {
        if (b == 0.0) {
            return 0.0;
        }
        return b < 0.0 ? 270.0 : 90.0;
    }
    double h = Deg(std::atan2(b, aDash));
    if (h < 0.0) {
        h += 360.0;
    }
    return h;
}

double CCIEDE00::calcDeltahDash(double hDash1, double hDash2) {
    double dh = hDash2 - hDash1;
    if (dh > 180.0) {
        dh -= 360.0;
    } else if (dh < -180.0) {
        dh += 360.0;
    }
    return dh;
}

double CCIEDE00::calcDeltaHDash(double cDash1, double cDash2, double deltahDashDeg) const {
    return 2.0 * std::sqrt(cDash1 * cDash2) * std::sin(Rad(deltahDashDeg / 2.0));
}

double CCIEDE00::calchDashMDeg(double hDash1, double hDash2, double cDash1, double cDash2) const {
    double sum = hDash1 + hDash2;
    // With a neutral colour on one side the mean hue is the other colour's hue.
    if (cDash1 * cDash2 == 0.0) {
        return sum;
    }
    if (std::fabs(hDash1 - hDash2) > 180.0) {
        sum += sum < 360.0 ? 360.0 : -360.0;
    }
    return sum / 2.0;
}

double CCIEDE00::calcRc(double cDashMean) {
    const double c7 = Pow7(cDashMean);
    return 2.0 * std::sqrt(c7 / (c7 + kPow25To7));
}

double CCIEDE00::calcDeltaThetaDeg(double hDashMeanDeg) {
    const double t = (hDashMeanDeg - 275.0) / 25.0;
    return 30.0 * std::exp(-(t * t));
}

double CCIEDE00::calcRt(double deltaThetaDeg, double rc) const {
    return -std::sin(Rad(2.0 * deltaThetaDeg)) * rc;
}

double CCIEDE00::calcT(double hDashMeanDeg) const {
    return 1.0 - 0.17 * std::cos(Rad(hDashMeanDeg - 30.0)) +
           0.24 * std::cos(Rad(2.0 * hDashMeanDeg)) +
           0.32 * std::cos(Rad(3.0 * hDashMeanDeg + 6.0)) -
           0.20 * std::cos(Rad(4.0 * hDashMeanDeg - 63.0));
}

double CCIEDE00::calcSl(double lDashMean) {
    const double t = (lDashMean - 50.0) * (lDashMean - 50.0);
    return 1.0 + 0.015 * t / std::sqrt(20.0 + t);
}

double CCIEDE00::calcDeltaE00(double deltaLDash, double deltaCDash, double deltaHDash, double sl,
                              double sc, double sh, double rt) {
    const double l = deltaLDash / sl;
    const double c = deltaCDash / sc;
    const double h = deltaHDash / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

double CCIEDE00::Calculate(double L1, double a1, double b1, double L2, double a2, double b2) const {
    // 1. Chroma-dependent stretch of a*.
    const double g = calcG(a1, b1, a2, b2);
    const double aDash1 = (1.0 + g) * a1;
    const double aDash2 = (1.0 + g) * a2;

    // 2. C' and h'.
    const double cDash1 = std::sqrt(aDash1 * aDash1 + b1 * b1);
    const double cDash2 = std::sqrt(aDash2 * aDash2 + b2 * b2);
    const double hDash1 = calchDashiDeg(aDash1, b1);
    const double hDash2 = calchDashiDeg(aDash2, b2);

    // Hues exactly 180 degrees apart are not more than 180 apart: the difference keeps its
    // sign and the mean hue is not turned by 180 degrees.
    const bool opposite =
        std::fabs(std::fabs(hDash2 - hDash1) - 180.0) < 1e-6 && ExactlyOpposite(a1, b1, a2, b2);

    // 3. Differences.
    const double deltaLDash = L2 - L1;
    const double deltaCDash = cDash2 - cDash1;
    const double deltahDash =
        opposite ? (hDash2 > hDash1 ? 180.0 : -180.0) : calcDeltahDash(hDash1, hDash2);
    const double deltaHDash = calcDeltaHDash(cDash1, cDash2, deltahDash);

    // 4. Means.
    const double lDashMean = (L1 + L2) / 2.0;
    const double cDashMean = (cDash1 + cDash2) / 2.0;
    double hDashMean = hDash1 + hDash2;
    if (cDash1 != 0.0 && cDash2 != 0.0) {
        if (!opposite && std::fabs(hDash1 - hDash2) > 180.0) {
            hDashMean += hDashMean < 360.0 ? 360.0 : -360.0;
        }
        hDashMean /= 2.0;
    }

    // 5. Rotation and hue weighting.
    const double t = calcT(hDashMean);
    const double deltaTheta = calcDeltaThetaDeg(hDashMean);
    const double rc = calcRc(cDashMean);
    const double rt = calcRt(deltaTheta, rc);

    // 6. Weighting functions.
    const double sl = calcSl(lDashMean);
    const double sc = 1.0 + 0.045 * cDashMean;
    const double sh = 1.0 + 0.015 * cDashMean * t;

    // 7.
    return calcDeltaE00(deltaLDash, deltaCDash, deltaHDash, sl, sc, sh, rt);
}

} // namespace hl
