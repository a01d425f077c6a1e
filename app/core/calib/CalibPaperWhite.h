#pragma once
// Confirmation precision: paper-white correction of a confirmation measurement, its
// average CIE 1976 colour difference and the precision number 0..255 formed from it.

#include "calib/CalibData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

class CCalibPaperWhite {
public:
    // Results.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kNoMemory = 1;
    static constexpr int32_t kUnexpected = 2;
    static constexpr int32_t kInvalid = 3;

    static constexpr double kDefaultPaperDiffLimit = 1.5;
    static constexpr double kChromaDiffLimit = 0.8;

    CCalibPaperWhite() = default;
    virtual ~CCalibPaperWhite();
    CCalibPaperWhite(const CCalibPaperWhite&) = delete;
    CCalibPaperWhite& operator=(const CCalibPaperWhite&) = delete;

    // The whole job. grad: patchCount x inkCount levels; Lab arrays patchCount x 3.
    // limit 0 means the default 1.5. outLab (optional) receives the corrected samples.
    int32_t CalibPaperWhite(int32_t patchCount, int32_t inkCount, const int32_t* grad,
                            const double* targetLab, const double* sampleLab,
                            const ThresholdInfo* thresholds, double* average, double limit,
                            double* outLab);

    int32_t Initialize(int32_t patchCount, int32_t inkCount);
    int32_t SetDataAndPaperWhite(const int32_t* grad, const double* targetLab,
                                 const double* sampleLab);
    int32_t MesAdjust();
    int32_t GetDeltaEAverage(const int32_t* grad, double* average);
    static double GetDeltaE(const double* lab1, const double* lab2);
    int32_t SetLogPath(const char* path);
    int32_t SetExtensionParam(const ThresholdInfo* thresholds);
    int32_t SetCalibMeasData(double* outLab) const;
    int32_t CheckExtension();
    void Terminate();

    // Entry 0 is the averaged paper white, entry k + 1 the patch k.
    const std::vector<double>& TargetPoints() const { return m_target; }
    const std::vector<double>& SamplePoints() const { return m_sample; }

private:
    bool IsPaperWhite(const int32_t* grad, int32_t patch) const;

    std::string m_logPath;
    bool m_logging = false;
    int32_t m_patchCount = 0;
    int32_t m_inkCount = 0;
    std::vector<double> m_target;
    std::vector<double> m_sample;
    double m_thresholds[16] = {};
    double m_paperDiffLimit = kDefaultPaperDiffLimit;
};

// The precision answered for a failed confirmation (no precision number).
inline constexpr int32_t kPrecisionFailed = -1;

// Precision number from the average colour difference d of a confirmation: Blue band
// 64..255, Yellow 32..63, Red 0..31; kPrecisionFailed when the confirm range is unusable (the Blue
// band needs a range above 0.3). confirmRange is the model's value (1.15 when it has none);
// instrument generation 2 widens it by half. logPath (may be empty) receives the steps.
int32_t PrecisionFromDeltaE(double d, double confirmRange, uint32_t deviceGeneration,
                            const std::string& logPath = {});

// Confirmation precision as the instrument host runs it: kPrecisionFailed for a failed
// confirmation.
struct PrecisionInput {
    int32_t patchCount = 0;
    int32_t inkType = 0;
    const int32_t* grad = nullptr;
    const double* targetLab = nullptr;
    const double* sampleLab = nullptr;
    ThresholdInfo thresholds;
    double paperDiffColor = 0.0; // 0: default limit
    double confirmRange = 1.15;
    uint32_t deviceGeneration = 0;
    std::string logPath;  // empty: no log
    std::string logStamp; // date and time text of the log's start line
};
int32_t GetPrecisionResult(const PrecisionInput& input);

// Precision classes for the screens.
int32_t GetPrecisionStatus(int32_t precision);
int32_t GetPrecisionViewStatus(int32_t precision);
int32_t GetPrecisionViewValue(int32_t precision, int32_t operationMode);

} // namespace hl
