#pragma once
// Calibration table computation: from target and measured Lab values of a chart to one
// table per ink that maps each nominal level to the level the printer must print.
//
// All work memory is local to a call, so several computations may run at once.

#include "CoreError.h"
#include "foundation/WorkerPool.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hl {

// One side (target or sample) of a chart measurement.
struct _Mes_Grad {
    int32_t num = 0;           // patch count
    std::vector<double> lab;   // per patch L*, a*, b*
    std::vector<int32_t> grad; // per patch one level (0..255) per ink; 0 = ink not printed
};

// Parameters of one computation, handed by value.
struct _gt_calib {
    int32_t ink_type = 0;
    int32_t precision = 0; // sub-steps per level (P)
    int32_t ink_num = 0;   // inks per patch
    int32_t lab_dim = 3;
    const _Mes_Grad* target = nullptr;
    const _Mes_Grad* sample = nullptr;
    // Extension values: 0..3 are the paper-white thresholds
    // "ct_paper_a", "ct_paper_b", "ct_stand_a", "ct_stand_b"; the rest stay 0.
    std::array<double, 16> ext{};
};

// The least CIE 1976 difference from the paper white that an ink's highest level must reach on
// each side; below it the ink's colours are measuring noise, not a tone curve.
inline constexpr double kMinInkColourChange = 1.0;

inline constexpr int32_t kGradCount = 256; // levels per ink
inline constexpr int32_t kPolyOrder = 8;   // coefficients of the least-squares polynomial
inline constexpr int32_t kMaxPrecision = 64;

// tables: ink_num arrays of 256 x P ints each. Writes the average remaining colour
// distance over the computed inks into *aveDeltaE (when given) on success.
// Results: kCoreOK or a kGencal code of CoreCode (CoreError.h).
// The inks are computed side by side on the pool (generate_Table: the module's), on no more
// threads than inks with patches and processors the process may run on; the tables and the
// result are those of computing the inks one after another.
CoreCode generate_Table(int32_t* const* tables, _gt_calib calib, double* aveDeltaE);
CoreCode gencal(int32_t* const* tables, _gt_calib calib, double* aveDeltaE,
                WorkerPool& pool = ModuleWorkerPool());

// Paper-white correction of one ink's sample point list (n Lab triples) against its target
// list (at least n triples). thresholds: pa, pb (already defaulted), sa, sb.
int32_t mes_adjust(double* sampleLab, const double* targetLab, const double* thresholds, int32_t n,
                   int32_t dim);

// Curve of grad x P points (dim values each, interleaved) through n points with ascending
// levels. kCoreOK, or kGencalTooFewLevels when fewer than `order` distinct levels are given.
CoreCode Interpolate(double* curve, int32_t P, int32_t grad, const double* lab,
                     const int32_t* levels, int32_t n, int32_t dim, int32_t order);

// Steps of Interpolate, on one component (a curve of G doubles).
// Least-squares polynomial with `order` coefficients; 0, or 1 on a zero pivot.
int32_t gauss_Method(const double* x, const double* y, int32_t count, int32_t order, double* coef);
// Flags sections j = 1..n-1 (between knots j-1 and j) whose direction reverses by more
// than 1.0 in one step; true when any section is flagged. flags has n entries.
bool Section_Mono_Check(const double* curve, int32_t G, const int32_t* levels, int32_t n, int32_t P,
                        uint8_t* flags);
// Natural cubic spline through (levels, y), written from grid point P x levels[0] to
// P x levels[n-1] + P - 1.
void spline_Method(double* curve, int32_t G, const int32_t* levels, const double* y, int32_t n,
                   int32_t P);
// Flagged sections rewritten by a spline through nearby knots.
void subspline_Method(double* curve, int32_t G, const int32_t* levels, const double* y, int32_t n,
                      int32_t P, const uint8_t* flags);
// Flagged sections rewritten as straight lines between their knots.
void subline_Method(double* curve, int32_t G, const int32_t* levels, const double* y, int32_t n,
                    int32_t P, const uint8_t* flags);
// Natural cubic spline: z receives y''/6 per knot (n >= 2 distinct ascending x).
void maketable(const double* x, const double* y, double* z, int32_t n);
double spline(double t, const double* x, const double* y, const double* z, int32_t n);

// Nearest-colour match: table[i] = the sample index j (1..G-1) whose colour is nearest
// to target colour i, the lowest j on a tie. Writes the ink's average distance.
int32_t gentable(const double* target, const double* sample, int32_t* table, int32_t G, int32_t dim,
                 int32_t limit, double* aveDeltaE);

// The 256 values a record stores for one table of 256 x P entries: every P-th entry, the
// upper end repaired (fixCalibCurve), limited to 0..255 x P.
void ReadOutCalibTable(const int32_t* table, int32_t P, int32_t* values);

// Repair of a broken upper end of a 256-entry table (values in 1/P levels).
int32_t fix_CalibCurve(int32_t* values, int32_t count, int32_t P);
int32_t fixCalibCurve(int32_t* values, int32_t count, int32_t P);
int32_t correctClbCurve(int32_t k, int32_t* values, int32_t count, int32_t P);
// Least-squares line through count (x, y) pairs: result = {c0, c1} of y = c0 + c1 x.
int32_t calcKinji(const double* points, double* result, int32_t count);

} // namespace hl
