/*
 * Rates a confirmation measurement: it corrects the sample colours for the paper, averages their
 * distance from the target colours and turns that average into one number. GetPrecisionResult
 * drives this, taking the average from CalibPaperWhite and the number from PrecisionFromDeltaE.
 * Inside the class the steps share m_target and m_sample, so storage must be set up and filled
 * before MesAdjust changes the samples in place, and the average comes after that. A failing step
 * ends the chain with its code, which GetPrecisionResult turns into kPrecisionFailed. Logging is
 * optional, and a failed log write leaves the result unchanged.
 */
#include "calib/CalibPaperWhite.h"

#include "calib/ColourDifference.h"
#include "calib/Gencal.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace hl {

namespace {

constexpr size_t kMaxLogPath = 1023;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printf(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) {
        return {};
    }
    // vsnprintf answers the length the whole text would have had, so a 300-character line gives
    // 300 while the buffer holds 255; without the limit the string would be read past the buffer.
    return std::string(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
}

// Appends text to the file at path (created 0664 when missing, never through a link).
bool AppendToFile(const std::string& path, std::string_view text) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0664);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    size_t done = 0;
    // write may accept just part of the text, so the loop continues from the bytes already taken.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // close stands before ok so that the descriptor is released after a failed write too.
    return ::close(fd) == 0 && ok;
}

// One group of log lines, appended in one piece when the group ends.
class LogGroup {
public:
    explicit LogGroup(const std::string& path) : m_path(path) {}
    ~LogGroup() { Flush(); }
    LogGroup(const LogGroup&) = delete;
    LogGroup& operator=(const LogGroup&) = delete;

    void Add(std::string_view text) {
        if (!m_path.empty()) {
            m_text.append(text);
        }
    }
    bool Flush() {
        bool ok = true;
        if (!m_path.empty() && !m_text.empty()) {
            ok = AppendToFile(m_path, m_text);
        }
        // The text is dropped even when the append failed, so the destructor does not try the same
        // lines again.
        m_text.clear();
        return ok;
    }

private:
    // A reference, so the string given to the constructor must outlive the group.
    const std::string& m_path;
    std::string m_text;
};

} // namespace

CCalibPaperWhite::~CCalibPaperWhite() {
    Terminate();
}

// Empties both point arrays but keeps the counts, the thresholds and the log path. A path set
// before CalibPaperWhite therefore survives the call to this method there, while
// SetDataAndPaperWhite, MesAdjust and GetDeltaEAverage answer kUnexpected until Initialize has run
// again.
void CCalibPaperWhite::Terminate() {
    m_target.clear();
    m_target.shrink_to_fit();
    m_sample.clear();
    m_sample.shrink_to_fit();
}

