#pragma once
// Colour differences between CIELAB colours: CIE 1976 (Euclidean) and CIEDE2000.

#include "CoreError.h"

#include <cstdint>

namespace hl {

// Input and output of GetDeltaE. The caller fills formula, count and (optionally)
// perPair; GetDeltaE fills average and maximum.
struct DeltaEResult {
    uint32_t formula = 0; // 0 = CIE 1976, 1 = CIEDE2000
    int32_t count = 0;    // number of colour pairs
    double average = 0.0;
    double maximum = 0.0;
    double* perPair = nullptr; // when not null, receives count differences
};

inline constexpr uint32_t kDeltaE76 = 0;
inline constexpr uint32_t kDeltaE00 = 1;

// Average and maximum difference of count pairs (lab1[i], lab2[i]), Lab triples one after
// another: kCoreOK, kCoreNoMemory or kDeltaEInvalid (CoreError.h). On failure the record is
// left untouched.
CoreCode GetDeltaE(const double* lab1, const double* lab2, DeltaEResult* result);

// Single pairs; -1 when a pointer is null (no difference can take that value).
double CaluculateDeltaE(const double* lab1, const double* lab2);
double CaluculateDeltaE00(const double* lab1, const double* lab2);

// CIEDE2000 with kL = kC = kH = 1. All angles in degrees.
class CCIEDE00 {
public:
    CCIEDE00();

    static double E00(double L1, double a1, double b1, double L2, double a2, double b2);

    double Calculate(double L1, double a1, double b1, double L2, double a2, double b2) const;

    // The steps of Calculate.
    static double calcG(double a1, double b1, double a2, double b2);
    double calchDashiDeg(double aDash, double b) const;
    static double calcDeltahDash(double hDash1, double hDash2);
    double calcDeltaHDash(double cDash1, double cDash2, double deltahDashDeg) const;
    double calchDashMDeg(double hDash1, double hDash2, double cDash1, double cDash2) const;
    static double calcRc(double cDashMean);
    static double calcDeltaThetaDeg(double hDashMeanDeg);
    double calcRt(double deltaThetaDeg, double rc) const;
    double calcT(double hDashMeanDeg) const;
    static double calcSl(double lDashMean);
    static double calcDeltaE00(double deltaLDash, double deltaCDash, double deltaHDash, double sl,
                               double sc, double sh, double rt);

private:
    double Rad(double deg) const { return deg * m_pi / 180.0; }
    double Deg(double rad) const { return rad * 180.0 / m_pi; }

    double m_pi;
};

} // namespace hl
