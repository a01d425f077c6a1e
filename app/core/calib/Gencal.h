#pragma once
// The calibration table generator: one chart measurement in, the calibration header, one
// 256-entry table per ink and the remaining average colour distance out.

#include "CoreError.h"
#include "calib/CalibData.h"
#include "calib/CalibTable.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hl {

// The class's operations answer GencalResults (CoreError.h): kOk, kNoMemory, kFailed,
// kBadParameter; the generator's CoreCode becomes one of them through ConvertErrorCode.
class CGencal : public GencalResults {
public:

    CGencal();
    virtual ~CGencal();
    CGencal(const CGencal&) = delete;
    CGencal& operator=(const CGencal&) = delete;

    // The whole job. inkCodes must hold at least the ink count of inkType; the level
    // arrays hold patchCount x inks ints, the Lab arrays patchCount x 3 doubles.
    int32_t Generate(int32_t inkType, std::span<const int32_t> inkCodes, int32_t precision,
                     int32_t patchCount, const int32_t* targetGrad, const double* targetLab,
                     const int32_t* sampleGrad, const double* sampleLab,
                     const ThresholdInfo* thresholds);

    int32_t Initialize(int32_t inkType, std::span<const int32_t> inkCodes, int32_t precision,
                       int32_t patchCount);
    int32_t SetTargetData(const int32_t* grad, const double* lab);
    int32_t SetSampleData(const int32_t* grad, const double* lab);
    int32_t SetExtensionParam(const ThresholdInfo* thresholds);
    void BuildCalibHeader();
    int32_t GetCalibHeader(CALIB_DATA* header) const;
    // 256 unsigned 16-bit entries per ink, inks one after another; size in bytes.
    int32_t GetGenTable(uint16_t* out, size_t sizeInBytes) const;
    double GetAveDeltaE() const { return m_aveDeltaE; }
    static int32_t InkNumFromInkType(int32_t inkType);
    // kCoreOK -> kOk, kCoreNoMemory -> kNoMemory, any other code -> kFailed (GencalResultOf).
    static int32_t ConvertErrorCode(CoreCode gencalResult);
    void Terminate();

    int32_t InkCount() const { return m_calib.ink_num; }

private:
    int32_t SetSide(_Mes_Grad& side, const int32_t* grad, const double* lab);

    _gt_calib m_calib;
    int32_t m_inkCodes[16] = {};
    int32_t m_patchCount = 0;
    std::vector<std::vector<int32_t>> m_tables;
    CALIB_DATA m_header;
    double m_aveDeltaE = -1.0;
    _Mes_Grad m_target;
    _Mes_Grad m_sample;
};

// Forecast classes of a new calibration.
inline constexpr int32_t kForecastGood = 0;
inline constexpr int32_t kForecastWarning = 1; // remaining distance high, chart near its target
inline constexpr int32_t kForecastSevereWarning = 2; // remaining distance high, chart far from it
inline constexpr int32_t kForecastFailed = 3;
// The forecast class from the generator's average distance d and the mean CIE 1976 difference m
// of the measured against the target values.
int32_t ForecastClass(double d, double m);
int32_t GetForecastPrecision(const CGencal* gencal, int32_t patchCount, const double* targetLab,
                             const double* sampleLab);

// Generation as the instrument host runs it: precision 16, the same levels on both sides,
// header and tables (one per ink code) out, the forecast class as the result (kForecastFailed
// on any failure).
struct GenerationInput {
    int32_t inkType = 0;
    std::span<const int32_t> inkCodes;
    int32_t patchCount = 0;
    const int32_t* grad = nullptr;
    const double* targetLab = nullptr;
    const double* sampleLab = nullptr;
    ThresholdInfo thresholds;
};
inline constexpr int32_t kGenerationPrecision = 16;
int32_t DoGenerate(const GenerationInput& input, CALIB_DATA& header, std::vector<uint16_t>& tables);

} // namespace hl