int32_t CCalibPaperWhite::Initialize(int32_t patchCount, int32_t inkCount) {
    if (patchCount < 0 || inkCount < 1) {
        return kInvalid;
    }
    m_patchCount = patchCount;
    m_inkCount = inkCount;
    try {
        // One entry more than there are patches, because entry 0 holds the averaged paper white.
        // The zeros matter: SetDataAndPaperWhite sums the white patches straight into that entry.
        const size_t size = (static_cast<size_t>(patchCount) + 1) * 3;
        m_target.assign(size, 0.0);
        m_sample.assign(size, 0.0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return kOk;
}

// A patch is paper white when its levels are 0 for every ink. The patch index is not checked here;
// callers keep it below m_patchCount.
bool CCalibPaperWhite::IsPaperWhite(const int32_t* grad, int32_t patch) const {
    const int32_t* row = grad + static_cast<size_t>(patch) * static_cast<size_t>(m_inkCount);
    for (int32_t k = 0; k < m_inkCount; ++k) {
        if (row[k] != 0) {
            return false;
        }
    }
    return true;
}

int32_t CCalibPaperWhite::SetDataAndPaperWhite(const int32_t* grad, const double* targetLab,
                                               const double* sampleLab) {
    if (grad == nullptr || targetLab == nullptr || sampleLab == nullptr) {
        return kInvalid;
    }
    if (m_target.size() != (static_cast<size_t>(m_patchCount) + 1) * 3) {
        return kUnexpected;
    }
    int32_t whites = 0;
    for (int32_t k = 0; k < m_patchCount; ++k) {
        const bool white = IsPaperWhite(grad, k);
        for (int c = 0; c < 3; ++c) {
            const size_t from = static_cast<size_t>(k) * 3 + static_cast<size_t>(c);
            m_target[from + 3] = targetLab[from];
            m_sample[from + 3] = sampleLab[from];
            // White patches are stored like the others and also added to entry 0. With whites at
            // L* 94 and 96, entry 0 ends as 95 after the division below.
            if (white) {
                m_target[static_cast<size_t>(c)] += targetLab[from];
                m_sample[static_cast<size_t>(c)] += sampleLab[from];
            }
        }
        whites += white ? 1 : 0;
    }
    // Without a white patch there is no reference for the correction, and the division below would
    // be by zero.
    if (whites == 0) {
        return kInvalid;
    }
    for (size_t c = 0; c < 3; ++c) {
        m_target[c] /= whites;
        m_sample[c] /= whites;
    }
    return kOk;
}

int32_t CCalibPaperWhite::SetExtensionParam(const ThresholdInfo* thresholds) {
    if (thresholds == nullptr) {
        return kInvalid;
    }
    m_thresholds[0] = thresholds->ct_paper_a;
    m_thresholds[1] = thresholds->ct_paper_b;
    m_thresholds[2] = thresholds->ct_stand_a;
    m_thresholds[3] = thresholds->ct_stand_b;
    return kOk;
}

// Tests the thresholds and replaces a chroma limit of 0 by 100, since MesAdjust divides by it. The
// finite test comes first because a value that is not a number would pass the range comparisons.
// Scale factors must lie in 0..200.
int32_t CCalibPaperWhite::CheckExtension() {
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(m_thresholds[k])) {
            return kInvalid;
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (m_thresholds[k] < 0.0) {
            return kInvalid;
        }
        if (m_thresholds[k] == 0.0) {
            m_thresholds[k] = 100.0;
        }
    }
    for (int k = 2; k < 4; ++k) {
        if (m_thresholds[k] < 0.0 || m_thresholds[k] > 200.0) {
            return kInvalid;
        }
    }
    return kOk;
}

int32_t CCalibPaperWhite::MesAdjust() {
    if (m_sample.size() < 3 || m_target.size() != m_sample.size()) {
        return kUnexpected;
    }
    const double* t0 = m_target.data();
    const double* s0 = m_sample.data();
    double dL = t0[0] - s0[0];
    double da = t0[1] - s0[1];
    double db = t0[2] - s0[2];
    // A scale factor of 0 turns the whole correction off, and the samples stay as measured. This
    // comes before CheckExtension, so the other thresholds are not examined in that case.
    if (m_thresholds[2] == 0.0 || m_thresholds[3] == 0.0) {
        return kOk;
    }
    if (int32_t rc = CheckExtension(); rc != kOk) {
        return rc;
    }
    const double pa = m_thresholds[0];
    const double pb = m_thresholds[1];
    const double sa = m_thresholds[2];
    const double sb = m_thresholds[3];
    const auto limitTo = [](double v, double limit) {
        return std::fabs(v) > limit ? std::copysign(limit, v) : v;
    };
    dL = limitTo(dL, m_paperDiffLimit);
    da = limitTo(da, kChromaDiffLimit);
    db = limitTo(db, kChromaDiffLimit);
    // Both white lightnesses are copied because the loop ends by changing entry 0 itself.
    const double sampleWhiteL = s0[0];
    const double targetWhiteL = t0[0];
    // From the last patch down to the paper white.
    for (size_t i = m_sample.size() / 3; i-- > 0;) {
        double* si = m_sample.data() + 3 * i;
        const double* ti = m_target.data() + 3 * i;
        const double w = si[0] / sampleWhiteL;
        // The paper's a* shift fades out as the colour gets stronger: with pa 10, da 0.5, w 1 and
        // dL 0, a sample a* of 2 moves by (10 - 2) * 0.5 / 10 to 2.4, and one of 10 or more stays
        // put. The second term scales a* with the lightness shift. b* is treated alike below.
        if (pa > std::fabs(si[1])) {
            si[1] += (pa - std::fabs(si[1])) * da * w / pa + w * si[1] / sa * dL;
        }
        if (pb > std::fabs(si[2])) {
            si[2] += (pb - std::fabs(si[2])) * db * w / pb + w * si[2] / sb * dL;
        }
        // The lightness shift is shared out by the target's lightness: with a target white of 95
        // and dL 1.5, a patch whose target is 47.5 gets 0.75.
        si[0] += ti[0] / targetWhiteL * dL;
    }
    return kOk;
}

double CCalibPaperWhite::GetDeltaE(const double* lab1, const double* lab2) {
    return CaluculateDeltaE(lab1, lab2);
}

int32_t CCalibPaperWhite::SetLogPath(const char* path) {
    if (path == nullptr) {
        return kInvalid;
    }
    const std::string_view text(path);
    // A cut-off path would name another file.
    if (text.empty() || text.size() > kMaxLogPath) {
        return kInvalid;
    }
    m_logPath.assign(text);
    m_logging = true;
    return kOk;
}

int32_t CCalibPaperWhite::GetDeltaEAverage(const int32_t* grad, double* average) {
    // Declared before the log group, which may refer to it until its destructor has run.
    const std::string noLog;
    LogGroup log(m_logging ? m_logPath : noLog);
    log.Add("  start GetDeltaEAverage\n");
    log.Add("\tNo\tDeltaE\tlab_L\tlab_a\tlab_b\n");
    // Each return goes through here, so the lines are written on failure too. A log that cannot be
    // written is switched off for this object's later calls.
    const auto finish = [&](int32_t rc) {
        if (!log.Flush()) {
            m_logging = false;
        }
        return rc;
    };
    if (grad == nullptr || average == nullptr) {
        return finish(kInvalid);
    }
    if (m_sample.size() != (static_cast<size_t>(m_patchCount) + 1) * 3) {
        return finish(kUnexpected);
    }
    double sum = 0.0;
    int32_t counted = 0;
    for (int32_t k = 0; k < m_patchCount; ++k) {
        // Bare paper is left out of the average; counting it would pull the average towards the
        // paper's own difference.
        if (IsPaperWhite(grad, k)) {
            log.Add(Printf("\t%d\tPaperWhite\n", k + 1));
            continue;
        }
        const double* t = m_target.data() + 3 * (static_cast<size_t>(k) + 1);
        const double* s = m_sample.data() + 3 * (static_cast<size_t>(k) + 1);
        const double d = GetDeltaE(t, s);
        log.Add(Printf("\t%d\t%.3f\t%.3f\t%.3f\t%.3f\n", k + 1, d, s[0], s[1], s[2]));
        // An undefined or infinite difference (a measurement that is not a number, or a
        // paper white without lightness in the correction) rates nothing.
        if (!(d >= 0.0) || !std::isfinite(d)) {
            return finish(kInvalid);
        }
        sum += d;
        ++counted;
    }
    // A chart of paper white alone has nothing to rate. As on the other failures, *average is left
    // untouched.
    if (counted == 0) {
        return finish(kInvalid);
    }
    *average = sum / counted;
    log.Add(Printf("    deltaEAve(%.3f) = sumDeltaE(%.3f) / num(%d)\n", *average, sum, counted));
    log.Add("  end GetDeltaEAverage\n");
    return finish(kOk);
}

int32_t CCalibPaperWhite::SetCalibMeasData(double* outLab) const {
    if (outLab == nullptr) {
        return kInvalid;
    }
    for (size_t i = 3; i < m_sample.size(); ++i) {
        outLab[i - 3] = m_sample[i];
    }
    return kOk;
}

int32_t CCalibPaperWhite::CalibPaperWhite(int32_t patchCount, int32_t inkCount, const int32_t* grad,
                                          const double* targetLab, const double* sampleLab,
                                          const ThresholdInfo* thresholds, double* average,
                                          double limit, double* outLab) {
    Terminate();
    // A negative or undefined limit would turn the correction around.
    if (!(limit >= 0.0) || !std::isfinite(limit)) {
        return kInvalid;
    }
    m_paperDiffLimit = limit == 0.0 ? kDefaultPaperDiffLimit : limit;
    if (int32_t rc = Initialize(patchCount, inkCount); rc != kOk) {
        return rc;
    }
    if (int32_t rc = SetDataAndPaperWhite(grad, targetLab, sampleLab); rc != kOk) {
        return rc;
    }
    if (int32_t rc = SetExtensionParam(thresholds); rc != kOk) {
        return rc;
    }
    if (int32_t rc = MesAdjust(); rc != kOk) {
        return rc;
    }
    if (average != nullptr) {
        if (int32_t rc = GetDeltaEAverage(grad, average); rc != kOk) {
            return rc;
        }
    }
    if (outLab != nullptr) {
        return SetCalibMeasData(outLab);
    }
    return kOk;
}

int32_t PrecisionFromDeltaE(double d, double confirmRange, uint32_t deviceGeneration,
                            const std::string& logPath) {
    LogGroup log(logPath);
    log.Add(Printf("\n  DeltaEAve = %.3f\n", d));
    double range = confirmRange;
    // For generation 2 a range of 1.15 becomes 1.725, which also moves the border between Blue and
    // Yellow.
    if (deviceGeneration == 2) {
        range *= 1.5;
    }
    // The Blue band divides by range - 0.3: a range of 0.3 or less has no Blue band.
    if (!std::isfinite(range) || !(range > 0.3) || std::isnan(d)) {
        log.Add("\nerror ConfirmPrecision!!\n");
        return kPrecisionFailed;
    }
    if (d <= 0.3) {
        d = 0.0;
    }
    // Caps an infinite difference as well, so the Red distance below cannot become negative.
    if (d > 20.0) {
        d = 20.0;
    }
    double base = 0.0;
    double weight = 0.125;
    double distance = 20.0 - d;
    double span = 17.0;
    int32_t band = 2; // 0 Blue, 1 Yellow, 2 Red
    // Each band maps its distance from the upper border onto its own part of 0..1. With range 1.15
    // and d 0.725, Blue gives 0.425 * 0.75 / 0.85 + 0.25 = 0.625, which becomes 159. Yellow is
    // reached just when range lies below 3.0, so its span is positive.
    if (d <= range) {
        band = 0;
        base = 0.25;
        weight = 0.75;
        distance = range - d;
        span = range - 0.3;
        log.Add("  Blue\n");
    } else if (d <= 3.0) {
        band = 1;
        base = 0.125;
        distance = 3.0 - d;
        span = 3.0 - range;
        log.Add("  Yellow\n");
    } else {
        log.Add("  Red\n");
    }
    double value = (distance * weight / span + base) * 255.0 + 0.5;
    // Clamped before the conversion so a large ratio cannot overflow.
    value = std::min(value, 1e9);
    int32_t precision = static_cast<int32_t>(value);
    log.Add(Printf("   BaseLine = %.3f, Weight = %.3f, DeltaE = %.3f, Range = %.3f \n", base,
                   weight, distance, span));
    log.Add(Printf("  Precision = %d\n", precision));
    const auto change = [&](int32_t value) {
        precision = value;
        log.Add(Printf("  ***\nChange!! limit renge over ... Precision = %d\n***\n", precision));
    };
    if (precision > 255) {
        change(255);
    }
    // Just past a border the formula still rounds to the better band's lowest number, 64 for
    // Yellow or 32 for Red; taking one off keeps the number in its own band.
    if (band == 1 && precision > 63) {
        change(precision - 1);
    } else if (band == 2 && precision > 31) {
        change(precision - 1);
    }
    log.Add("\nend ConfirmPrecision\n");
    return precision;
}

int32_t GetPrecisionResult(const PrecisionInput& input) {
    std::string logPath = input.logPath;
    // Writing the start line also tests the path: if it fails, the path is cleared and the later
    // steps log nothing.
    if (!logPath.empty() &&
        !AppendToFile(logPath, "\n\n" + input.logStamp + " start ConfirmPrecision\n\n")) {
        logPath.clear(); // a log that cannot be opened is skipped
    }
    CCalibPaperWhite paperWhite;
    if (!logPath.empty()) {
        paperWhite.SetLogPath(logPath.c_str());
    }
    double average = 0.0;
    const int32_t rc = paperWhite.CalibPaperWhite(
        input.patchCount, CGencal::InkNumFromInkType(input.inkType), input.grad, input.targetLab,
        input.sampleLab, &input.thresholds, &average, input.paperDiffColor, nullptr);
    if (rc != CCalibPaperWhite::kOk) {
        if (!logPath.empty()) {
            AppendToFile(logPath, "\nerror ConfirmPrecision!!\n");
        }
        return kPrecisionFailed;
    }
    return PrecisionFromDeltaE(average, input.confirmRange, input.deviceGeneration, logPath);
}

// A failed confirmation (-1) falls below 32 and so gets the same class, 3, as the Red band.
int32_t GetPrecisionStatus(int32_t precision) {
    if (precision < 32) {
        return 3;
    }
    return precision < 64 ? 2 : 0;
}

// Splits the Blue band: 64..82 becomes class 1, and 83 upwards stays class 0.
int32_t GetPrecisionViewStatus(int32_t precision) {
    const int32_t status = GetPrecisionStatus(precision);
    return status == 0 && precision <= 82 ? 1 : status;
}

// Classes 1 to 3 show one fixed value each, so 70 shows as 83 and 40 as 48, while a failed -1
// shows as 16. Class 0 shows its own number, except that 255 becomes 207 in operation mode 1.
int32_t GetPrecisionViewValue(int32_t precision, int32_t operationMode) {
    switch (GetPrecisionViewStatus(precision)) {
    case 1:
        return 83;
    case 2:
        return 48;
    case 3:
        return 16;
    default:
        return operationMode == 1 && precision == 255 ? 207 : precision;
    }
}

} // namespace hl
